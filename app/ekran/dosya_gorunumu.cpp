#include "dosya_gorunumu.h"

#include "cekirdek/tur_talebi.h"
#include "simge.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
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
        m_don.setLoopCount(-1);
        connect(&m_don, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_don.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter ressam(this);
        ressam.setRenderHint(QPainter::SmoothPixmapTransform);
        ressam.translate(width() / 2.0, height() / 2.0);
        ressam.rotate(m_don.currentValue().toReal());
        const QPixmap resim =
            simge(u"autorenew"_s, palette().color(QPalette::Highlight)).pixmap(48, 48);
        ressam.drawPixmap(QRectF(-28, -28, 56, 56), resim, QRectF(resim.rect()));
    }

private:
    QVariantAnimation m_don;
};

QWidget *hazirlikSayfasi(const QString &ad, QWidget *ust)
{
    auto *sayfa = new QWidget(ust);
    sayfa->setObjectName(u"hazirlaniyor"_s);
    auto *baslik = new QLabel(u"\""_s + ad + u"\" hazırlanıyor"_s, sayfa);
    baslik->setObjectName(u"hazirlikBasligi"_s);
    baslik->setAlignment(Qt::AlignHCenter);
    baslik->setWordWrap(true);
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
    auto *cubuk = new QProgressBar(sayfa);
    cubuk->setRange(0, 0);
    cubuk->setTextVisible(false);
    cubuk->setFixedWidth(220);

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

// The report and the pause run together; the content follows when both are over.
QCoro::Task<> hazirla(QPointer<DosyaGorunumu> gorunum, QByteArray veri, QString ad,
                      std::function<void()> bitince)
{
    QCoro::Task<bool> rapor = turTalebiGonder(veri, ad);
    // A coarse timer may end up to 5 % early; the pause lasts at least its time.
    QTimer bekleme;
    bekleme.setTimerType(Qt::PreciseTimer);
    bekleme.setSingleShot(true);
    bekleme.start(DosyaGorunumu::hazirlikSuresi);
    co_await bekleme;
    co_await rapor;
    if (gorunum)
        bitince();
}

} // namespace

DosyaGorunumu::DosyaGorunumu(QByteArray veri, QString ad, UdfeCevir udfeCevir, QWidget *ust)
    : QWidget(ust), m_veri(std::move(veri)), m_ad(std::move(ad)), m_udfeCevir(std::move(udfeCevir)),
      m_katman(new QStackedLayout(this))
{
    setObjectName(u"dosyaGorunumu"_s);
    m_hazirlaniyor = turBul(m_veri, m_ad) == DosyaTuru::bilinmeyen;
    if (!m_hazirlaniyor) {
        icerigiGoster();
        return;
    }
    m_katman->addWidget(hazirlikSayfasi(m_ad, this));
    hazirla(this, m_veri, m_ad, [this] { icerigiGoster(); });
}

void DosyaGorunumu::icerigiGoster()
{
    m_hazirlaniyor = false;
    auto *icerik = new DosyaIcerigi(m_veri, m_ad, m_udfeCevir, this);
    m_katman->addWidget(icerik);
    m_katman->setCurrentWidget(icerik);
    // The pause page and its turning symbol are not needed any more.
    if (m_katman->count() > 1)
        delete m_katman->widget(0);
}

} // namespace mirvane
