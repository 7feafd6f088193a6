#pragma once

// Shared by the detection, extractor and preview files only; the rest of the
// program goes through dosya_turu.h.
#include "altyapi/hata.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <optional>

namespace mirvane::ic {

// An extractor's failure; the preview turns its text into the notice.
class OnizlemeHatasi : public Hata {
public:
    using Hata::Hata;
};

bool metinMi(const QByteArray &veri);

QString utf8(QByteArrayView veri); // malformed sequences replaced
QString cp1254(QByteArrayView veri);
QString eml(const QByteArray &veri);
QString html(const QString &metin);
QString xmlMetin(const QString &metin);
QString rtf(const QByteArray &veri);
QString oleMetin(const QByteArray &veri);

// Every file entry by name; a later entry of a name replaces an earlier one.
QMap<QString, QByteArray> zip(const QByteArray &veri);
QString odt(const QByteArray &veri);
QString docx(const QByteArray &veri);
QString xlsx(const QByteArray &veri);
QString pptx(const QByteArray &veri);

using EslesmeIsi = std::function<void(const QRegularExpressionMatch &)>;
using Degistirici = std::function<QString(const QRegularExpressionMatch &)>;

// Hands each match globalMatch finds to `isle`, one at a time (a list of
// every match of a large file would take a gigabyte). For patterns whose
// every match ends with one of `sonlar` the text is searched only up to the
// end of the last of them: a run that never meets its end would otherwise
// scan to the end of the text from every start. No `sonlar`: the whole text.
void eslesmeleriGez(const QRegularExpression &desen, QStringView metin,
                    std::initializer_list<QStringView> sonlar, const EslesmeIsi &isle);
// Each match replaced by what `yerine` gives for it.
QString degistir(const QString &metin, const QRegularExpression &desen,
                 std::initializer_list<QStringView> sonlar, const Degistirici &yerine);

// Finds a fixed text from increasing positions; the last answer is kept, so
// a scan over the whole text costs linear time however often it asks.
class Bulucu {
public:
    Bulucu(QStringView metin, QStringView aranan, Qt::CaseSensitivity duyarlik)
        : m_metin(metin), m_aranan(aranan), m_duyarlik(duyarlik)
    {}
    // The first occurrence at or after `konum`; -1 when there is none.
    qsizetype bul(qsizetype konum);

private:
    QStringView m_metin, m_aranan;
    Qt::CaseSensitivity m_duyarlik;
    qsizetype m_sorulan = -1, m_bulunan = -1;
};

// What may follow an element's opening text ("<w:t") before its content.
enum class OzKurali {
    yok,         // the opening text is the whole tag ("<a:p>")
    tamMetin,    // the opening text is the whole element ("<w:tab/>")
    ayrac,       // one of " >" follows; the content starts after it
    kelimeSonu,  // no letter, digit or "_" follows; the content starts there
    bosluklu,    // ">" or " " and attributes up to ">"
    serbest,     // anything up to the first ">"
    kapanabilir, // anything up to the first ">"; "/>" closes the element
};

struct OgeTanimi {
    QStringView acilis;
    OzKurali kural;
    QStringView kapanis;     // the closing tag; the content ends at its first occurrence
    bool kelimeSonu = false; // kapanabilir: no letter, digit or "_" after the opening text
    Qt::CaseSensitivity duyarlik = Qt::CaseSensitive;
};

struct Oge {
    qsizetype bas = 0, son = 0; // the whole element
    QStringView oz;             // what stands between the opening text and ">"
    QStringView icerik;         // empty for a closed element
};

// The elements of one kind in a text, found by hand in linear time. Each
// works as the lazy pattern "<ad…>(.*?)</ad>" would, without its cost: a
// pattern's match limit on a 10-million-character element counted as no
// match, and unclosed openers made every opener scan to the end.
class OgeTarayici {
public:
    OgeTarayici(QStringView metin, const OgeTanimi &tanim);
    // The next element from where the last one ended; absent when no more.
    std::optional<Oge> sonraki();
    // Searches on from `konum` (where an element of another kind ended).
    void atla(qsizetype konum);

private:
    std::optional<Oge> dene(qsizetype i);

    QStringView m_metin;
    OgeTanimi m_tanim;
    Bulucu m_acilis, m_buyuktur, m_kapanis;
    qsizetype m_konum = 0;
};

// The elements of several kinds in text order, as an alternation of their
// patterns would find them.
void ogeleriGez(QStringView metin, std::initializer_list<OgeTanimi> tanimlar,
                const std::function<void(int tur, const Oge &)> &isle);
inline void ogeleriGez(QStringView metin, const OgeTanimi &tanim,
                       const std::function<void(const Oge &)> &isle)
{
    ogeleriGez(metin, {tanim}, [&](int, const Oge &o) { isle(o); });
}

} // namespace mirvane::ic
