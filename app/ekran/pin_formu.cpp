/*
 * Shared pieces for the PIN windows: label rows, confirmation boxes, the PIN field and the rules
 * that gate sending a PIN. Also here is `KartYoklayici`, a timer-driven card probe. Its running
 * flag lives in a shared `YoklamaDurumu` so the flag outlives the prober. `kapanmasiniBekle` lets
 * a coroutine wait for a dialog to finish or be destroyed.
 */
#include "pin_formu.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <qcoro/qcorosignal.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr int etiketGenisligi = 92;
constexpr int pinEnUzun = 8;
constexpr int yoklamaAraligi = 3000;

QCoro::Task<> yoklamaYap(std::shared_ptr<Kart> kart, std::shared_ptr<YoklamaDurumu> durum,
                         QPointer<KartYoklayici> sahibi, KartYoklayici::Bildirim bildir)
{
    QString hata;
    try {
        // Errors of type `Hata` become a message. The flag is still cleared and `bitti` still
        // sent, so waiters never hang.
        co_await kart->yokla();
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    durum->suruyor = false;
    // The error is reported only when the prober that started this probe still exists and has a
    // callback.
    if (!hata.isEmpty() && sahibi && bildir)
        bildir(hata);
    Q_EMIT durum->bitti();
}

// Clicking the text ticks the box beside it.
class KutuMetni : public QLabel {
public:
    KutuMetni(const QString &metin, QCheckBox *kutu) : QLabel(metin), m_kutu(kutu)
    {
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *olay) override
    {
        // The box is toggled only when it is enabled, so a disabled confirmation cannot be ticked
        // by its text.
        if (olay->button() == Qt::LeftButton && m_kutu->isEnabled())
            m_kutu->toggle();
        QLabel::mouseReleaseEvent(olay);
    }

private:
    QCheckBox *m_kutu;
};

} // namespace

QCheckBox *onayKutusu(const QString &ad, const QString &metin, QBoxLayout *yer)
{
    auto *kutu = new QCheckBox;
    kutu->setObjectName(ad);
    kutu->setAccessibleName(metin);
    kutu->setToolTip(metin);
    auto *etiket = new KutuMetni(metin, kutu);
    etiket->setObjectName(ad + u"Metni"_s);
    auto *satir = new QHBoxLayout;
    satir->setSpacing(8);
    satir->addWidget(kutu, 0, Qt::AlignTop);
    satir->addWidget(etiket, 1);
    yer->addLayout(satir);
    return kutu;
}

int icerikYuksekligi(QWidget *icerik, int genislik)
{
    QLayout *l = icerik->layout();
    // A layout with height-for-width gives the wrapped height at that width. Otherwise the
    // widget's size hint is used.
    if (l && l->hasHeightForWidth())
        return l->totalHeightForWidth(genislik);
    return icerik->sizeHint().height();
}

QLabel *kucukNot(const QString &metin)
{
    auto *not_ = new QLabel(metin);
    not_->setObjectName(u"not"_s);
    not_->setWordWrap(true);
    QFont f = not_->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    not_->setFont(f);
    not_->setForegroundRole(QPalette::PlaceholderText);
    return not_;
}

void bilgiSatiriEkle(QGridLayout *izgara, const QString &etiket, const QString &deger)
{
    const int satir = izgara->rowCount();
    auto *e = new QLabel(etiket);
    QFont kalin = e->font();
    kalin.setBold(true);
    e->setFont(kalin);
    e->setFixedWidth(etiketGenisligi);
    e->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *d = new QLabel(deger);
    d->setWordWrap(true);
    d->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->setObjectName(u"satir:"_s + etiket);
    izgara->addWidget(e, satir, 0);
    izgara->addWidget(d, satir, 1);
}

QLineEdit *pinAlaniYap(QWidget *ust)
{
    auto *alan = new QLineEdit(ust);
    alan->setObjectName(u"pinAlani"_s);
    alan->setPlaceholderText(u"e-İmza PIN"_s);
    alan->setEchoMode(QLineEdit::Password);
    alan->setMaxLength(pinEnUzun);
    alan->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,%1}"_s.arg(pinEnUzun)), alan));
    alan->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                              Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    alan->setContextMenuPolicy(Qt::NoContextMenu);
    alan->setStyleSheet(u"QLineEdit { lineedit-password-character: 8226; }"_s);
    return alan;
}

PinBaytlari pinAl(QLineEdit *alan, const KartDuzeni &duzen)
{
    // The field is emptied before encoding, so the PIN leaves the widget even if `pinKodla`
    // throws.
    QString pin = alan->text();
    // setText, unlike clear, also drops the undo history.
    alan->setText(QString());
    struct Silici {
        QString &metin;
        // Runs after `pinKodla` returns or throws, overwriting this local copy's characters with
        // zeros.
        ~Silici() { std::fill(metin.begin(), metin.end(), QChar(u'\0')); }
    } silici{pin};
    return duzen.pinKodla(pin);
}

bool azHakUyarisi(const std::optional<PinKaydi::Kayit> &kayit)
{
    // A remaining count of 0 warns as well as 1.
    return kayit && kayit->kalan <= 1;
}

bool pinGonderilebilir(qsizetype pinUzunlugu, Destek destek, bool sinanmadiOnay,
                       const std::optional<PinKaydi::Kayit> &kayit, bool azHakOnay)
{
    // Example: a 4-digit PIN on a tested card whose record shows 1 try left is refused until
    // `azHakOnay` is set. A 3-digit PIN is always refused.
    return pinUzunlugu >= 4 && (destek == Destek::sinandi || sinanmadiOnay) &&
           (!azHakUyarisi(kayit) || azHakOnay);
}

KartYoklayici::KartYoklayici(std::shared_ptr<Kart> kart, Bildirim hataBildir, QObject *ust)
    : QObject(ust), m_kart(std::move(kart)), m_hataBildir(std::move(hataBildir)),
      m_durum(std::make_shared<YoklamaDurumu>())
{
    m_nabiz.setInterval(yoklamaAraligi);
    connect(&m_nabiz, &QTimer::timeout, this, &KartYoklayici::yokla);
}

KartYoklayici::~KartYoklayici() = default;

void KartYoklayici::baslat()
{
    m_nabiz.start();
}

void KartYoklayici::durdur()
{
    m_nabiz.stop();
}

bool KartYoklayici::suruyor() const
{
    return m_durum->suruyor;
}

void KartYoklayici::yokla()
{
    // A tick that comes while a probe is still running is skipped, so at most one probe runs at a
    // time.
    if (m_durum->suruyor || !m_kart)
        return;
    m_durum->suruyor = true;
    yoklamaYap(m_kart, m_durum, QPointer<KartYoklayici>(this), m_hataBildir);
}

QCoro::Task<> kapanmasiniBekle(QDialog *pencere)
{
    // The watcher lives in the coroutine frame until the wait ends. Listening to `destroyed` as
    // well covers a dialog deleted while open.
    const auto bekci = std::make_unique<PencereBekcisi>();
    QObject::connect(pencere, &QDialog::finished, bekci.get(), &PencereBekcisi::kapandi);
    QObject::connect(pencere, &QObject::destroyed, bekci.get(), &PencereBekcisi::kapandi);
    co_await qCoro(bekci.get(), &PencereBekcisi::kapandi);
}

QCoro::Task<> KartYoklayici::bitmesiniBekle()
{
    // The shared state is copied so the loop stays valid even if the prober is destroyed while
    // waiting. The loop re-checks the flag after each `bitti`.
    const std::shared_ptr<YoklamaDurumu> durum = m_durum;
    while (durum->suruyor)
        co_await qCoro(durum.get(), &YoklamaDurumu::bitti);
}

} // namespace mirvane
