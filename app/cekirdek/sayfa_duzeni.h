#pragma once
// The document as it will print: laid out once, in points, on pages of the
// file's paper, and drawn from there by the screen, the PDF and the printer.

#include "cekirdek/udf_belge.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextOption>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace mirvane {

// A font as the layout asks for it.
struct DuzenYazisi {
    QString aile; // the family name inside the font file
    bool kalin = false;
    bool italik = false;
};

struct DuzenParcasi {
    QString metin;
    DuzenYazisi yazi;
    double boyut = 12;
    bool altiCizili = false;
};

// One paragraph, its lengths in points.
struct DuzenParagrafi {
    int hiza = 0; // 0 left, 1 centre, 2 right, 3 justified
    double solGirinti = 0;
    double sagGirinti = 0;
    double ilkSatirGirintisi = 0;
    double ustBosluk = 0;
    double altBosluk = 0;
    double satirAraligi = 0; // extra room per line, as a share of its height
    QList<QTextOption::Tab> sekmeler;
    DuzenYazisi yazi; // the base style: an empty paragraph keeps its line
    double boyut = 12;
    QList<DuzenParcasi> parcalar;
    int blok = -1; // its block in the document's block list (a cell's: the table's)
};

struct DuzenGorseli {
    QByteArray bayt;   // the encoded picture
    QSize boyut;       // its own size in pixels
    GorselBoyutu kutu; // its run's box in points
    int blok = -1;
};

struct DuzenTablosu {
    int blok = -1;
    bool kenarlik = true;
    QList<double> sutunlar; // widths in points as the table states them; empty: equal
    // rows → cells → the paragraphs of a cell
    QList<QList<QList<DuzenParagrafi>>> satirlar;
};

struct DuzenOgesi {
    enum class Tur { paragraf, gorsel, tablo };
    Tur tur = Tur::paragraf;
    DuzenParagrafi paragraf;
    DuzenGorseli gorsel;
    DuzenTablosu tablo;
};

// The footer's page number: "foreStr" N "seperator" M, M the last page's
// number, N counted from the start number.
struct DuzenSayfaNumarasi {
    QString onMetin;
    QString ayirac;
    int baslangic = 1;
    DuzenYazisi yazi;
    double boyut = 9;
};

// What the layout is given: plain values that may cross to a worker thread.
struct DuzenPlani {
    QSizeF kagit{595.275590551181, 841.8897637795275}; // as it lies (landscape turned)
    double sol = 0, sag = 0, ust = 0, alt = 0;         // margins
    double ustBilgiKonumu = 20;                        // header top from the page top
    double altBilgiKonumu = 20;                        // footer bottom from the page bottom
    QList<DuzenParagrafi> ustBilgi;
    QList<DuzenParagrafi> altBilgi;
    std::optional<DuzenSayfaNumarasi> sayfaNumarasi; // drawn at the footer's foot
    QList<DuzenOgesi> ogeler;
};

// Where a word stands on its page.
enum class SayfaKismi : quint8 { govde, ustBilgi, altBilgi };

// A word on a page: its text and its baseline's start, for search, selection
// and tests.
struct SayfaSozcugu {
    QString metin;
    QPointF taban;
    double boyut = 12;
    QRectF alan;       // its line's height across the word, in points
    QString once;      // the white space the text has before it in its paragraph
    int paragraf = -1; // tells the paragraphs (and cells) of a layout apart
    SayfaKismi kisim = SayfaKismi::govde;
};

struct SayfaGorseli {
    QRectF kutu;
    QImage resim;
};

// Where a block of the document stands on a page, for taps.
struct SayfaBolgesi {
    int blok = -1;
    QRectF alan; // points
};

struct DuzenSayfasi {
    QList<QGlyphRun> glifler; // positions in points from the page's top left
    QList<SayfaSozcugu> sozcukler;
    QList<SayfaBolgesi> bolgeler;
    QList<QLineF> cizgiler; // table borders, half a point wide
    QList<SayfaGorseli> gorseller;
};

struct SayfaDuzeni {
    QSizeF kagit; // points
    QList<DuzenSayfasi> sayfalar;
};

// The font the layout uses for a run's family and style.
using YaziSecici = std::function<DuzenYazisi(const QString &aile, bool kalin, bool italik)>;

// What the document puts on its pages: the paper, margins, header and
// footer, paragraphs with their indents, spacing and tab stops, pictures and
// tables; form fields show their values. Throws UdfHatasi past the limits of
// what can be laid out (characters, cells, pixels, pages).
DuzenPlani duzenPlaniKur(const UdfBelge &belge, const YaziSecici &yaziSec);

// The plan read a part at a time, for a screen that shows the first pages
// before the whole document is read: the paper, header and footer first,
// then the items block by block. The document must not change meanwhile.
// Throws UdfHatasi as duzenPlaniKur.
class PlanOkuyucu {
public:
    PlanOkuyucu(std::shared_ptr<const UdfBelge> belge, YaziSecici yaziSec);
    ~PlanOkuyucu();
    PlanOkuyucu(const PlanOkuyucu &) = delete;
    PlanOkuyucu &operator=(const PlanOkuyucu &) = delete;

    DuzenPlani bas();                        // without items
    QList<DuzenOgesi> devam(qsizetype blok); // the items of up to `blok` more blocks
    bool bitti() const;

private:
    struct Ic;
    std::unique_ptr<Ic> m_ic;
};

// Lays the plan out on pages. Runs on any thread once the fonts are
// registered. Throws UdfHatasi past the page limit.
SayfaDuzeni sayfalariDiz(const DuzenPlani &plan);

// The same layout a few pages at a time, for a screen that shows the first
// pages before the rest is laid out. Throws UdfHatasi as sayfalariDiz.
class SayfaDizici {
public:
    explicit SayfaDizici(DuzenPlani plan);
    // Reads the plan as the pages need it.
    explicit SayfaDizici(std::unique_ptr<PlanOkuyucu> okuyucu);
    ~SayfaDizici();
    SayfaDizici(const SayfaDizici &) = delete;
    SayfaDizici &operator=(const SayfaDizici &) = delete;

    // Lays out until more than `sayfa` pages are begun; true once the whole
    // document is laid out.
    bool ilerle(qsizetype sayfa);
    bool bitti() const;
    // Pages begun so far, the last one perhaps not yet full.
    qsizetype baslananSayfa() const;
    // The pages that are final so far (all of them once bitti()).
    SayfaDuzeni sayfalar() const;

private:
    struct Ic;
    std::unique_ptr<Ic> m_ic;
};

// Draws one page with its top left at the painter's origin, `olcek` device
// units a point.
void sayfaCiz(QPainter &boyaci, const DuzenSayfasi &sayfa, double olcek = 1);

} // namespace mirvane

// Pages hold a word list each, grown word by word while laid out.
Q_DECLARE_TYPEINFO(mirvane::SayfaSozcugu, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(mirvane::SayfaBolgesi, Q_RELOCATABLE_TYPE);
