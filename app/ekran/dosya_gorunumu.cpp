/*
 * Shows one file that is not a UDF document inside a stacked layout. A busy page appears first
 * while onizlemeHazirla runs on a QtConcurrent worker, and the finished preview is then queued
 * back to hazirGeldi. A known kind goes straight to the content panel. An unknown kind first shows
 * a preparing page with a spinning symbol while its kind is reported and a minimum pause runs, and
 * then the content. Each new page replaces the one before, and the coroutines hold the view
 * through QPointer so their callbacks are skipped once the view is gone.
 */
#include "dosya_gorunumu.h"

#include "cekirdek/tur_talebi.h"
#include "resim_coz.h"
#include "simge.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace mirvane {
namespace {

// The renew symbol turning once every two seconds while the file is prepared.
class DonenSimge : public QWidget {
public:
    explicit DonenSimge(QWidget *ust) : QWidget(ust)
    {
        setFixedSize(56, 56);
        m_don.setStartValue(0.0);
        m_don.setEndValue(360.0);
        m_don.setDuration(2000);
        // A loop count of -1 repeats the animation until the widget, which owns it, is destroyed.
        m_don.setLoopCount(-1);
        connect(&m_don, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_don.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter ressam(this);
        ressam.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the centre before rotating, so the symbol spins about its middle.
        ressam.translate(width() / 2.0, height() / 2.0);
        ressam.rotate(m_don.currentValue().toReal());
        const QPixmap resim =
            simge(u"autorenew"_s, palette().color(QPalette::Highlight)).pixmap(48, 48);
        // The 48 px pixmap is drawn scaled into a 56 px square centred on the origin (-28 to 28).
        // Smooth transform softens the rotated, scaled result.
        ressam.drawPixmap(QRectF(-28, -28, 56, 56), resim, QRectF(resim.rect()));
    }

private:
    QVariantAnimation m_don;
};

// The centred title and the endless bar of the two waiting pages.
QLabel *ortaBaslik(const QString &metin, const QString &ad, QWidget *ust)
{
    auto *baslik = new QLabel(metin, ust);
    baslik->setObjectName(ad);
    baslik->setAlignment(Qt::AlignHCenter);
    baslik->setWordWrap(true);
    return baslik;
}

QProgressBar *surenCubuk(QWidget *ust)
{
    auto *cubuk = new QProgressBar(ust);
    // A range of 0 to 0 makes the bar show an endless busy indicator instead of a value.
    cubuk->setRange(0, 0);
    cubuk->setTextVisible(false);
    cubuk->setFixedWidth(220);
    return cubuk;
}

QWidget *hazirlikSayfasi(const QString &ad, QWidget *ust)
{
    auto *sayfa = new QWidget(ust);
    sayfa->setObjectName(u"hazirlaniyor"_s);
    auto *baslik = ortaBaslik(u"\""_s + ad + u"\" hazırlanıyor"_s, u"hazirlikBasligi"_s, sayfa);
    QFont kalin = baslik->font();
    kalin.setPointSizeF(kalin.pointSizeF() * 1.3);
    kalin.setWeight(QFont::DemiBold);
    baslik->setFont(kalin);
    auto *aciklama = new QLabel(u"Bu dosya türü henüz tanımlı değil. Okunabilen içerik çıkarılıyor "
                                u"ve türün eklenmesi için talep kaydediliyor (dosyanın içeriği "
                                u"gönderilmez)."_s,
                                sayfa);
    aciklama->setObjectName(u"hazirlikAciklamasi"_s);
    aciklama->setAlignment(Qt::AlignHCenter);
    aciklama->setWordWrap(true);
    aciklama->setMaximumWidth(520);
    aciklama->setForegroundRole(QPalette::PlaceholderText);
    auto *cubuk = surenCubuk(sayfa);

    auto *sutun = new QVBoxLayout(sayfa);
    sutun->setSpacing(14);
    sutun->addStretch(1);
    sutun->addWidget(new DonenSimge(sayfa), 0, Qt::AlignHCenter);
    sutun->addWidget(baslik, 0, Qt::AlignHCenter);
    sutun->addWidget(aciklama, 0, Qt::AlignHCenter);
    sutun->addWidget(cubuk, 0, Qt::AlignHCenter);
    sutun->addStretch(1);
    return sayfa;
}

// The busy page while the preview is made off the UI thread.
QWidget *yuklemeSayfasi(const QString &ad, QWidget *ust)
{
    auto *sayfa = new QWidget(ust);
    sayfa->setObjectName(u"yukleniyor"_s);
    auto *baslik = ortaBaslik(u"\""_s + ad + u"\" açılıyor…"_s, u"yuklemeBasligi"_s, sayfa);
    auto *cubuk = surenCubuk(sayfa);
    auto *sutun = new QVBoxLayout(sayfa);
    sutun->setSpacing(14);
    sutun->addStretch(1);
    sutun->addWidget(baslik, 0, Qt::AlignHCenter);
    sutun->addWidget(cubuk, 0, Qt::AlignHCenter);
    sutun->addStretch(1);
    return sayfa;
}

// The report and the pause run together; the content follows when both are over.
QCoro::Task<> hazirla(QPointer<DosyaGorunumu> gorunum, QByteArray veri, QString ad,
                      std::function<void()> bitince)
{
    // A QCoro task runs as soon as it is called, so the report is already under way while the
    // pause below runs.
    QCoro::Task<bool> rapor = turTalebiGonder(veri, ad);
    // A coarse timer may end up to 5 % early; the pause lasts at least its time.
    QTimer bekleme;
    bekleme.setTimerType(Qt::PreciseTimer);
    bekleme.setSingleShot(true);
    // The pause lasts hazirlikSuresi, 2400 ms.
    bekleme.start(DosyaGorunumu::hazirlikSuresi);
    co_await bekleme;
    // Awaiting the report after the timer makes the wait last as long as the slower of the two.
    // The report's bool result is not used.
    co_await rapor;
    // The view may have been closed during the pause.
    if (gorunum)
        bitince();
}

// Reading the kind, extracting and decoding happen on a worker thread; only
// the finished preview comes back, always on a later event-loop turn: a quick
// worker would otherwise resume this inside the window's constructor.
QCoro::Task<> onizlemeYap(QPointer<DosyaGorunumu> gorunum, QByteArray veri, QString ad,
                          std::function<void(std::shared_ptr<const HazirOnizleme>)> gelince)
{
    std::shared_ptr<const HazirOnizleme> hazir =
        co_await QtConcurrent::run(onizlemeHazirla, std::move(veri), std::move(ad));
    // The view is the call's context, so the queued call is dropped if the view is destroyed
    // before it runs.
    if (gorunum)
        QMetaObject::invokeMethod(
            gorunum, [gelince = std::move(gelince), hazir = std::move(hazir)] { gelince(hazir); },
            Qt::QueuedConnection);
}

// Containers inside containers are previewed this deep, no deeper.
constexpr int enFazlaKapDerinligi = 4;

// Works through the preview, its decoded pictures, and for an .imz file the container and its
// content, recursing into that content.
std::shared_ptr<const HazirOnizleme> hazirOnizleme(QByteArray veri, QString ad, int derinlik)
{
    auto hazir = std::make_shared<HazirOnizleme>();
    hazir->onizleme = onizle(veri, ad);
    for (const QByteArray &g : std::as_const(hazir->onizleme.gorseller))
        hazir->resimler.append(resimCoz(g));
    if (hazir->onizleme.tur == DosyaTuru::imz) {
        hazir->kap = imzCoz(veri);
        // Depths 0 through 3 recurse, so at most four nested contents below the outer file are
        // previewed.
        if (hazir->kap && hazir->kap->icerik && derinlik < enFazlaKapDerinligi) {
            static const QRegularExpression uzanti(u"\\.(imz|p7m|p7s)$"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
            // The container extension is removed case-insensitively, e.g. "dilekce.pdf.imz"
            // becomes "dilekce.pdf", so the content is previewed under its own kind's name.
            hazir->ic =
                hazirOnizleme(*hazir->kap->icerik, QString(ad).remove(uzanti), derinlik + 1);
        }
    }
    // The bytes are moved only now, after onizle and imzCoz have read them.
    hazir->veri = std::move(veri);
    hazir->ad = std::move(ad);
    return hazir;
}

} // namespace

std::shared_ptr<const HazirOnizleme> onizlemeHazirla(QByteArray veri, QString ad)
{
    // The outer file starts at depth 0.
    return hazirOnizleme(std::move(veri), std::move(ad), 0);
}

DosyaGorunumu::DosyaGorunumu(QByteArray veri, QString ad, UdfeCevir udfeCevir, QWidget *ust)
    : QWidget(ust), m_veri(std::move(veri)), m_ad(std::move(ad)), m_udfeCevir(std::move(udfeCevir)),
      m_katman(new QStackedLayout(this))
{
    setObjectName(u"dosyaGorunumu"_s);
    // The busy page is the only page until the preview arrives.
    m_katman->addWidget(yuklemeSayfasi(m_ad, this));
    // Passing this converts it to the QPointer that onizlemeYap checks.
    onizlemeYap(this, m_veri, m_ad,
                [this](std::shared_ptr<const HazirOnizleme> h) { hazirGeldi(std::move(h)); });
}

void DosyaGorunumu::hazirGeldi(std::shared_ptr<const HazirOnizleme> hazir)
{
    m_hazir = std::move(hazir);
    // Any recognised kind skips the preparing pause.
    if (m_hazir->onizleme.tur != DosyaTuru::bilinmeyen) {
        icerigiGoster();
        return;
    }
    // hazirlaniyor() reports true for as long as the preparing page is shown.
    m_hazirlaniyor = true;
    sayfaGoster(hazirlikSayfasi(m_ad, this));
    // The lambda captures this, but hazirla calls it only after checking its QPointer to the view.
    hazirla(this, m_veri, m_ad, [this] { icerigiGoster(); });
}

void DosyaGorunumu::icerigiGoster()
{
    m_hazirlaniyor = false;
    sayfaGoster(new DosyaIcerigi(m_hazir, m_udfeCevir, this));
}

void DosyaGorunumu::sayfaGoster(QWidget *sayfa)
{
    m_katman->addWidget(sayfa);
    // The new page is made current before older ones go, so the stack is never left without a
    // visible page.
    m_katman->setCurrentWidget(sayfa);
    // The busy or pause page before it, with its animation, is not needed any more.
    while (m_katman->count() > 1)
        delete m_katman->widget(0);
}

} // namespace mirvane
