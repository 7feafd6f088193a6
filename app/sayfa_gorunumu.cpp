/*
 * Draws laid-out pages as white rectangles stacked down a scroll area, with an optional top widget
 * that scrolls above the first page and a floating page label; SayfaPenceresi wraps this view with
 * zoom and print buttons and fills its layout step by step. All geometry comes from the paper size
 * times the zoom (pixels per point) plus a fixed gap. Scroll ranges, page rectangles and the
 * visible page are each computed from that same formula, so kaydirmayiAyarla must run whenever the
 * layout, zoom, top-widget height or viewport size changes. Layout advances through a SayfaDizici
 * driven by a zero-interval timer, while printing lays the whole plan out on a worker.
 */
#include "sayfa_gorunumu.h"

#include "altyapi/arkada.h"
#include "yazdirma.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr int aralik = 16; // pixels around and between pages
// Zoom bounds in pixels per point; every zoom change is clamped to them in sigdir or yakinlikKoy.
constexpr double enAzYakinlik = 0.25;
constexpr double enCokYakinlik = 4;

} // namespace

SayfaGorunumu::SayfaGorunumu(QWidget *ust) : QAbstractScrollArea(ust)
{
    setObjectName(u"sayfaGorunumu"_s);
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Mid);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // The label is a child of the scroll area, not the viewport, so it stays put while contents
    // scroll; it ignores the mouse so clicks reach the pages under it.
    m_etiket = new QLabel(this);
    m_etiket->setObjectName(u"sayfaEtiketi"_s);
    m_etiket->setAutoFillBackground(true);
    m_etiket->setMargin(4);
    m_etiket->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SayfaGorunumu::genisligeSigdir(bool sigdir)
{
    m_sigdir = sigdir;
    this->sigdir();
}

void SayfaGorunumu::sigdir()
{
    if (!m_sigdir || !m_duzen || m_duzen->kagit.width() <= 0)
        return;
    // Example: a 595-point-wide page in a 900-pixel viewport gives (900 − 32) / 595 ≈ 1.46, capped
    // at 96/72 ≈ 1.33; in a 500-pixel viewport it gives 468 / 595 ≈ 0.79.
    const double sigan = (viewport()->width() - 2.0 * aralik) / m_duzen->kagit.width();
    const double yakinlik = std::clamp(std::min(96.0 / 72.0, sigan), enAzYakinlik, enCokYakinlik);
    // The tolerance keeps resizes from re-zooming for rounding noise; yakinlikKoy clears m_sigdir,
    // so the flag is put back to keep following the width.
    if (std::abs(yakinlik - m_yakinlik) > 1e-3) {
        const bool sigdir = m_sigdir;
        yakinlikKoy(yakinlik);
        m_sigdir = sigdir;
    }
}

double SayfaGorunumu::ustPayi() const
{
    // A hidden or zero-height top widget takes no room, not even the gap.
    return m_ustYukseklik > 0 ? m_ustYukseklik + aralik : 0;
}

void SayfaGorunumu::ustKoy(QWidget *ust)
{
    m_ust = ust;
    if (m_ust) {
        // On the viewport the widget scrolls with the pages, but its position is set by hand here
        // and in scrollContentsBy.
        m_ust->setParent(viewport());
        m_ust->show();
    }
    ustuYerlestir();
}

void SayfaGorunumu::ustuYerlestir()
{
    int yukseklik = 0;
    if (m_ust && !m_ust->isHidden()) {
        // The widget spans the viewport minus the side gaps, never narrower than 100 pixels,
        // offset by both scroll positions.
        const int genislik = std::max(100, viewport()->width() - 2 * aralik);
        yukseklik = m_ust->hasHeightForWidth() ? m_ust->heightForWidth(genislik)
                                               : m_ust->sizeHint().height();
        m_ust->setGeometry(aralik - horizontalScrollBar()->value(),
                           aralik - verticalScrollBar()->value(), genislik, yukseklik);
    }
    // Page positions depend on this height through ustPayi, so the ranges and the repaint follow
    // only a real change.
    if (yukseklik != m_ustYukseklik) {
        m_ustYukseklik = yukseklik;
        kaydirmayiAyarla();
        viewport()->update();
    }
}

void SayfaGorunumu::goster(std::shared_ptr<const SayfaDuzeni> duzen)
{
    m_duzen = std::move(duzen);
    sigdir();
    kaydirmayiAyarla();
    verticalScrollBar()->setValue(0);
    sayfaEtiketiniYenile();
    viewport()->update();
}

void SayfaGorunumu::guncelle(std::shared_ptr<const SayfaDuzeni> duzen)
{
    m_duzen = std::move(duzen);
    sigdir();
    kaydirmayiAyarla();
    sayfaEtiketiniYenile();
    viewport()->update();
}

void SayfaGorunumu::sayfaEkle(std::shared_ptr<const SayfaDuzeni> duzen)
{
    const int onceki = sayfaSayisi();
    const double genislik = m_duzen ? m_duzen->kagit.width() : -1;
    m_duzen = std::move(duzen);
    // A different paper width, or no earlier layout (marked by −1), changes the fitted zoom, so
    // this falls back to a full update.
    if (!m_duzen || m_duzen->kagit.width() != genislik) {
        guncelle(m_duzen);
        return;
    }
    kaydirmayiAyarla();
    sayfaEtiketiniYenile();
    // Repaints only when the first new page's top is inside the viewport; pages added below the
    // view need only the longer scroll range.
    if (onceki < sayfaSayisi() && sayfaAlani(onceki).top() < viewport()->height())
        viewport()->update();
}

int SayfaGorunumu::sayfaSayisi() const
{
    return m_duzen ? int(m_duzen->sayfalar.size()) : 0;
}

QRectF SayfaGorunumu::sayfaAlani(int sira) const
{
    if (!m_duzen)
        return {};
    const QSizeF boyut = m_duzen->kagit * m_yakinlik;
    const double x = std::max<double>(aralik, (viewport()->width() - boyut.width()) / 2) -
                     horizontalScrollBar()->value();
    // Example at zoom 1 with 842-point-high pages and no top widget: page index 2 starts at 16 + 2
    // × 858 = 1732, minus the scroll value.
    const double y = aralik + ustPayi() + sira * (boyut.height() + aralik) -
                     double(verticalScrollBar()->value());
    return {QPointF(x, y), boyut};
}

int SayfaGorunumu::sayfaAt(double y) const
{
    const int toplam = sayfaSayisi();
    if (toplam == 0)
        return -1;
    const double boy = m_duzen->kagit.height() * m_yakinlik + aralik;
    // Half the gap between two pages belongs to each.
    const double yer = y - sayfaAlani(0).top() + aralik / 2.0;
    // Example at zoom 1, 842-point pages: a y 850 below page 0's top gives (850 + 8) / 858 = 1.0,
    // so page 1; points above or past all pages clamp to the first or last.
    return std::clamp(int(std::floor(yer / boy)), 0, toplam - 1);
}

void SayfaGorunumu::sayfaAltiniCiz(QPainter &, int) {}

int SayfaGorunumu::gorunenSayfa() const
{
    const int toplam = sayfaSayisi();
    if (toplam == 0)
        return 0;
    const double boy = m_duzen->kagit.height() * m_yakinlik + aralik;
    // Example: scroll 0, an 800-pixel viewport, zoom 1, 842-point pages, no top widget: (400 − 16)
    // / 858 ≈ 0.45, floor 0, so page 1.
    const double orta =
        verticalScrollBar()->value() + viewport()->height() / 2.0 - aralik - ustPayi();
    return std::clamp(int(std::floor(orta / boy)) + 1, 1, toplam);
}

QString SayfaGorunumu::sayfaMetni() const
{
    return u"sayfa %1 / %2"_s.arg(gorunenSayfa()).arg(sayfaSayisi());
}

void SayfaGorunumu::yakinlikKoy(double yakinlik)
{
    m_sigdir = false;
    yakinlik = std::clamp(yakinlik, enAzYakinlik, enCokYakinlik);
    // Without pages there is no place to keep, so only the value is stored.
    if (!m_duzen || yakinlik == m_yakinlik) {
        m_yakinlik = yakinlik;
        return;
    }
    // The point of the document at the top of the view stays there.
    const double ust = verticalScrollBar()->value() / m_yakinlik;
    m_yakinlik = yakinlik;
    kaydirmayiAyarla();
    // Example: scroll 1000 at zoom 1 becomes 2000 at zoom 2; the range is widened first so
    // setValue is not clamped to the old one.
    verticalScrollBar()->setValue(int(std::lround(ust * m_yakinlik)));
    sayfaEtiketiniYenile();
    viewport()->update();
}

void SayfaGorunumu::kaydirmayiAyarla()
{
    const QSizeF boyut = m_duzen ? m_duzen->kagit * m_yakinlik : QSizeF();
    // Height is the leading gap, the top widget's room and one page-plus-gap per page; without a
    // layout only the gaps remain.
    const double yukseklik = aralik + ustPayi() + sayfaSayisi() * (boyut.height() + aralik);
    const double genislik = boyut.width() + 2 * aralik;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    // Ranges are the content size minus the viewport, never negative, so a document shorter than
    // the view does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, int(yukseklik) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, int(genislik) - viewport()->width()));
}

void SayfaGorunumu::sayfaEtiketiniYenile()
{
    m_etiket->setText(sayfaMetni());
    m_etiket->adjustSize();
    // At the top right, clear of what floats at the bottom (buttons, messages).
    m_etiket->move(viewport()->geometry().right() - m_etiket->width() - aralik,
                   viewport()->geometry().top() + aralik / 2);
    m_etiket->setVisible(sayfaSayisi() > 0);
    // Fires on every refresh, each scroll step included, whether or not the visible page changed.
    Q_EMIT sayfaDegisti(gorunenSayfa(), sayfaSayisi());
}

void SayfaGorunumu::paintEvent(QPaintEvent *olay)
{
    if (!m_duzen)
        return;
    QPainter boyaci(viewport());
    boyaci.setRenderHint(QPainter::Antialiasing);
    boyaci.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF gorunen = olay->rect();
    for (int i = 0; i < sayfaSayisi(); ++i) {
        const QRectF alan = sayfaAlani(i);
        // Pages run top to bottom, so those above the exposed area are skipped and the loop stops
        // at the first one below it.
        if (alan.bottom() < gorunen.top())
            continue;
        if (alan.top() > gorunen.bottom())
            break;
        boyaci.fillRect(alan.translated(2, 2), QColor(0, 0, 0, 60));
        boyaci.fillRect(alan, Qt::white);
        boyaci.save();
        boyaci.translate(alan.topLeft());
        // sayfaAltiniCiz runs before the clip is set, so it is not limited to the page; the page
        // text is then clipped to the page in page-local coordinates.
        sayfaAltiniCiz(boyaci, i);
        boyaci.setClipRect(QRectF(QPointF(), alan.size()));
        sayfaCiz(boyaci, m_duzen->sayfalar[i], m_yakinlik);
        boyaci.restore();
    }
}

void SayfaGorunumu::resizeEvent(QResizeEvent *olay)
{
    QAbstractScrollArea::resizeEvent(olay);
    // Order matters: the fitted zoom depends on the new width and the top widget's height on its
    // width, and both feed the scroll ranges before the label is placed.
    sigdir();
    ustuYerlestir();
    kaydirmayiAyarla();
    sayfaEtiketiniYenile();
}

void SayfaGorunumu::wheelEvent(QWheelEvent *olay)
{
    if (olay->modifiers() & Qt::ControlModifier) {
        // Ctrl+wheel zooms 10% per event whatever the delta's size, and the event is consumed even
        // with no vertical delta, so it never scrolls.
        const int adim = olay->angleDelta().y();
        if (adim != 0)
            yakinlikKoy(m_yakinlik * (adim > 0 ? 1.1 : 1 / 1.1));
        olay->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(olay);
}

void SayfaGorunumu::keyPressEvent(QKeyEvent *olay)
{
    if (olay->modifiers() & Qt::ControlModifier) {
        switch (olay->key()) {
        case Qt::Key_Plus:
        // Key_Equal lets Ctrl+= zoom in without Shift; Ctrl+0 returns to 96 dpi.
        case Qt::Key_Equal:
            yakinlikKoy(m_yakinlik * 1.25);
            return;
        case Qt::Key_Minus:
            yakinlikKoy(m_yakinlik / 1.25);
            return;
        case Qt::Key_0:
            yakinlikKoy(96.0 / 72.0);
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(olay);
}

void SayfaGorunumu::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    // The top widget lives on the viewport, so it is moved to match the new scroll values.
    if (m_ust)
        m_ust->move(aralik - horizontalScrollBar()->value(), aralik - verticalScrollBar()->value());
    sayfaEtiketiniYenile();
}

namespace {

// The first step asks for one page; each timer tick asks for 20 more than the view already holds.
constexpr qsizetype ilkSayfalar = 1;
constexpr qsizetype sayfaPartisi = 20;

} // namespace

SayfaPenceresi::SayfaPenceresi(DuzenPlani plan, const QString &baslik, QWidget *ust)
    : QDialog(ust), m_plan(plan), m_dizici(std::move(plan)), m_baslik(baslik)
{
    setObjectName(u"sayfaPenceresi"_s);
    setWindowTitle(baslik + u" — sayfalar"_s);
    m_gorunum = new SayfaGorunumu(this);
    auto *kucult = new QPushButton(u"Küçült"_s, this);
    auto *buyut = new QPushButton(u"Büyüt"_s, this);
    auto *yazdir = new QPushButton(u"Yazdır"_s, this);
    kucult->setObjectName(u"kucult"_s);
    buyut->setObjectName(u"buyut"_s);
    yazdir->setObjectName(u"yazdir"_s);
    auto *alt = new QHBoxLayout;
    alt->addWidget(kucult);
    alt->addWidget(buyut);
    alt->addStretch();
    alt->addWidget(yazdir);
    auto *dizgi = new QVBoxLayout(this);
    dizgi->setContentsMargins(0, 0, 0, 8);
    dizgi->addWidget(m_gorunum, 1);
    dizgi->addLayout(alt);
    connect(kucult, &QPushButton::clicked, this,
            [this] { m_gorunum->yakinlikKoy(m_gorunum->yakinlik() / 1.25); });
    connect(buyut, &QPushButton::clicked, this,
            [this] { m_gorunum->yakinlikKoy(m_gorunum->yakinlik() * 1.25); });
    connect(yazdir, &QPushButton::clicked, this, &SayfaPenceresi::yazdir);
    // The first page now, the rest a part at a time from the event loop.
    m_dizici.ilerle(ilkSayfalar);
    m_gorunum->goster(std::make_shared<const SayfaDuzeni>(m_dizici.sayfalar()));
    // A zero-interval timer fires whenever the event loop has no pending events, so layout steps
    // alternate with input and painting.
    m_devam.setInterval(0);
    connect(&m_devam, &QTimer::timeout, this, &SayfaPenceresi::devamEt);
    if (!m_dizici.bitti())
        m_devam.start();
    resize(900, 1000);
}

QCoro::Task<> SayfaPenceresi::yazdir()
{
    if (m_yazdiriliyor)
        co_return;
    QPointer<SayfaPenceresi> ben(this);
    m_yazdiriliyor = true;
    // The guard clears the flag on every way out, through a QPointer because the window may be
    // destroyed while the coroutine waits.
    const auto bitince = qScopeGuard([ben] {
        if (ben)
            ben->m_yazdiriliyor = false;
    });
    try {
        // Printing takes every page: those not laid out yet are laid out on
        // a worker, and the window answers meanwhile.
        SayfaDuzeni duzen;
        if (m_dizici.bitti()) {
            duzen = m_dizici.sayfalar();
        } else {
            QCoro::Task<SayfaDuzeni> dizme =
                arkadaCalistir([plan = m_plan] { return sayfalariDiz(plan); });
            duzen = co_await dizme;
            // The window may have closed during the wait; then nothing of it is used.
            if (!ben)
                co_return;
        }
        co_await mirvane::yazdir(this, std::move(duzen), m_baslik);
    } catch (const Hata &h) {
        if (ben)
            QMessageBox::warning(this, u"Yazdır"_s, u"Yazdırılamadı: "_s + h.mesaj());
    }
}

void SayfaPenceresi::devamEt()
{
    try {
        const qsizetype simdi = m_gorunum->sayfaSayisi();
        // ilerle takes an absolute target: the pages shown so far plus one batch.
        m_dizici.ilerle(simdi + sayfaPartisi);
    } catch (const Hata &h) {
        // The timer stops before the warning's own event loop runs, so the failing step is not
        // retried meanwhile.
        m_devam.stop();
        QMessageBox::warning(this, windowTitle(), h.mesaj());
        return;
    }
    auto sayfalar = std::make_shared<const SayfaDuzeni>(m_dizici.sayfalar());
    // The last step numbers every page's footer.
    if (m_dizici.bitti())
        m_gorunum->guncelle(std::move(sayfalar));
    else
        m_gorunum->sayfaEkle(std::move(sayfalar));
    if (m_dizici.bitti())
        m_devam.stop();
}

} // namespace mirvane
