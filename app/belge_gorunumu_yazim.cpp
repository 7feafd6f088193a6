#include "belge_gorunumu_ic.h"
#include "cekirdek/yazi_tipi.h"
#include "ekran/simge.h"
#include "ekran/zaman_metni.h"

#include <QImage>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace mirvane::gorunum {
namespace {

constexpr qreal tabanBoyut = 15;
const QColor murekkep(Qt::black);

// Sizes are logical pixels; formats take points.
qreal noktaya(qreal piksel)
{
    return piksel * 72.0 / 96.0;
}

QTextCharFormat tabanBicimi()
{
    QTextCharFormat b;
    b.setFontFamilies({u"LiberationSerif"_s});
    b.setFontPointSize(noktaya(tabanBoyut));
    b.setForeground(murekkep);
    return b;
}

QTextCharFormat obekBicimi(const Obek &obek)
{
    QTextCharFormat b = tabanBicimi();
    b.setFontFamilies({yaziTipiAilesi(obek.aile)});
    b.setFontPointSize(noktaya(obek.boyut.value_or(12) * 1.25));
    b.setFontWeight(obek.kalin ? QFont::Bold : QFont::Normal);
    b.setFontItalic(obek.italik);
    b.setFontUnderline(obek.altiCizili);
    return b;
}

// A paragraph on the sheet: the sheet's inner margins at the sides.
QTextBlockFormat paragrafBicimi(int hiza)
{
    QTextBlockFormat b;
    switch (hiza) {
    case 1:
        b.setAlignment(Qt::AlignHCenter);
        break;
    case 2:
        b.setAlignment(Qt::AlignRight);
        break;
    case 3:
        b.setAlignment(Qt::AlignJustify);
        break;
    default:
        b.setAlignment(Qt::AlignLeft);
    }
    b.setLeftMargin(solIc + kenarlik);
    b.setRightMargin(sagIc + kenarlik);
    // 1.35 times the size; the font's own line spacing is about 1.15 times it.
    b.setLineHeight(117, QTextBlockFormat::ProportionalHeight);
    return b;
}

// The signature banner above the sheet: calm accent colours when intact,
// warning colours once changed, each pair readable on light and dark windows.
QTextFrame *afisYaz(QTextCursor &c, bool degisti, const std::optional<ImzaBilgisi> &bilgi,
                    const QPalette &palet, const QFont &arayuzYazisi)
{
    const bool koyu = palet.color(QPalette::Window).lightnessF() < 0.5;
    const QColor zemin = degisti ? (koyu ? QColor(0x5C1A15) : QColor(0xFFDAD6))
                                 : (koyu ? QColor(0x1E2B3D) : QColor(0xE3ECF7));
    const QColor yaziRengi = degisti ? (koyu ? QColor(0xFFDAD6) : QColor(0x410002))
                                     : (koyu ? QColor(0xD6E3F7) : QColor(0x1B2B44));
    const QColor vurgu = degisti ? (koyu ? QColor(0xFFB4AB) : QColor(0xB3261E))
                                 : (koyu ? QColor(0xA8C8FF) : QColor(0x1F5FA8));
    // The block the document starts with stands before the banner: no height.
    QTextBlockFormat bos;
    bos.setLineHeight(0, QTextBlockFormat::FixedHeight);
    c.setBlockFormat(bos);
    QTextFrameFormat afis;
    afis.setPadding(14);
    // A block's top margin after a frame does not count, so the banner's
    // bottom margin holds the sheet's top padding as well.
    afis.setBottomMargin(afisAltBoslugu + ustIc);
    afis.setBackground(zemin);
    afis.setBorder(1);
    afis.setBorderBrush(vurgu);
    afis.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QTextFrame *cerceve = c.insertFrame(afis);

    c.document()->addResource(
        QTextDocument::ImageResource, QUrl(u"simge:afis"_s),
        simge(degisti ? u"gpp_bad"_s : u"draw"_s, vurgu).pixmap(24, 24).toImage());
    QTextImageFormat simgeBicimi;
    simgeBicimi.setName(u"simge:afis"_s);
    simgeBicimi.setWidth(22);
    simgeBicimi.setHeight(22);
    simgeBicimi.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    QTextCharFormat satirBicimi;
    satirBicimi.setFont(arayuzYazisi);
    satirBicimi.setForeground(yaziRengi);
    QTextCharFormat baslik = satirBicimi;
    baslik.setFontWeight(QFont::Bold);
    baslik.setForeground(vurgu);
    c.insertImage(simgeBicimi);
    c.insertText(u"  "_s + (degisti ? u"Belge değiştirildi: kaydedilen dosyada e-imza olmayacak"_s
                                    : u"e-İmzalı belge"_s),
                 baslik);

    QStringList satirlar;
    if (bilgi && !bilgi->imzaci.isEmpty()) {
        satirlar << u"İmzacı: "_s + bilgi->imzaci;
        satirlar << u"Sertifika: "_s + bilgi->yayinci;
    }
    if (bilgi && bilgi->zaman)
        satirlar << u"Zaman: "_s + zamanMetni(*bilgi->zaman);
    satirlar << u"İmza zinciri UYAP tarafından doğrulanır."_s;
    for (const QString &satir : satirlar) {
        c.insertBlock();
        c.insertText(satir, satirBicimi);
    }
    c = c.document()->rootFrame()->lastCursorPosition();
    return cerceve;
}

void tabloYaz(QTextCursor &c, const QList<QStringList> &satirlar)
{
    int sutun = 1;
    for (const QStringList &s : satirlar)
        sutun = std::max(sutun, int(s.size()));
    QTextTableFormat tablo;
    tablo.setBorder(1);
    tablo.setBorderBrush(murekkep);
    tablo.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tablo.setBorderCollapse(true);
    tablo.setCellPadding(4);
    tablo.setCellSpacing(0);
    tablo.setLeftMargin(solIc + kenarlik);
    tablo.setRightMargin(sagIc + kenarlik);
    tablo.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    const QTextCharFormat taban = tabanBicimi();
    QTextTable *t = c.insertTable(std::max<int>(1, satirlar.size()), sutun, tablo);
    for (int r = 0; r < satirlar.size(); ++r) {
        for (int k = 0; k < satirlar[r].size(); ++k) {
            QTextCursor hucre = t->cellAt(r, k).firstCursorPosition();
            hucre.setBlockCharFormat(taban);
            hucre.insertText(satirlar[r][k], taban);
        }
    }
    c = t->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
}

} // namespace

QSizeF sigdir(const QSizeF &dogal, qreal genislik)
{
    return dogal.width() > genislik ? dogal.scaled(genislik, 1e9, Qt::KeepAspectRatio) : dogal;
}

SayfaYazici::SayfaYazici(std::shared_ptr<const UdfBelge> belge,
                         const std::optional<ImzaBilgisi> &bilgi, bool imzali,
                         const QPalette &palet, const QFont &arayuzYazisi, qreal gorselGenisligi,
                         QObject *ust)
    : m_udf(std::move(belge)), m_bloklar(m_udf->bloklar()), m_gorselGenisligi(gorselGenisligi),
      m_belge(new QTextDocument(ust)), m_imlec(m_belge)
{
    // The blocks stand in the root frame, not in a frame of their own: only the
    // root frame is laid out lazily, so a long document shows at once.
    m_belge->setDefaultFont(QFont(u"LiberationSerif"_s));
    m_belge->setUndoRedoEnabled(false); // read-only here: edits go through the dialog
    // The sheet's padding above and below the blocks lives in the root frame's
    // margins: the first block's top and the last block's bottom margin do not
    // count in a text document.
    m_belge->setDocumentMargin(kenarBoslugu);
    QTextFrameFormat kok = m_belge->rootFrame()->frameFormat();
    kok.setTopMargin(kenarBoslugu + (imzali ? 0 : ustIc));
    kok.setBottomMargin(kenarBoslugu + altIc + altBosluk);
    m_belge->rootFrame()->setFrameFormat(kok);
    if (imzali)
        m_afis = afisYaz(m_imlec, m_udf->degisti(), bilgi, palet, arayuzYazisi);
}

bool SayfaYazici::devam(int sayi)
{
    // One change notice per part: a shown document is laid out once for it,
    // not once per insertion.
    m_imlec.beginEditBlock();
    for (int i = 0; i < sayi && !bitti(); ++i, ++m_sira)
        blokYaz(m_bloklar[m_sira]);
    m_imlec.endEditBlock();
    return !bitti();
}

void SayfaYazici::blokYaz(const Blok &blok)
{
    const UdfBelge &belge = *m_udf;
    QTextCursor &c = m_imlec;
    const QTextCharFormat taban = tabanBicimi();
    QTextBlockFormat bicim = paragrafBicimi(blok.tur == BlokTur::tablo ? 0 : belge.hiza(blok));
    // The document's first block, and the one a table leaves after itself, take
    // the next paragraph instead of a new block.
    if (m_bosBlok) {
        c.setBlockFormat(bicim);
        c.setBlockCharFormat(taban);
    } else {
        c.insertBlock(bicim, taban);
    }
    m_bosBlok = blok.tur == BlokTur::tablo;
    const QTextBlock ilk = c.block();
    if (blok.tur == BlokTur::tablo) {
        tabloYaz(c, belge.tabloHucreleri(blok));
    } else {
        for (const Gorsel &g : belge.gorselOgeleri(blok)) {
            if (!g.veri)
                continue;
            const QImage resim = QImage::fromData(*g.veri);
            if (resim.isNull()) {
                c.insertText(u"[görsel]"_s, taban);
            } else {
                const QUrl ad(u"gorsel:%1"_s.arg(m_gorseller.size()));
                m_belge->addResource(QTextDocument::ImageResource, ad, resim);
                QTextImageFormat resimBicimi;
                resimBicimi.setName(ad.toString());
                const QSizeF boyut = sigdir(resim.size(), m_gorselGenisligi);
                resimBicimi.setWidth(boyut.width());
                resimBicimi.setHeight(boyut.height());
                m_gorseller.append({int(c.position()), QSizeF(resim.size())});
                c.insertImage(resimBicimi);
            }
            c.insertBlock(paragrafBicimi(belge.hiza(blok)), taban);
        }
        bool yaziVar = false;
        for (const Obek &o : belge.obekler(blok)) {
            if (o.gorsel)
                continue;
            QString yazi = o.metin;
            yazi.remove(u'\n');
            c.insertText(yazi, obekBicimi(o));
            yaziVar = true;
        }
        // An empty paragraph keeps one line's height.
        if (!yaziVar)
            c.insertText(u" "_s, taban);
    }
    for (QTextBlock b = ilk; b.isValid() && b.position() <= c.position(); b = b.next())
        b.setUserState(m_sira);
}

} // namespace mirvane::gorunum
