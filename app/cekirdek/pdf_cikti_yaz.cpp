// Laying the page items out with QTextDocument and encoding them with
// QPdfWriter. Runs on a worker thread: nothing here touches the document or
// the font database's registration.
#include "pdf_cikti_ic.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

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

class Dizgi {
public:
    Dizgi(QTextDocument &belge, const Plan &plan, QSizeF alan)
        : m_belge(belge), m_imlec(&belge), m_plan(plan), m_alan(alan)
    {}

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
        QImage resim;
        if (!resim.loadFromData(oge.gorsel) || resim.isNull())
            return; // left out without a word, as an unreadable image
        // The run's box in points; a missing side follows the image's
        // proportions, a missing box is the image's own size.
        const double rg = resim.width();
        const double ry = resim.height();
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
    double ustBosluk(double kendi) const { return kendi + m_oncekiAlt; }

    // The document starts with one empty block, and one follows every
    // table: the next item takes it.
    void blokAc(const QTextBlockFormat &blok, const QTextCharFormat &yazi)
    {
        m_oncekiAlt = blok.bottomMargin() * 72.0 / 96.0;
        if (m_bosBlok) {
            m_imlec.setBlockFormat(blok);
            m_imlec.setBlockCharFormat(yazi);
            m_bosBlok = false;
        } else {
            m_imlec.insertBlock(blok, yazi);
        }
        m_imlec.setCharFormat(yazi);
    }

    QTextDocument &m_belge;
    QTextCursor m_imlec;
    const Plan &m_plan;
    QSizeF m_alan; // the text area in points
    bool m_bosBlok = true;
    double m_oncekiAlt = 0; // points below the block before, 0 after a table
    int m_gorselSayisi = 0;
};

} // namespace

PdfBelgesi planiYaz(const Plan &plan)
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

    QTextDocument belge;
    belge.setUndoRedoEnabled(false);
    belge.setDocumentMargin(0);
    belge.setDefaultFont(yaziBicimi(plan.temel, 12).font());

    Dizgi dizgi(belge, plan, alan);
    for (const Oge &oge : plan.ogeler) {
        switch (oge.tur) {
        case Oge::Tur::paragraf:
            dizgi.paragraf(oge);
            break;
        case Oge::Tur::bosluk:
            dizgi.bosluk();
            break;
        case Oge::Tur::gorsel:
            dizgi.gorsel(oge);
            break;
        case Oge::Tur::tablo:
            dizgi.tablo(oge);
            break;
        }
    }
    dizgi.bitir();
    // Laid out once, on the writer, when everything is in: with a layout
    // attached, every table put in re-lays the document (seconds for a
    // hundred pages).
    belge.documentLayout()->setPaintDevice(&yazici);
    const QSizeF sayfa = alan * aygit;
    belge.setPageSize(sayfa);

    const int sayfaSayisi = belge.pageCount();
    QPainter boyaci(&yazici);
    boyaci.setRenderHint(QPainter::LosslessImageRendering);
    QAbstractTextDocumentLayout::PaintContext baglam;
    baglam.palette.setColor(QPalette::Text, Qt::black);
    for (int i = 0; i < sayfaSayisi; ++i) {
        if (i > 0)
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
    if (!boyaci.end())
        throw UdfHatasi(u"PDF yazılamadı."_s);
    tampon.close();
    return {tampon.data(), sayfaSayisi};
}

} // namespace mirvane::pdf_ic
