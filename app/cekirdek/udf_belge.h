#pragma once

#include "altyapi/hata.h"
#include "altyapi/zip_arsivi.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    // With the element name already known (the reader finds it while cutting).
    Jeton(QString ham, JTur tur, QString ad);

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

// One element of the elements section. The root is named "elements" and has a
// synthetic opening token that is not in the token list.
struct Dugum {
    ~Dugum();

    QString ad;
    JetonRef acilis;  // the opening token, or the only one of a self-closing element
    JetonRef kapanis; // the same token as acilis when self-closing; null only on the root
    std::weak_ptr<const Dugum> ust;
    QList<std::shared_ptr<const Dugum>> cocuklar;
    QList<JetonRef> obekListesi; // runs whose nearest enclosing element is this one

    // Where the two tokens stood when the node was built: a hint for lookups,
    // checked against the token list before it is trusted.
    qsizetype acilisSirasi = -1;
    qsizetype kapanisSirasi = -1;
};

enum class BlokTur { paragraf, tablo, ustBilgi, altBilgi, diger };

// "paragraf", "tablo", "ustBilgi", "altBilgi" or "diger".
QString blokTurAdi(BlokTur tur);

// A top-level block. Blocks are rebuilt after every edit; the same block is
// recognised by its node's opening token (the same Jeton object).
struct Blok {
    BlokTur tur = BlokTur::diger;
    std::shared_ptr<const Dugum> dugum; // keeps the node alive for a stale block
    bool yalinParagraf = false;         // a paragraph of plain text runs only: editable
};

// A formatted run as the views see it.
struct Obek {
    QString metin; // empty for an image run
    bool kalin = false;
    bool italik = false;
    bool altiCizili = false;
    bool gorsel = false;
    std::optional<double> boyut;
    QString aile;
};

// Page setup in points.
struct SayfaBicimi {
    double solKenar = 70.875;
    double sagKenar = 42.525;
    double ustKenar = 42.525;
    double altKenar = 42.525;
    bool yatay = false;
    // The paper upright (mediaSizeName; A4 when missing or unknown).
    double kagitGenislik = 595.275590551181;
    double kagitYukseklik = 841.8897637795275;
    double ustBilgiKonumu = 20; // headerFOffset: the header's top from the page's
    double altBilgiKonumu = 20; // footerFOffset: the footer's bottom from the page's
};

struct GorselBoyutu {
    std::optional<double> genislik;
    std::optional<double> yukseklik;
};

// One image run: its decoded bytes (absent without or with broken imageData)
// and its box.
struct Gorsel {
    std::optional<QByteArray> veri;
    GorselBoyutu boyut;
};

// One UDF document: the pieces of its content.xml, the tokens of its elements
// section, the container's entries and the block structure built on them.
// Obtained only from ac() or yeni(); either gives a complete document.
class UdfBelge {
public:
    static constexpr qsizetype enBuyukBoyut = sinir::udfDosyasi;

    // Reads a UDF container or a bare content.xml; throws UdfHatasi.
    static UdfBelge ac(const QByteArray &dosya);

    // A new document of one empty paragraph, already marked as changed.
    static UdfBelge yeni();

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

    // The container holds an entry named exactly "sign.sgn" (not one in a
    // folder); the rule is the signature check's (`udfKabi`).
    bool imzali() const { return imzaDosyasi().has_value(); }
    std::optional<QByteArray> imzaDosyasi() const;
    // Why the container's signature can never be valid (another content.xml
    // or sign.sgn inside, a repeated name); empty when there is no such doubt.
    QString kapUyarisi() const;

    // Structure and queries. A query takes any block of this document, also
    // one handed out before the last edit, as long as its tokens are still here.
    const QList<Blok> &bloklar() const { return m_bloklar; }
    QList<JetonRef> obekJetonlari(const Blok &blok) const;
    // Table: rows on lines, cells joined by "  |  "; otherwise the runs' text
    // without its final line feed. An image counts as "[görsel]".
    QString metin(const Blok &blok) const;
    // A table's cell texts row by row (a cell may hold several lines).
    QList<QStringList> tabloHucreleri(const Blok &blok) const;
    QList<Obek> obekler(const Blok &blok) const;
    // 0 left, 1 centre, 2 right, 3 justified; 0 when missing or unreadable.
    int hiza(const Blok &blok) const;
    // The decodable images, in order.
    QList<QByteArray> gorseller(const Blok &blok) const;
    // One box per image run, whether its image decodes or not.
    QList<GorselBoyutu> gorselBoyutlari(const Blok &blok) const;
    // One entry per image run: bytes and box together.
    QList<Gorsel> gorselOgeleri(const Blok &blok) const;
    SayfaBicimi sayfaBicimi() const;
    // A form's field values (fieldName → value) from its data block; empty
    // for a document without one.
    QHash<QString, QString> formVerileri() const;

    // Editing of plain paragraphs. Every operation checks everything before it
    // changes anything: a refused edit (UdfHatasi) leaves the document as it was.
    // Blocks are taken by value: one from bloklar() would go with the rebuild.
    // Inserts the text's lines as new paragraphs after the anchor (at the end
    // without one) and returns the first of them.
    Blok ekle(std::optional<Blok> cipa, const QString &metin);
    // Replaces the paragraph's text; each further line becomes a new paragraph.
    void degistir(Blok blok, const QString &metin);
    void sil(Blok blok);
    // Sets ("true") or removes the attribute on every text run of the paragraph.
    void bicimle(Blok blok, const QString &ad, bool acik);
    // True when every non-blank text run has the attribute, false when none
    // has it, absent when mixed.
    std::optional<bool> bicimDurumu(const Blok &blok, const QString &ad) const;

    // What the edits change: the tokens by value, the text after the last run
    // and the changed flag. Taken before an edit and put back to undo it; the
    // state as read puts back an unchanged document, whose yaz() gives the file
    // as read again. Blocks handed out before duzenDurumunaDon are stale.
    struct DuzenDurumu {
        std::vector<Jeton> jetonlar;
        QString kuyruk;
        bool degisti = false;
        bool operator==(const DuzenDurumu &o) const;
    };
    DuzenDurumu duzenDurumu() const;
    void duzenDurumunaDon(const DuzenDurumu &durum);

    // The content.xml text; runs whose place or length changed get new
    // startOffset and length attributes, every other byte is kept.
    QString contentXml();
    // The file: the bytes as read when nothing changed, else a new ZIP
    // without "sign.sgn".
    QByteArray yaz();

private:
    UdfBelge() = default;

    static UdfBelge oku(const QByteArray &dosya);
    static UdfBelge xmldenKur(const QString &xml, QList<ZipGirdisi> girdiler,
                              std::optional<QByteArray> dosya);

    void yapiKur();
    void ofsetDenetle();
    QList<JetonRef> obekleriTopla(const Dugum &dugum) const;
    // Index in the token list, found by identity; the hint is tried first.
    qsizetype jetonSirasi(const Jeton *jeton, qsizetype ipucu = -1) const;
    // Index in bloklar of the current block with the same opening token.
    qsizetype blokNo(const Blok &blok) const;
    void duzenDenetle(const Blok &blok) const;
    void duzenlenebilirDenetle() const;
    Blok paragraflarEkle(qsizetype konum, const QString &acilis, const QString &obek,
                         const QStringList &satirlar);
    // A new empty run for a paragraph without text runs, placed where the
    // change at `bas` starts and put into the paragraph's run list.
    JetonRef bosObekEkle(const Dugum &dugum, QList<JetonRef> &obekler, qsizetype bas);
    // Runs left empty go, while more than one remains; the uncovered text
    // before one moves on with the next.
    void bosObekleriAt(QList<JetonRef> &obekler);
    // A file's runs may split a character's two UTF-16 halves; an edit that
    // parts them leaves a half that UTF-8 cannot carry. Each such half
    // becomes U+FFFD, so the text held is the text written.
    void yarimKarakterleriOnar();
    static bool vekilIcerir(QStringView metin);

    // The tag with the attribute set (value) or removed (no value).
    static QString ozYaz(const QString &etiket, QStringView ad,
                         const std::optional<QString> &deger);
    // The text as a content section: CDATA, with "]]>" split across two sections.
    static QString metinYaz(const QString &metin);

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
    // The text has held UTF-16 surrogates: only then can an edit part a pair.
    bool m_vekilVar = false;
    bool m_duzenlenebilir = true;
    std::optional<QString> m_duzenlemeEngeli;
    std::shared_ptr<const Dugum> m_kok;
    QList<Blok> m_bloklar;
};

} // namespace mirvane
