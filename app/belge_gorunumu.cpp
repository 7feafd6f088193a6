#include "belge_gorunumu.h"

#include "belge_gorunumu_ic.h"
#include "ekran/imza_sonucu.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

using namespace Qt::StringLiterals;

namespace mirvane {

using namespace gorunum;

namespace {

// Blocks written before a newly shown document appears, and per later step.
constexpr int ilkParti = 200;
constexpr int parti = 400;

} // namespace

BelgeGorunumu::BelgeGorunumu(QWidget *ust) : QTextEdit(ust)
{
    setObjectName(u"belgeGorunumu"_s);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The area around the sheet is the window; the sheet is painted white.
    viewport()->setBackgroundRole(QPalette::Window);
    m_devam.setInterval(0);
    connect(&m_devam, &QTimer::timeout, this, &BelgeGorunumu::devamEt);
}

qreal BelgeGorunumu::sayfaIcGenisligi() const
{
    const qreal sayfa = viewport()->width() - 2 * kenarBoslugu;
    return std::max<qreal>(40, sayfa - solIc - sagIc - 2 * kenarlik);
}

void BelgeGorunumu::goster(std::shared_ptr<const UdfBelge> belge,
                           const std::optional<ImzaBilgisi> &bilgi, bool imzali)
{
    const bool ayniBelge = m_belge == belge;
    const int kaydirma = verticalScrollBar()->value();
    m_devam.stop();
    m_belge = std::move(belge);
    m_yazici = std::make_unique<SayfaYazici>(m_belge, bilgi, imzali, palette(), font(),
                                             sayfaIcGenisligi(), this);
    // The same document after an edit is written whole, so the reader stays
    // where he was; a newly shown one starts with its first part and fills in
    // while the window stays responsive. Either way it is written before the
    // view sees it: a shown document is laid out again after every insertion.
    m_yazici->devam(ayniBelge ? int(m_yazici->bloklar().size()) : ilkParti);
    // The editor deletes the document it made itself; ours are deleted here.
    const QPointer<QTextDocument> eski = document();
    setDocument(m_yazici->belge());
    if (eski && eski->parent() == this)
        eski->deleteLater();
    if (!ayniBelge) {
        // The verdict strip appears at once and fills in when the check ends.
        if (!m_imzaSonucu) {
            m_imzaSonucu = new ImzaSonucuGorunumu(this);
            connect(m_imzaSonucu, &ImzaSonucuGorunumu::denetlendi, this,
                    &BelgeGorunumu::imzaSonucunuYerlestir);
        }
        m_imzaSonucu->setVisible(imzali && m_belge && m_belge->imzali());
        if (m_imzaSonucu->isVisibleTo(this))
            m_imzaSonucu->denetle(m_belge->girdiler());
        imzaSonucunuYerlestir();
    }
    sayfaBoyutunuAyarla();
    verticalScrollBar()->setValue(ayniBelge ? kaydirma : 0);
    if (!m_yazici->bitti())
        m_devam.start();
}

bool BelgeGorunumu::tamamlandi() const
{
    return m_yazici && m_yazici->bitti();
}

void BelgeGorunumu::devamEt()
{
    if (!m_yazici || !m_yazici->devam(parti))
        m_devam.stop();
}

void BelgeGorunumu::sayfaBoyutunuAyarla()
{
    // The viewport is the sheet's column, centred; what is left at the sides
    // is window, like a desk around a page.
    const int cubuk = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    const int genislik = contentsRect().width() - cubuk;
    const int sutun = std::min(int(sayfaEnFazla) + 2 * kenarBoslugu, genislik);
    const int yan = std::max(0, (genislik - sutun) / 2);
    if (viewportMargins() != QMargins(yan, 0, yan, 0))
        setViewportMargins(yan, 0, yan, 0);
    duzeniViewportaUydur();
    gorselleriOlcekle();
}

void BelgeGorunumu::duzeniViewportaUydur()
{
    // The editor lays its text out again only in its own resize event, not
    // when the viewport changes under new margins or a scroll bar that comes
    // and goes: a view that was hidden at another width kept that width's
    // layout (a column a few letters wide, or text past the sheet's edge).
    if (document()->pageSize().width() == viewport()->width())
        return;
    // It relays only for a change of width, so the old one is given as unknown.
    QResizeEvent olay(size(), QSize(-1, -1));
    QTextEdit::resizeEvent(&olay);
}

bool BelgeGorunumu::viewportEvent(QEvent *olay)
{
    const bool sonuc = QTextEdit::viewportEvent(olay);
    if (olay->type() == QEvent::Resize && !m_ayarBekliyor) {
        // Once the scroll bar has settled, after this event.
        m_ayarBekliyor = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_ayarBekliyor = false;
                sayfaBoyutunuAyarla();
            },
            Qt::QueuedConnection);
    }
    return sonuc;
}

void BelgeGorunumu::gorselleriOlcekle()
{
    const qreal genislik = sayfaIcGenisligi();
    if (!m_yazici)
        return;
    for (const GorselYeri &g : m_yazici->gorseller()) {
        QTextCursor c(document());
        c.setPosition(g.konum);
        c.setPosition(g.konum + 1, QTextCursor::KeepAnchor);
        QTextImageFormat bicim = c.charFormat().toImageFormat();
        const QSizeF boyut = sigdir(g.dogal, genislik);
        if (qFuzzyCompare(bicim.width(), boyut.width()))
            continue;
        bicim.setWidth(boyut.width());
        bicim.setHeight(boyut.height());
        c.setCharFormat(bicim);
    }
}

QRectF BelgeGorunumu::sayfaAlani() const
{
    if (!m_yazici)
        return {};
    QAbstractTextDocumentLayout *duzen = document()->documentLayout();
    const qreal kenar = kenarBoslugu;
    const qreal ust =
        m_yazici->afis() ? duzen->frameBoundingRect(m_yazici->afis()).bottom() - ustIc : kenar;
    const qreal alt = duzen->documentSize().height() - kenar - altBosluk;
    return QRectF(kenar, ust, viewport()->width() - 2 * kenar, std::max<qreal>(0, alt - ust))
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

std::optional<Blok> BelgeGorunumu::blokAt(const QPoint &nokta) const
{
    if (!m_yazici)
        return std::nullopt;
    const QPointF belgede =
        QPointF(nokta) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QAbstractTextDocumentLayout *duzen = document()->documentLayout();
    const int konum = duzen->hitTest(belgede, Qt::FuzzyHit);
    if (konum < 0)
        return std::nullopt;
    const QTextBlock blok = document()->findBlock(konum);
    const int sira = blok.userState();
    if (sira < 0 || sira >= m_yazici->bloklar().size())
        return std::nullopt;
    // A fuzzy hit snaps to the nearest text; the point must lie on the block
    // (give or take a finger's width), not in the gap before the next one.
    const QRectF alan = duzen->blockBoundingRect(blok);
    if (belgede.y() < alan.top() - 6 || belgede.y() > alan.bottom() + 6)
        return std::nullopt;
    return m_yazici->bloklar()[sira];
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
    const QRectF sayfa = sayfaAlani();
    if (!sayfa.isEmpty()) {
        // A white sheet with a soft shadow under the blocks.
        QPainter ressam(viewport());
        ressam.setRenderHint(QPainter::Antialiasing);
        ressam.setPen(Qt::NoPen);
        for (int i = 1; i <= 6; ++i) {
            ressam.setBrush(QColor(0, 0, 0, 10));
            ressam.drawRoundedRect(sayfa.adjusted(-i / 2.0, -i / 3.0, i / 2.0, i), 3, 3);
        }
        ressam.setBrush(Qt::white);
        ressam.setPen(QPen(QColor(0, 0, 0, 40), kenarlik));
        ressam.drawRect(sayfa);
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
        if (m_yazici && sira >= 0 && sira < m_yazici->bloklar().size()) {
            Q_EMIT blokSecildi(m_yazici->bloklar()[sira]);
            return;
        }
    }
    QTextEdit::keyPressEvent(olay);
}

void BelgeGorunumu::resizeEvent(QResizeEvent *olay)
{
    QTextEdit::resizeEvent(olay);
    imzaSonucunuYerlestir();
    sayfaBoyutunuAyarla();
}

void BelgeGorunumu::imzaSonucunuYerlestir()
{
    int yukseklik = 0;
    if (m_imzaSonucu && m_imzaSonucu->isVisibleTo(this)) {
        const int genislik = width() - 2 * frameWidth();
        yukseklik = m_imzaSonucu->hasHeightForWidth() ? m_imzaSonucu->heightForWidth(genislik)
                                                      : m_imzaSonucu->sizeHint().height();
        m_imzaSonucu->setGeometry(frameWidth(), frameWidth(), genislik, yukseklik);
    }
    // Only a change moves the viewport: every move lays the document out again
    // and resizes the viewport, which comes back here through resizeEvent.
    if (yukseklik != viewportMargins().top() && !m_yerlestiriliyor) {
        m_yerlestiriliyor = true;
        setViewportMargins(0, yukseklik, 0, 0);
        m_yerlestiriliyor = false;
    }
}

} // namespace mirvane
