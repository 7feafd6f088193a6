#pragma once

#include "altyapi/hata.h"
#include "altyapi/zip_arsivi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>

namespace mirvane {

class UdfHatasi : public Hata {
public:
    using Hata::Hata;
};

// Attributes of a tag in source order; a repeated name keeps its first place
// and takes the later value.
using Ozellikler = QList<std::pair<QString, QString>>;
std::optional<QString> ozellik(const Ozellikler &oz, QStringView ad);

enum class JTur { ac, kapa, tek, metin };

// One piece of the elements body. Tokens are shared objects: a token keeps its
// identity while the list around it is edited.
class Jeton {
public:
    Jeton(QString ham, JTur tur);

    QString ham; // exact source text; tags from "<" to ">"
    JTur tur;
    QString obekMetni; // for a run: the plain text it covers
    QString araMetin;  // for a run: uncovered text since the previous run
    qsizetype konum = -1;
    qsizetype uzunluk = -1;

    const QString &ad() const { return m_ad; }
    Ozellikler oz() const;
    bool obekMi() const;

private:
    QString m_ad;
};

using JetonRef = std::shared_ptr<Jeton>;

// One UDF document: the pieces of its content.xml, the tokens of its elements
// section and the container's entries. Obtained only from ac().
class UdfBelge {
public:
    static constexpr qsizetype enBuyukBoyut = 25 * 1024 * 1024;

    // Reads a UDF container or a bare content.xml; throws UdfHatasi.
    static UdfBelge ac(const QByteArray &dosya);

    // XML character and entity references replaced; unknown ones stay.
    static QString xmlCoz(const QString &metin);
    static Ozellikler ozellikler(QStringView etiket);

    UdfBelge(UdfBelge &&) noexcept = default;
    UdfBelge &operator=(UdfBelge &&) noexcept = default;
    UdfBelge(const UdfBelge &) = delete;
    UdfBelge &operator=(const UdfBelge &) = delete;

    const std::optional<QByteArray> &hamDosya() const { return m_hamDosya; }
    const QList<ZipGirdisi> &girdiler() const { return m_girdiler; }
    const QString &xmlBasi() const { return m_xmlBasi; }
    const QString &hamIcerik() const { return m_hamIcerik; }
    const QString &duzMetin() const { return m_duzMetin; }
    const QString &xmlOrtasi() const { return m_xmlOrtasi; }
    const QString &xmlSonu() const { return m_xmlSonu; }
    const QList<JetonRef> &jetonlar() const { return m_jetonlar; }
    const QString &kuyruk() const { return m_kuyruk; }
    bool degisti() const { return m_degisti; }
    bool duzenlenebilir() const { return m_duzenlenebilir; }
    const std::optional<QString> &duzenlemeEngeli() const { return m_duzenlemeEngeli; }

    // The container holds an entry named exactly "sign.sgn" (not one in a folder).
    bool imzali() const { return imzaDosyasi().has_value(); }
    std::optional<QByteArray> imzaDosyasi() const;

private:
    UdfBelge() = default;

    static UdfBelge xmldenKur(const QString &xml, QList<ZipGirdisi> girdiler,
                              std::optional<QByteArray> dosya);

    std::optional<QByteArray> m_hamDosya;
    QList<ZipGirdisi> m_girdiler;
    QString m_xmlBasi;
    QString m_hamIcerik;
    QString m_duzMetin;
    QString m_xmlOrtasi;
    QString m_xmlSonu;
    QList<JetonRef> m_jetonlar;
    QString m_kuyruk;
    bool m_degisti = false;
    bool m_duzenlenebilir = true;
    std::optional<QString> m_duzenlemeEngeli;
};

} // namespace mirvane
