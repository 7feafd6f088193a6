// Laying the page items out with QTextDocument and encoding them with
// QPdfWriter. Runs on a worker thread: nothing here touches the document or
// the font database's registration.
#include "altyapi/sinirlar.h"
#include "pdf_cikti_ic.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace mirvane::pdf_ic {
namespace {

// A4 in points.
constexpr double a4Genislik = 595.275590551181;
constexpr double a4Yukseklik = 841.8897637795275;
// The text area never shrinks below an inch, whatever margins a file states.
constexpr double enAzAlan = 72;

// Lengths in text formats are 96-dpi pixels, scaled to the device by the layout.
double px(double nokta)
{
    return nokta * 96.0 / 72.0;
}

QTextCharFormat yaziBicimi(const Yazi &yazi, double boyut, bool altiCizili = false)
{
    QTextCharFormat bicim;
    bicim.setFontFamilies({yazi.aile});
    bicim.setFontWeight(yazi.kalin ? QFont::Bold : QFont::Normal);
    bicim.setFontItalic(yazi.italik);
    bicim.setFontPointSize(boyut);
    bicim.setFontUnderline(altiCizili);
    // A character the chosen font lacks is not borrowed from another font.
    bicim.setFontStyleStrategy(QFont::NoFontMerging);
    bicim.setForeground(Qt::black);
    return bicim;
}

Qt::Alignment hizalama(int hiza)
{
    switch (hiza) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    case 3:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

QTextBlockFormat blokBicimi(double ust, double alt)
{
    QTextBlockFormat bicim;
    bicim.setTopMargin(px(ust));
    bicim.setBottomMargin(px(alt));
    return bicim;
}

// A block that takes no room: what QTextDocument keeps before and after a table.
QTextBlockFormat yokBlok()
{
    QTextBlockFormat bicim = blokBicimi(0, 0);
    bicim.setLineHeight(0, QTextBlockFormat::FixedHeight);
    return bicim;
}

// A margin a file states, usable: finite and not negative.
double kenar(double deger)
{
    return std::isfinite(deger) && deger > 0 ? deger : 0;
}

// Two opposite margins shrunk together so that the area between stays.
std::pair<double, double> kenarCifti(double bir, double iki, double boy)
{
    bir = kenar(bir);
    iki = kenar(iki);
    const double sigan = boy - enAzAlan;
    if (bir + iki > sigan) {
        const double oran = sigan / (bir + iki);
        bir *= oran;
        iki *= oran;
    }
    return {bir, iki};
}

// Where one item landed in its piece's document: its block, or its table.
struct OgeYeri {
    QTextBlock blok;
    QTextTable *tablo = nullptr;
};

class Dizgi {
public:
    // ilkUst: the room above the first item, in points, when the piece starts
    // in the middle of the document (absent at its start).
    Dizgi(QTextDocument &belge, const Plan &plan, QSizeF alan, std::optional<double> ilkUst)
        : m_belge(belge), m_imlec(&belge), m_plan(plan), m_alan(alan), m_ilkUst(ilkUst)
    {}

    void ekle(const Oge &oge)
    {
        m_yerler.append(OgeYeri{});
        switch (oge.tur) {
        case Oge::Tur::paragraf:
            paragraf(oge);
            break;
        case Oge::Tur::bosluk:
            bosluk();
            break;
        case Oge::Tur::gorsel:
            gorsel(oge);
            break;
        case Oge::Tur::tablo:
            tablo(oge);
            break;
        }
    }

    const QList<OgeYeri> &yerler() const { return m_yerler; }

    void paragraf(const Oge &oge)
    {
        QTextBlockFormat bicim = blokBicimi(ustBosluk(1), 1);
        bicim.setAlignment(hizalama(oge.hiza));
        bicim.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        blokAc(bicim, yaziBicimi(m_plan.temel, 12));
        for (const Parca &p : oge.parcalar)
            m_imlec.insertText(p.metin, yaziBicimi(p.yazi, p.boyut, p.altiCizili));
    }

    // An empty paragraph keeps a line's room.
    void bosluk()
    {
        QTextBlockFormat bicim = blokBicimi(ustBosluk(1), 1);
        bicim.setLineHeight(px(12), QTextBlockFormat::FixedHeight);
        blokAc(bicim, yaziBicimi(m_plan.temel, 12));
    }

    void gorsel(const Oge &oge)
    {
        if (oge.boyut.isEmpty())
            return; // left out without a word, as an unreadable image
        // The run's box in points; a missing side follows the image's
        // proportions, a missing box is the image's own size.
        const double rg = oge.boyut.width();
        const double ry = oge.boyut.height();
        double g = oge.kutu.genislik.value_or(-1);
        double y = oge.kutu.yukseklik.value_or(-1);
        if (!(g > 0) && !(y > 0)) {
            g = rg;
            y = ry;
        } else if (!(g > 0)) {
            g = y * rg / ry;
        } else if (!(y > 0)) {
            y = g * ry / rg;
        }
        g = std::min(g, m_alan.width());
        y = std::min(y, m_alan.height() - 4);
        const double olcek = std::min(g / rg, y / ry);
        const double cg = rg * olcek;
        const double cy = ry * olcek;

        // Decoded at the resolution it is drawn at and never above its own:
        // a 600-dpi page scan at full size passes what Qt lets one image take.
        const double oran = std::min(1.0, sinir::pdfGorselDpi / 72.0 * olcek);
        const QSize hedef(std::max(1, int(std::ceil(rg * oran))),
                          std::max(1, int(std::ceil(ry * oran))));
        QBuffer tampon;
        tampon.setData(oge.gorsel);
        QImageReader okuyucu(&tampon);
        if (hedef != oge.boyut)
            okuyucu.setScaledSize(hedef);
        const QImage resim = okuyucu.read();
        if (resim.isNull())
            return;

        const QString ad = u"gorsel:%1"_s.arg(++m_gorselSayisi);
        m_belge.addResource(QTextDocument::ImageResource, QUrl(ad), resim);
        QTextImageFormat bicim;
        bicim.setName(ad);
        bicim.setWidth(px(cg));
        bicim.setHeight(px(cy));
        bicim.setVerticalAlignment(QTextCharFormat::AlignBottom);
        // Centred in its box: the box's spare height above and below.
        const double pay = (y - cy) / 2;
        QTextBlockFormat blok = blokBicimi(ustBosluk(1 + pay), 1 + pay);
        blok.setAlignment(Qt::AlignHCenter);
        blokAc(blok, yaziBicimi(m_plan.temel, 12));
        m_imlec.insertImage(bicim);
    }

    void tablo(const Oge &oge)
    {
        qsizetype sutun = 1;
        for (const QStringList &satir : oge.satirlar)
            sutun = std::max(sutun, satir.size());

        QTextTableFormat bicim;
        bicim.setBorder(px(1));
        bicim.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        bicim.setBorderBrush(Qt::black);
        bicim.setBorderCollapse(true);
        bicim.setCellSpacing(0);
        bicim.setCellPadding(px(3));
        bicim.setTopMargin(px(3));
        bicim.setBottomMargin(px(3));
        bicim.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        bicim.setColumnWidthConstraints(QList<QTextLength>(
            sutun, QTextLength(QTextLength::PercentageLength, 100.0 / double(sutun))));

        // The table goes into an empty block that takes no room.
        if (m_bosBlok)
            m_imlec.setBlockFormat(yokBlok());
        else
            m_imlec.insertBlock(yokBlok());
        QTextTable *tablo = m_imlec.insertTable(int(oge.satirlar.size()), int(sutun), bicim);
        m_yerler.last().tablo = tablo;
        m_ilkUst.reset();
        const QTextCharFormat hucreYazisi = yaziBicimi(m_plan.temel, 11);
        for (int s = 0; s < oge.satirlar.size(); ++s) {
            for (int h = 0; h < oge.satirlar[s].size(); ++h) {
                QTextCursor hucre = tablo->cellAt(s, h).firstCursorPosition();
                hucre.setBlockFormat(blokBicimi(0, 0));
                hucre.setBlockCharFormat(hucreYazisi);
                hucre.insertText(oge.satirlar[s][h], hucreYazisi);
            }
        }
        m_imlec = tablo->lastCursorPosition();
        m_imlec.movePosition(QTextCursor::NextBlock);
        m_bosBlok = true;
        m_oncekiAlt = 0;
    }

    void bitir()
    {
        if (m_bosBlok)
            m_imlec.setBlockFormat(yokBlok());
        m_imlec.endEditBlock();
    }

private:
    // Adjacent blocks' margins collapse to the larger one; the room below
    // the block before is added here so that both count.
    double ustBosluk(double kendi) const { return m_ilkUst.value_or(kendi + m_oncekiAlt); }

    // The document starts with one empty block, and one follows every
    // table: the next item takes it.
    void blokAc(const QTextBlockFormat &blok, const QTextCharFormat &yazi)
    {
        m_oncekiAlt = blok.bottomMargin() * 72.0 / 96.0;
        m_ilkUst.reset();
        if (m_bosBlok) {
            m_imlec.setBlockFormat(blok);
            m_imlec.setBlockCharFormat(yazi);
            m_bosBlok = false;
        } else {
            m_imlec.insertBlock(blok, yazi);
        }
        m_imlec.setCharFormat(yazi);
        m_yerler.last().blok = m_imlec.block();
    }

    QTextDocument &m_belge;
    QTextCursor m_imlec;
    const Plan &m_plan;
    QSizeF m_alan; // the text area in points
    std::optional<double> m_ilkUst;
    bool m_bosBlok = true;
    double m_oncekiAlt = 0; // points below the block before, 0 after a table
    int m_gorselSayisi = 0;
    QList<OgeYeri> m_yerler; // one per item put in
};

} // namespace

namespace {

// How much of the plan one piece takes: roughly characters, with a floor per
// item. A piece is some fifty pages of text.
qsizetype ogeAgirligi(const Oge &oge)
{
    qsizetype agirlik = 64;
    for (const Parca &p : oge.parcalar)
        agirlik += p.metin.size();
    for (const QStringList &satir : oge.satirlar) {
        agirlik += 32 * satir.size();
        for (const QString &hucre : satir)
            agirlik += hucre.size();
    }
    if (oge.tur == Oge::Tur::gorsel)
        agirlik += qint64(oge.boyut.width()) * oge.boyut.height() / 64;
    return agirlik;
}

// The first line's top and the last line's bottom of an item, in the
// piece's document; absent for an item that put nothing there.
std::optional<std::pair<double, double>> ogeDikey(QTextDocument &belge, const OgeYeri &yer)
{
    if (yer.tablo) {
        const QRectF kutu = belge.documentLayout()->frameBoundingRect(yer.tablo);
        return std::pair(kutu.top(), kutu.bottom());
    }
    if (!yer.blok.isValid() || !yer.blok.layout() || yer.blok.layout()->lineCount() == 0)
        return std::nullopt;
    const QTextLayout &dizgi = *yer.blok.layout();
    const double y = dizgi.position().y();
    const QTextLine son = dizgi.lineAt(dizgi.lineCount() - 1);
    return std::pair(y + dizgi.lineAt(0).y(), y + son.y() + son.height());
}

struct Kesit {
    int sayfa = 0;     // pages of the piece that are final
    qsizetype oge = 0; // the item (within the piece) the next piece starts with
    double ust = 0;    // its first line's distance from the page top, in points
};

// The latest page of the piece that begins with a paragraph, image or empty
// line whose item lies wholly on that page and after: the pages before it are
// final, the rest is laid out again with the next piece. Absent when no page
// of the piece begins so (one paragraph over many pages).
std::optional<Kesit> kesitBul(QTextDocument &belge, const QList<OgeYeri> &yerler, double sayfaBoyu,
                              double aygit)
{
    std::optional<double> sonrakiUst;
    for (qsizetype j = yerler.size() - 1; j >= 1; --j) {
        const auto dikey = ogeDikey(belge, yerler[j]);
        if (!dikey)
            continue;
        // Page breaks fall on the layout's fixed-point grid: a line at the top
        // of a page may stand a fraction of a pixel above the exact multiple.
        const int sayfa = int((dikey->first + 2) / sayfaBoyu);
        if (sayfa < 1)
            return std::nullopt;
        if (yerler[j].tablo)
            continue;
        // Everything before ends on an earlier page.
        for (qsizetype i = j - 1; i >= 0; --i) {
            const auto once = ogeDikey(belge, yerler[i]);
            if (!once)
                continue;
            if (once->second <= sayfa * sayfaBoyu + 2)
                return Kesit{sayfa, j, std::max(0.0, dikey->first - sayfa * sayfaBoyu) / aygit};
            break;
        }
    }
    return std::nullopt;
}

} // namespace

PdfBelgesi planiYaz(const Plan &plan, qsizetype parcaAgirligi)
{
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter yazici(&tampon);
    yazici.setTitle(plan.baslik);
    yazici.setCreator(u"Mirvane"_s);
    // The page's own corner is the origin: the page layout would round the
    // margins to whole points.
    QPageLayout duzen(QPageSize(QPageSize::A4),
                      plan.sayfa.yatay ? QPageLayout::Landscape : QPageLayout::Portrait,
                      QMarginsF(), QPageLayout::Point);
    duzen.setMode(QPageLayout::FullPageMode);
    yazici.setPageLayout(duzen);

    const double genislik = plan.sayfa.yatay ? a4Yukseklik : a4Genislik;
    const double yukseklik = plan.sayfa.yatay ? a4Genislik : a4Yukseklik;
    const auto [sol, sag] = kenarCifti(plan.sayfa.solKenar, plan.sayfa.sagKenar, genislik);
    const auto [ust, alt] = kenarCifti(plan.sayfa.ustKenar, plan.sayfa.altKenar, yukseklik);
    const QSizeF alan(genislik - sol - sag, yukseklik - ust - alt);
    const double aygit = yazici.resolution() / 72.0; // device pixels per point
    const QSizeF sayfa = alan * aygit;

    QPainter boyaci(&yazici);
    boyaci.setRenderHint(QPainter::LosslessImageRendering);
    QAbstractTextDocumentLayout::PaintContext baglam;
    baglam.palette.setColor(QPalette::Text, Qt::black);

    // Laid out in pieces: one document of thousands of pages overflows the
    // layout's fixed-point positions, and a piece at a time keeps memory flat
    // and lets a document past the page limit stop early.
    int sayfaSayisi = 0;
    qsizetype bas = 0;
    std::optional<double> ilkUst;
    qsizetype parcaSiniri = parcaAgirligi;
    while (bas < plan.ogeler.size()) {
        qsizetype son = bas;
        for (qsizetype agirlik = 0; son < plan.ogeler.size() && agirlik < parcaSiniri; ++son)
            agirlik += ogeAgirligi(plan.ogeler[son]);

        QTextDocument belge;
        belge.setUndoRedoEnabled(false);
        belge.setDocumentMargin(0);
        belge.setDefaultFont(yaziBicimi(plan.temel, 12).font());
        Dizgi dizgi(belge, plan, alan, ilkUst);
        for (qsizetype i = bas; i < son; ++i)
            dizgi.ekle(plan.ogeler[i]);
        dizgi.bitir();
        // Laid out once, on the writer, when everything is in: with a layout
        // attached, every table put in re-lays the document (seconds for a
        // hundred pages).
        belge.documentLayout()->setPaintDevice(&yazici);
        belge.setPageSize(sayfa);

        int basilacak = belge.pageCount();
        qsizetype sonraki = son;
        std::optional<double> sonrakiUst;
        if (son < plan.ogeler.size()) {
            const auto kesit = kesitBul(belge, dizgi.yerler(), sayfa.height(), aygit);
            if (!kesit && parcaSiniri < 8 * parcaAgirligi) {
                // No page of the piece begins with a whole item (a picture
                // alone, a long paragraph): the piece grows and is laid out
                // again rather than leave the rest of its last page empty.
                parcaSiniri *= 2;
                continue;
            }
            if (kesit) {
                basilacak = kesit->sayfa;
                sonraki = bas + kesit->oge;
                sonrakiUst = kesit->ust;
            }
        }
        parcaSiniri = parcaAgirligi;
        ilkUst = sonrakiUst;
        if (sayfaSayisi + basilacak > sinir::pdfSayfa)
            throw UdfHatasi(u"Belge PDF için çok uzun (sınır %1 sayfa)."_s.arg(sinir::pdfSayfa));

        for (int i = 0; i < basilacak; ++i) {
            if (sayfaSayisi + i > 0)
                yazici.newPage();
            const QRectF gorunen(0, i * sayfa.height(), sayfa.width(), sayfa.height());
            boyaci.save();
            boyaci.translate(sol * aygit, ust * aygit - gorunen.top());
            boyaci.setClipRect(gorunen);
            // The layout also draws a line that merely touches the clip's edge;
            // the page's first line would be written, unseen but searchable, at
            // the foot of the page before.
            baglam.clip = gorunen.adjusted(0, 1, 0, -1);
            belge.documentLayout()->draw(&boyaci, baglam);
            boyaci.restore();
        }
        sayfaSayisi += basilacak;
        bas = sonraki;
    }
    if (!boyaci.end() || sayfaSayisi <= 0)
        throw UdfHatasi(u"PDF yazılamadı."_s);
    tampon.close();
    return {tampon.data(), sayfaSayisi};
}

} // namespace mirvane::pdf_ic
