/*
 * Builds a modal dialog that shows what a web request wants signed, with which certificate and
 * card, and returns the e-signature PIN encoded for that card. The constructor lays the form out
 * inside a fixed-width scroll area. It adds a confirmation checkbox only when the card type is not
 * `sinandi` or when the stored PIN record calls for a low-tries warning. Every input change goes
 * to `yenile`, which enables the sign button only while `tamam` (through `pinGonderilebilir`)
 * holds. A `KartYoklayici` runs while the window is shown. `gonder` stops it, encodes the PIN,
 * waits on `bitmesiniBekle`, then accepts or rejects, and `sor` drives the whole lifetime and
 * takes the PIN out through `pinAl`.
 */
#include "pin_penceresi.h"

#include "pin_formu.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr int pencereGenisligi = 540;

} // namespace

PinPenceresi::PinPenceresi(AdaletIstek istek, KartHazir hazir, QWidget *ust)
    : QDialog(ust), m_istek(std::move(istek)), m_hazir(std::move(hazir))
{
    setObjectName(u"pinPenceresi"_s);
    setWindowTitle(m_istek.baslik);
    setModal(true);
    // The PIN record is read once, here; the low-tries checkbox below and every later `tamam`
    // check use this snapshot, not a fresh read.
    m_durum.pinKaydi = PinKaydi::oku();

    auto *icerik = new QWidget;
    auto *dikey = new QVBoxLayout(icerik);
    dikey->setSpacing(10);
    auto *baslik = new QLabel(m_istek.baslik, icerik);
    baslik->setObjectName(u"baslik"_s);
    baslik->setWordWrap(true);
    QFont bf = baslik->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.2);
    bf.setWeight(QFont::DemiBold);
    baslik->setFont(bf);
    dikey->addWidget(baslik);

    auto *izgara = new QGridLayout;
    izgara->setHorizontalSpacing(12);
    izgara->setColumnStretch(1, 1);
    for (const auto &[etiket, deger] : std::as_const(m_istek.satirlar))
        bilgiSatiriEkle(izgara, etiket, deger);
    bilgiSatiriEkle(izgara, u"İmzalayan"_s, m_hazir.sertifika.ad);
    bilgiSatiriEkle(izgara, u"Kart"_s,
                    m_hazir.profil.ad + u" · "_s + destekEtiketi(m_hazir.profil.destek));
    dikey->addLayout(izgara);

    // The consent checkbox exists only for card types not marked `sinandi`; for tested cards
    // `sinanmadiOnay` simply stays false.
    if (m_hazir.profil.destek != Destek::sinandi) {
        QCheckBox *kutu = onayKutusu(u"sinanmadiOnay"_s,
                                     u"Bu kart türü bu uygulamada gerçek kartla SINANMADI; biçim "
                                     u"yanlışsa doğru PIN de yanlış sayılabilir. Anladım, devam."_s,
                                     dikey);
        // Each toggle stores the consent and re-evaluates the sign button at once, so unticking
        // disables it again.
        connect(kutu, &QCheckBox::toggled, this, [this](bool b) {
            m_durum.sinanmadiOnay = b;
            yenile();
        });
    }
    if (azHakUyarisi(m_durum.pinKaydi)) {
        QCheckBox *kutu =
            onayKutusu(u"azHakOnay"_s,
                       u"Kart son denemede yalnız "_s + QString::number(m_durum.pinKaydi->kalan) +
                           u" PIN hakkı kaldığını bildirmişti. PIN'imi yeniledim. "
                           u"(Yenilemediyseniz VAZGEÇİN.)"_s,
                       dikey);
        connect(kutu, &QCheckBox::toggled, this, [this](bool b) {
            m_durum.azHakOnay = b;
            yenile();
        });
    }
    auto *pinEtiketi = new QLabel(u"e-İmza PIN"_s, icerik);
    m_pinAlani = pinAlaniYap(icerik);
    pinEtiketi->setBuddy(m_pinAlani);
    // `tamam` looks only at the PIN's length, so each keystroke can switch the button on or off;
    // for example, deleting a digit below the accepted length disables it.
    connect(m_pinAlani, &QLineEdit::textChanged, this, &PinPenceresi::yenile);
    // Enter goes through the same `gonder` as the button, which re-checks `tamam` and the sending
    // flag itself.
    connect(m_pinAlani, &QLineEdit::returnPressed, this, [this] { gonder(); });
    dikey->addWidget(pinEtiketi);
    dikey->addWidget(m_pinAlani);
    dikey->addWidget(kucukNot(u"PIN yalnız bu pencereden karta gider. UYAP sayfasındaki PIN "
                              u"kutusuna yazılan değer KULLANILMAZ ve saklanmaz. Yanlış PIN'de bu "
                              u"oturumda ikinci deneme yapılmaz."_s));
    dikey->addStretch(1);

    auto *kaydirma = m_kaydirma = new QScrollArea(this);
    kaydirma->setWidget(icerik);
    kaydirma->setWidgetResizable(true);
    kaydirma->setFrameShape(QFrame::NoFrame);
    kaydirma->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kaydirma->setFixedWidth(pencereGenisligi);

    auto *dugmeler = new QDialogButtonBox(this);
    QPushButton *vazgec = dugmeler->addButton(u"Vazgeç"_s, QDialogButtonBox::RejectRole);
    vazgec->setObjectName(u"vazgec"_s);
    // With auto-default off on both buttons, Enter in the PIN field reaches only `returnPressed`
    // and does not also press a default button.
    vazgec->setAutoDefault(false);
    m_imzala = new QPushButton(u"İmzala"_s, this);
    m_imzala->setObjectName(u"imzala"_s);
    m_imzala->setProperty("tur", u"dolu"_s);
    m_imzala->setAutoDefault(false);
    dugmeler->addButton(m_imzala, QDialogButtonBox::AcceptRole);
    connect(vazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_imzala, &QPushButton::clicked, this, [this] { gonder(); });

    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->addWidget(kaydirma, 1);
    yerlesim->addWidget(dugmeler);
    // Tall enough for the whole form unless the screen is small; it scrolls then.
    // (Measured as narrow as with a scroll bar, so that one never needs to appear.)
    const int genislik = pencereGenisligi - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // For example, with a scroll bar extent of 16 the content is measured at 524 px wide; a 400 px
    // tall form gets a minimum of 404, while a 700 px form is capped at 560 and scrolls.
    kaydirma->setMinimumHeight(std::min(icerikYuksekligi(icerik, genislik) + 4, 560));
    adjustSize();

    m_yoklayici = new KartYoklayici(m_hazir.kart, {}, this); // failures are not shown
    m_pinAlani->setFocus();
    yenile();
}

PinPenceresi::~PinPenceresi()
{
    // Stops card probing before the window goes, and empties the field so the typed PIN does not
    // stay in the widget's text.
    m_yoklayici->durdur();
    m_pinAlani->setText(QString());
}

void PinPenceresi::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    // The scroll bars again, now that the window has its size: at the first
    // layout the view was small and a scroll bar stayed.
    m_kaydirma->setWidgetResizable(true);
    // Probing restarts on every show unless a send is already under way, since `gonder` has
    // stopped the prober by then.
    if (!m_gonderiliyor)
        m_yoklayici->baslat();
    m_pinAlani->setFocus();
}

bool PinPenceresi::tamam() const
{
    return pinGonderilebilir(m_pinAlani->text().size(), m_hazir.profil.destek,
                             m_durum.sinanmadiOnay, m_durum.pinKaydi, m_durum.azHakOnay);
}

void PinPenceresi::yenile()
{
    // Disabled while sending, even if the PIN is still acceptable, so the button cannot start a
    // second send.
    m_imzala->setEnabled(!m_gonderiliyor && tamam());
}

QCoro::Task<> PinPenceresi::gonder()
{
    if (m_gonderiliyor || !tamam())
        co_return; // Enter with a short PIN does nothing
    // The flag is set before any await, so a second Enter or click during the wait returns at the
    // guard above.
    m_gonderiliyor = true;
    m_yoklayici->durdur();
    std::optional<PinBaytlari> pin;
    try {
        // Encodes the digits in the layout of this card; if encoding throws, `pin` stays empty and
        // the window ends with `reject` below.
        pin = mirvane::pinAl(m_pinAlani, m_hazir.kart->duzen());
    } catch (const Hata &) {
        // Digits only reach the field, which every PIN format carries.
    }
    // Runs now so the button turns disabled while the prober is awaited.
    yenile();
    QPointer<PinPenceresi> ben(this);
    // The window may be closed or destroyed during this wait, for example by Vazgeç, hence the
    // `QPointer` and the visibility check after it.
    co_await m_yoklayici->bitmesiniBekle();
    if (!ben || !isVisible())
        co_return;
    // Stored for `sor`, which takes it through `pinAl` once the dialog result is known.
    m_pin = std::move(pin);
    if (m_pin)
        accept();
    else
        reject();
}

std::optional<PinBaytlari> PinPenceresi::pinAl()
{
    // Moving out and then resetting lets the PIN be taken only once; a second call returns empty.
    std::optional<PinBaytlari> pin = std::move(m_pin);
    m_pin.reset();
    return pin;
}

QCoro::Task<std::optional<PinBaytlari>> PinPenceresi::sor(QWidget *ust, AdaletIstek istek,
                                                          KartHazir hazir)
{
    // Held by `QPointer` because the parent may destroy the window while the coroutine is
    // suspended.
    QPointer<PinPenceresi> pencere(new PinPenceresi(std::move(istek), std::move(hazir), ust));
    // `open` returns at once; the coroutine then waits for the close instead of running a nested
    // event loop as `exec` would.
    pencere->open();
    co_await kapanmasiniBekle(pencere.data());
    if (!pencere)
        co_return std::nullopt;
    std::optional<PinBaytlari> pin;
    // Only an accepted dialog yields a PIN; rejection, including an encoding failure in `gonder`,
    // gives `nullopt`.
    if (pencere->result() == QDialog::Accepted)
        pin = pencere->pinAl();
    // Deleted later rather than at once, as the close that resumed this coroutine may still be on
    // the window's call stack.
    pencere->deleteLater();
    co_return pin;
}

} // namespace mirvane
