#include "belge_gorunumu.h"

#include "cekirdek/yazi_tipi.h"
#include "ekran/simge.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr qreal sayfaEnFazla = 820;
constexpr qreal solIc = 48, ustIc = 40, sagIc = 32, altIc = 40;
constexpr qreal kenarlik = 1;
constexpr qreal tabanBoyut = 15;
constexpr qreal altBosluk = 80;
constexpr int kenarBoslugu = 16; // around the sheet, room for its shadow
const QColor kagit(Qt::white);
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
    // 1.35 times the size; the font's own line spacing is about 1.15 times it.
    b.setLineHeight(117, QTextBlockFormat::ProportionalHeight);
    return b;
}

// Local time as year-month-day hour:minute.
QString yerelZaman(const QDateTime &utc)
{
    return utc.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

} // namespace

BelgeGorunumu::BelgeGorunumu(QWidget *ust) : QTextEdit(ust)
{
    setObjectName(u"belgeGorunumu"_s);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The area around the sheet is the window; the sheet itself is white.
    viewport()->setBackgroundRole(QPalette::Window);
}

qreal BelgeGorunumu::sayfaIcGenisligi() const
{
    const qreal sayfa = viewport()->width() - 2 * kenarBoslugu;
    return std::max<qreal>(40, sayfa - solIc - sagIc - 2 * kenarlik);
}

void BelgeGorunumu::goster(const UdfBelge &belge, const std::optional<ImzaBilgisi> &bilgi,
                           bool imzali)
{
    const bool ayniBelge = m_belge == &belge;
    const int kaydirma = verticalScrollBar()->value();
    m_belge = &belge;
    m_bloklar = belge.bloklar();
    // Clearing and filling resize the view; nothing may touch the old frames.
    m_gorseller.clear();
    m_afis = nullptr;
    m_sayfa = nullptr;
    m_kuruluyor = true;

    QTextDocument *belgeMetni = document();
    belgeMetni->clear();
    belgeMetni->setDocumentMargin(kenarBoslugu);
    belgeMetni->setDefaultFont(QFont(u"LiberationSerif"_s));
    QTextCursor c(belgeMetni);

    if (imzali) {
        // Calm accent colours when intact, warning colours once changed; each
        // pair readable on light and dark windows alike.
        const bool degisti = belge.degisti();
        const bool koyu = palette().color(QPalette::Window).lightnessF() < 0.5;
        const QColor zemin = degisti ? (koyu ? QColor(0x5C1A15) : QColor(0xFFDAD6))
                                     : (koyu ? QColor(0x1E2B3D) : QColor(0xE3ECF7));
        const QColor yaziRengi = degisti ? (koyu ? QColor(0xFFDAD6) : QColor(0x410002))
                                         : (koyu ? QColor(0xD6E3F7) : QColor(0x1B2B44));
        const QColor vurgu = degisti ? (koyu ? QColor(0xFFB4AB) : QColor(0xB3261E))
                                     : (koyu ? QColor(0xA8C8FF) : QColor(0x1F5FA8));
        QTextFrameFormat afis;
        afis.setPadding(14);
        afis.setBottomMargin(16);
        afis.setBackground(zemin);
        afis.setBorder(1);
        afis.setBorderBrush(vurgu);
        afis.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        m_afis = c.insertFrame(afis);
        const QString simgeAdi = degisti ? u"gpp_bad"_s : u"verified"_s;
        belgeMetni->addResource(QTextDocument::ImageResource, QUrl(u"simge:afis"_s),
                                simge(simgeAdi, vurgu).pixmap(24, 24).toImage());
        QTextImageFormat simgeBicimi;
        simgeBicimi.setName(u"simge:afis"_s);
        simgeBicimi.setWidth(22);
        simgeBicimi.setHeight(22);
        simgeBicimi.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        QTextCharFormat satirBicimi;
        satirBicimi.setFont(font());
        satirBicimi.setForeground(yaziRengi);
        QTextCharFormat baslik = satirBicimi;
        baslik.setFontWeight(QFont::Bold);
        baslik.setForeground(vurgu);
        c.insertImage(simgeBicimi);
        c.insertText(u"  "_s + (degisti
                                    ? u"Belge değiştirildi: kaydedilen dosyada e-imza olmayacak"_s
                                    : u"e-İmzalı belge"_s),
                     baslik);
        QStringList satirlar;
        if (bilgi && !bilgi->imzaci.isEmpty()) {
            satirlar << u"İmzacı: "_s + bilgi->imzaci;
            satirlar << u"Sertifika: "_s + bilgi->yayinci;
        }
        if (bilgi && bilgi->zaman)
            satirlar << u"Zaman: "_s + yerelZaman(*bilgi->zaman);
        satirlar << u"İmza zinciri UYAP tarafından doğrulanır."_s;
        for (const QString &satir : satirlar) {
            c.insertBlock();
            c.insertText(satir, satirBicimi);
        }
        c = belgeMetni->rootFrame()->lastCursorPosition();
    }

    QTextFrameFormat sayfa;
    sayfa.setBackground(kagit);
    sayfa.setBorder(kenarlik);
    sayfa.setBorderBrush(QColor(0, 0, 0, 40));
    sayfa.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    sayfa.setBottomMargin(altBosluk);
    m_sayfa = c.insertFrame(sayfa);
    QTextFrameFormat ic;
    ic.setLeftMargin(solIc);
    ic.setTopMargin(ustIc);
    ic.setRightMargin(sagIc);
    ic.setBottomMargin(altIc);
    c.insertFrame(ic);

    const QTextCharFormat taban = tabanBicimi();
    bool ilkBlok = true;
    auto yeniParagraf = [&](const QTextBlockFormat &bicim) {
        if (ilkBlok)
            c.setBlockFormat(bicim), c.setBlockCharFormat(taban);
        else
            c.insertBlock(bicim, taban);
        ilkBlok = false;
    };

    for (int sira = 0; sira < m_bloklar.size(); ++sira) {
        const Blok &blok = m_bloklar[sira];
        yeniParagraf(paragrafBicimi(blok.tur == BlokTur::tablo ? 0 : belge.hiza(blok)));
        QTextBlock ilk = c.block();
        if (blok.tur == BlokTur::tablo) {
            const QList<QStringList> satirlar = belge.tabloHucreleri(blok);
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
            tablo.setWidth(QTextLength(QTextLength::PercentageLength, 100));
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
        } else {
            for (const Gorsel &g : belge.gorselOgeleri(blok)) {
                if (!g.veri)
                    continue;
                const QImage resim = QImage::fromData(*g.veri);
                if (resim.isNull()) {
                    c.insertText(u"[görsel]"_s, taban);
                } else {
                    const QUrl ad(u"gorsel:%1"_s.arg(m_gorseller.size()));
                    belgeMetni->addResource(QTextDocument::ImageResource, ad, resim);
                    QTextImageFormat bicim;
                    bicim.setName(ad.toString());
                    m_gorseller.append({int(c.position()), QSizeF(resim.size())});
                    c.insertImage(bicim);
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
            b.setUserState(sira);
    }

    m_kuruluyor = false;
    sayfaBoyutunuAyarla();
    if (ayniBelge)
        verticalScrollBar()->setValue(kaydirma);
    else
        verticalScrollBar()->setValue(0);
}

void BelgeGorunumu::sayfaBoyutunuAyarla()
{
    // The viewport is the sheet's column, centred; what is left at the sides
    // is window, like the margins of a desk around a page.
    const int cubuk = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    const int genislik = contentsRect().width() - cubuk;
    const int sutun = std::min(int(sayfaEnFazla) + 2 * kenarBoslugu, genislik);
    const int yan = std::max(0, (genislik - sutun) / 2);
    if (viewportMargins() != QMargins(yan, 0, yan, 0))
        setViewportMargins(yan, 0, yan, 0);
    if (m_sayfa && !m_kuruluyor)
        gorselleriOlcekle();
}

void BelgeGorunumu::gorselleriOlcekle()
{
    const qreal genislik = sayfaIcGenisligi();
    for (const GorselYeri &g : std::as_const(m_gorseller)) {
        QTextCursor c(document());
        c.setPosition(g.konum);
        c.setPosition(g.konum + 1, QTextCursor::KeepAnchor);
        QTextImageFormat bicim = c.charFormat().toImageFormat();
        // Narrowed to the page, never blown up past its own size.
        const QSizeF boyut = g.dogal.width() > genislik
                                 ? g.dogal.scaled(genislik, 1e9, Qt::KeepAspectRatio)
                                 : g.dogal;
        if (qFuzzyCompare(bicim.width(), boyut.width()))
            continue;
        bicim.setWidth(boyut.width());
        bicim.setHeight(boyut.height());
        c.setCharFormat(bicim);
    }
}

std::optional<Blok> BelgeGorunumu::blokAt(const QPoint &nokta) const
{
    const QPointF belgede =
        QPointF(nokta) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QAbstractTextDocumentLayout *duzen = document()->documentLayout();
    if (!m_sayfa || !duzen->frameBoundingRect(m_sayfa).contains(belgede))
        return std::nullopt;
    const int konum = duzen->hitTest(belgede, Qt::FuzzyHit);
    if (konum < 0)
        return std::nullopt;
    const int sira = document()->findBlock(konum).userState();
    if (sira < 0 || sira >= m_bloklar.size())
        return std::nullopt;
    return m_bloklar[sira];
}

QRect BelgeGorunumu::blokAlani(int sira) const
{
    QAbstractTextDocumentLayout *duzen = document()->documentLayout();
    QRectF alan;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b.userState() == sira)
            alan = alan.united(duzen->blockBoundingRect(b));
    }
    return alan.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
        .toAlignedRect();
}

void BelgeGorunumu::paintEvent(QPaintEvent *olay)
{
    if (m_sayfa) {
        // A soft shadow under the sheet, so it reads as a page.
        // The bounding rectangle holds the frame's margins; the sheet is inside them.
        const QTextFrameFormat bicim = m_sayfa->frameFormat();
        const QRectF sayfa =
            document()
                ->documentLayout()
                ->frameBoundingRect(m_sayfa)
                .adjusted(bicim.leftMargin(), bicim.topMargin(), -bicim.rightMargin(),
                          -bicim.bottomMargin())
                .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        QPainter ressam(viewport());
        ressam.setRenderHint(QPainter::Antialiasing);
        ressam.setPen(Qt::NoPen);
        for (int i = 1; i <= 6; ++i) {
            ressam.setBrush(QColor(0, 0, 0, 10));
            ressam.drawRoundedRect(sayfa.adjusted(-i / 2.0, -i / 3.0, i / 2.0, i), 3, 3);
        }
    }
    QTextEdit::paintEvent(olay);
}

void BelgeGorunumu::mousePressEvent(QMouseEvent *olay)
{
    m_basilan = olay->position().toPoint();
    QTextEdit::mousePressEvent(olay);
}

void BelgeGorunumu::mouseReleaseEvent(QMouseEvent *olay)
{
    QTextEdit::mouseReleaseEvent(olay);
    // A tap, not the end of a selection drag.
    if (olay->button() != Qt::LeftButton || textCursor().hasSelection() ||
        (olay->position().toPoint() - m_basilan).manhattanLength() > 6)
        return;
    if (const std::optional<Blok> blok = blokAt(olay->position().toPoint()))
        Q_EMIT blokSecildi(*blok);
}

void BelgeGorunumu::keyPressEvent(QKeyEvent *olay)
{
    // Return edits the paragraph under the text cursor, as a tap does.
    if (olay->key() == Qt::Key_Return || olay->key() == Qt::Key_Enter) {
        const int sira = textCursor().block().userState();
        if (sira >= 0 && sira < m_bloklar.size()) {
            Q_EMIT blokSecildi(m_bloklar[sira]);
            return;
        }
    }
    QTextEdit::keyPressEvent(olay);
}

void BelgeGorunumu::resizeEvent(QResizeEvent *olay)
{
    QTextEdit::resizeEvent(olay);
    sayfaBoyutunuAyarla();
}

} // namespace mirvane
