// The card signing window's widgets: the body of each stage, the PIN form,
// the log panel and the buttons. Everything is drawn from the state.
#include "kart_imza_io.h"
#include "pin_formu.h"
#include "simge.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// This width is shared by the scroll area, the log box and the content-height measure, so the body
// and the log line up.
constexpr int govdeGenisligi = 560;
constexpr int gunlukYuksekligi = 220;

// Windows open in the process: +1 when one is made, -1 when it goes.
int acikPencereler = 0;

// Word-wrapped, mouse-selectable label, so users can copy error texts.
QLabel *sarilanEtiket(const QString &ad, QWidget *ust)
{
    auto *e = new QLabel(ust);
    e->setObjectName(ad);
    e->setWordWrap(true);
    e->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return e;
}

// An absent expiry date shows as "?" rather than an empty field.
QString sertifikaSatiri(const Sertifika &s)
{
    const QString bitis = s.bitis ? s.bitis->toLocalTime().toString(u"yyyy-MM-dd"_s) : u"?"_s;
    return s.anahtarTanimi() + u" · bitiş "_s + bitis;
}

} // namespace

int acikKartPenceresi()
{
    return acikPencereler;
}

KartImzaPenceresi::KartImzaPenceresi(std::shared_ptr<KartGorevi> gorev, QWidget *ust,
                                     PinDurumu *pinDurumu)
    : QDialog(ust), m_gorev(std::move(gorev)),
      m_pinDurumu(pinDurumu ? pinDurumu : &PinDurumu::calisma())
{
    // Read through `acikKartPenceresi()`. The destructor undoes it, so the count stays right
    // however the window ends.
    ++acikPencereler;
    setObjectName(u"kartImzaPenceresi"_s);
    setWindowTitle(m_gorev->baslik());
    setModal(true);

    // The flow may report a log line after the window is gone. The guarded pointer turns such a
    // call into a no-op instead of a call on a deleted object.
    QPointer<KartImzaPenceresi> ben(this);
    m_akis = std::make_shared<ImzaAkisi>(
        [ben](const QString &satir) {
            if (ben)
                ben->gunlukEkle(satir);
        },
        ImzaAkisi::Saat{}, m_pinDurumu);

    // The stages' bodies: waiting (with a busy bar), a text, and the PIN form.
    m_sayfalar = new QStackedWidget;
    m_bekleme = new QWidget;
    auto *bekleme = new QVBoxLayout(m_bekleme);
    auto *mesgul = new QProgressBar(m_bekleme);
    // A 0..0 range makes the bar an endless busy indicator rather than a percentage.
    mesgul->setRange(0, 0);
    mesgul->setTextVisible(false);
    mesgul->setMaximumHeight(6);
    m_beklemeMetni = sarilanEtiket(u"beklemeMetni"_s, m_bekleme);
    bekleme->addWidget(mesgul);
    bekleme->addWidget(m_beklemeMetni);
    bekleme->addStretch(1);

    m_metinSayfasi = new QWidget;
    auto *metin = new QHBoxLayout(m_metinSayfasi);
    m_tamamSimgesi = new QLabel(m_metinSayfasi);
    m_tamamSimgesi->setObjectName(u"tamamSimgesi"_s);
    m_tamamSimgesi->setPixmap(simge(u"verified"_s, QColor(0x2E, 0x7D, 0x32)).pixmap(32, 32));
    m_tamamSimgesi->setAlignment(Qt::AlignTop);
    m_metin = sarilanEtiket(u"metin"_s, m_metinSayfasi);
    metin->addWidget(m_tamamSimgesi, 0, Qt::AlignTop);
    metin->addWidget(m_metin, 1, Qt::AlignTop);

    // The waiting page is added first and the text page second. The PIN page is added later, by
    // `pinFormuKur`, only once a card is ready.
    m_sayfalar->addWidget(m_bekleme);
    m_sayfalar->addWidget(m_metinSayfasi);
    auto *kaydirma = m_kaydirma = new QScrollArea(this);
    kaydirma->setObjectName(u"govde"_s);
    kaydirma->setWidget(m_sayfalar);
    kaydirma->setWidgetResizable(true);
    kaydirma->setFrameShape(QFrame::NoFrame);
    kaydirma->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kaydirma->setFixedWidth(govdeGenisligi);
    kaydirma->setMinimumHeight(120);

    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->addWidget(kaydirma, 1);
    altKismiKur(yerlesim);
    // Draws the initial `araniyor` stage, so the window never shows unset widgets.
    ciz();
}

// Stops the card probe, empties the PIN field and closes the card, so neither the PIN text nor an
// open card session outlives the window.
KartImzaPenceresi::~KartImzaPenceresi()
{
    --acikPencereler;
    if (m_yoklayici)
        m_yoklayici->durdur();
    if (m_pinAlani)
        m_pinAlani->setText(QString());
    kartiKapat();
}

void KartImzaPenceresi::altKismiKur(QVBoxLayout *yerlesim)
{
    m_ayrintilar = new QToolButton(this);
    m_ayrintilar->setObjectName(u"ayrintilar"_s);
    m_ayrintilar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_ayrintilar->setAutoRaise(true);
    m_ayrintilar->setCursor(Qt::PointingHandCursor);
    // Toggling only flips the state; `ciz` then shows or hides the log box and copy button and
    // resizes the window.
    connect(m_ayrintilar, &QToolButton::clicked, this, [this] {
        m_durum.ayrintiAcik = !m_durum.ayrintiAcik;
        ciz();
    });

    m_gunlukKutusu = new QPlainTextEdit(this);
    m_gunlukKutusu->setObjectName(u"gunluk"_s);
    m_gunlukKutusu->setReadOnly(true);
    m_gunlukKutusu->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont es(u"LiberationMono"_s);
    es.setStyleHint(QFont::Monospace);
    es.setPointSize(11);
    m_gunlukKutusu->setFont(es);
    m_gunlukKutusu->setMaximumHeight(gunlukYuksekligi);
    m_gunlukKutusu->setFixedWidth(govdeGenisligi);

    m_kopyala = new QPushButton(u"Günlüğü kopyala"_s, this);
    m_kopyala->setObjectName(u"gunluguKopyala"_s);
    connect(m_kopyala, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_durum.gunluk.join(u'\n')); });
    m_tamam = new QPushButton(u"Tamam"_s, this);
    m_tamam->setObjectName(u"tamam"_s);
    connect(m_tamam, &QPushButton::clicked, this, &QDialog::accept);
    m_vazgec = new QPushButton(u"Vazgeç"_s, this);
    m_vazgec->setObjectName(u"vazgec"_s);
    connect(m_vazgec, &QPushButton::clicked, this, &KartImzaPenceresi::reject);
    m_yenidenDene = new QPushButton(u"Yeniden dene"_s, this);
    m_yenidenDene->setObjectName(u"yenidenDene"_s);
    // `baslat` runs again from the reader search. Its task is not awaited here.
    connect(m_yenidenDene, &QPushButton::clicked, this, [this] { baslat(); });
    m_imzala = new QPushButton(m_gorev->imzaDugmesi(), this);
    m_imzala->setObjectName(u"imzala"_s);
    m_imzala->setProperty("tur", u"dolu"_s);
    connect(m_imzala, &QPushButton::clicked, this, [this] { imzala(); });
    // With auto-default off, Enter does not press whichever button has focus. In the PIN field,
    // Enter reaches `imzala` through `returnPressed` instead.
    for (QPushButton *d : {m_kopyala, m_tamam, m_vazgec, m_yenidenDene, m_imzala})
        d->setAutoDefault(false);

    auto *dugmeler = new QHBoxLayout;
    dugmeler->addWidget(m_kopyala);
    dugmeler->addStretch(1);
    for (QPushButton *d : {m_tamam, m_vazgec, m_yenidenDene, m_imzala})
        dugmeler->addWidget(d);
    yerlesim->addWidget(m_ayrintilar, 0, Qt::AlignLeft);
    yerlesim->addWidget(m_gunlukKutusu);
    yerlesim->addLayout(dugmeler);
}

// Precondition: `m_durum.hazir` is set, since it is dereferenced at once. A previous PIN page is
// deleted first, which also removes it from the stack. It is then rebuilt: the task's own rows,
// then signer, card and certificate. Confirmation boxes appear only when the card kind is untested
// or few tries are left.
QWidget *KartImzaPenceresi::pinFormuKur()
{
    const KartHazir &hazir = *m_durum.hazir;
    delete m_pinSayfasi;
    m_pinSayfasi = new QWidget;
    m_pinSayfasi->setObjectName(u"pinFormu"_s);
    auto *dikey = new QVBoxLayout(m_pinSayfasi);
    dikey->setSpacing(10);

    auto *izgara = new QGridLayout;
    izgara->setHorizontalSpacing(12);
    izgara->setColumnStretch(1, 1);
    for (const auto &[etiket, deger] : std::as_const(m_durum.satirlar))
        bilgiSatiriEkle(izgara, etiket, deger);
    bilgiSatiriEkle(izgara, u"İmzalayan"_s, hazir.sertifika.ad);
    bilgiSatiriEkle(izgara, u"Kart"_s,
                    hazir.profil.ad + u" · "_s + destekEtiketi(hazir.profil.destek));
    bilgiSatiriEkle(izgara, u"Sertifika"_s, sertifikaSatiri(hazir.sertifika));
    dikey->addLayout(izgara);

    const KartDuzeni &duzen = hazir.kart->duzen();
    // An untested card kind needs an explicit confirmation before the sign button can enable.
    if (hazir.profil.destek != Destek::sinandi) {
        QCheckBox *kutu = onayKutusu(
            u"sinanmadiOnay"_s,
            u"Bu kart türü bu uygulamada gerçek kartla SINANMADI. PIN biçimi ("_s +
                pinBicimiAdi(duzen.pinBicimi) + u", referans "_s +
                u"%1"_s.arg(duzen.pinRef, 2, 16, QChar(u'0')).toUpper() +
                u") karttan okunan bilgiye göre seçildi; biçim yanlışsa doğru PIN de yanlış "
                u"sayılabilir. Anladım, devam."_s,
            dikey);
        // Each confirmation box writes its flag into the state and redraws, so the sign button's
        // enabled state follows at once.
        connect(kutu, &QCheckBox::toggled, this, [this](bool b) {
            m_durum.sinanmadiOnay = b;
            ciz();
        });
    }
    // Shown only when the last recorded attempt left one try or none.
    if (azHakUyarisi(m_durum.pinKaydi)) {
        const PinKaydi::Kayit &k = *m_durum.pinKaydi;
        QCheckBox *kutu = onayKutusu(
            u"azHakOnay"_s,
            u"Kart son denemede yalnız "_s + QString::number(k.kalan) +
                u" PIN hakkı kaldığını bildirmişti ("_s +
                k.zaman.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) +
                u"). PIN'imi sağlayıcımın programıyla yeniledim. (Yenilemediyseniz VAZGEÇİN: "
                u"yanlış PIN kartı kilitler.)"_s,
            dikey);
        connect(kutu, &QCheckBox::toggled, this, [this](bool b) {
            m_durum.azHakOnay = b;
            ciz();
        });
    }

    auto *pinEtiketi = new QLabel(u"e-İmza PIN"_s);
    m_pinAlani = pinAlaniYap(m_pinSayfasi);
    pinEtiketi->setBuddy(m_pinAlani);
    // Every keystroke redraws so the sign button tracks the PIN length. `boyutlandir` skips the
    // resize when only the text changed.
    connect(m_pinAlani, &QLineEdit::textChanged, this, &KartImzaPenceresi::ciz);
    connect(m_pinAlani, &QLineEdit::returnPressed, this, [this] { imzala(); });
    dikey->addWidget(pinEtiketi);
    dikey->addWidget(m_pinAlani);
    dikey->addWidget(
        kucukNot(u"PIN yalnız karta gider; hiçbir yere kaydedilmez. Yanlış PIN'de kart kalan hakkı "
                 u"bildirir; bu oturumda ikinci deneme yapılmaz. PIN'inizi bilmiyorsanız tahmin "
                 u"etmeyin: sağlayıcınızın PIN yenileme programını kullanın."_s));
    dikey->addStretch(1);
    // Once added, the page is shown by `ciz` whenever the stage is `pin`.
    m_sayfalar->addWidget(m_pinSayfasi);
    return m_pinSayfasi;
}

// Appends only the new line instead of refilling the whole box, and refreshes the count on the
// details button.
void KartImzaPenceresi::gunluguYenile(const QString &yeniSatir)
{
    m_gunlukKutusu->appendPlainText(yeniSatir);
    m_ayrintilar->setText(u" Ayrıntılar ("_s + QString::number(m_durum.gunluk.size()) + u')');
}

// Sets the stage's text and chooses the page. It also sets which buttons show and are enabled. It
// is safe to call at any time, because everything comes from `m_durum`.
void KartImzaPenceresi::ciz()
{
    const KartAsamasi a = m_durum.asama;
    switch (a) {
    case KartAsamasi::araniyor:
        m_beklemeMetni->setText(u"Kart okuyucu aranıyor…"_s);
        break;
    case KartAsamasi::hazirlaniyor:
        m_beklemeMetni->setText(u"Kart okunuyor ("_s + m_durum.okuyucu + u")…"_s);
        break;
    case KartAsamasi::imzalaniyor:
        m_beklemeMetni->setText(u"İmzalanıyor… Kartı çıkarmayın."_s);
        break;
    case KartAsamasi::okuyucuYok:
        m_metin->setText(
            u"Kart okuyucu bulunamadı.\n\n• e-İmza çubuğunu/okuyucuyu bilgisayara takın.\n• "
            u"Okuyucunun sürücüsü kurulu olmalı (e-imza sağlayıcınızın kurulum sayfasındaki "
            u"\"kart okuyucu sürücüsü\").\n• Linux: pcscd hizmeti çalışmalı (sudo systemctl start "
            u"pcscd)."_s);
        break;
    case KartAsamasi::kartYok:
        m_metin->setText(u"Okuyucu bulundu ama içinde kart yok. e-İmza kartını takıp \"Yeniden "
                         u"dene\"ye basın."_s);
        break;
    case KartAsamasi::bitti:
        m_metin->setText(m_durum.ileti);
        break;
    case KartAsamasi::hata:
        m_metin->setText(u"İşlem tamamlanamadı: "_s + m_durum.ileti);
        break;
    case KartAsamasi::pin:
        // The PIN stage has no text. Its body is the page built by `pinFormuKur`.
        break;
    }
    const bool bekleniyor = a == KartAsamasi::araniyor || a == KartAsamasi::hazirlaniyor ||
                            a == KartAsamasi::imzalaniyor;
    if (bekleniyor)
        m_sayfalar->setCurrentWidget(m_bekleme);
    else if (a == KartAsamasi::pin && m_pinSayfasi)
        m_sayfalar->setCurrentWidget(m_pinSayfasi);
    else
        m_sayfalar->setCurrentWidget(m_metinSayfasi);
    m_tamamSimgesi->setVisible(a == KartAsamasi::bitti);

    m_ayrintilar->setArrowType(m_durum.ayrintiAcik ? Qt::DownArrow : Qt::RightArrow);
    m_ayrintilar->setText(u" Ayrıntılar ("_s + QString::number(m_durum.gunluk.size()) + u')');
    m_gunlukKutusu->setVisible(m_durum.ayrintiAcik);
    m_kopyala->setVisible(m_durum.ayrintiAcik);

    m_tamam->setVisible(a == KartAsamasi::bitti);
    m_vazgec->setVisible(a != KartAsamasi::bitti);
    // Cancelling is blocked while the card is signing.
    m_vazgec->setEnabled(a != KartAsamasi::imzalaniyor);
    m_yenidenDene->setVisible(yenidenDenenebilir());
    m_imzala->setVisible(a == KartAsamasi::pin);
    m_imzala->setEnabled(imzalanabilir());
    boyutlandir();
}

// The last shown (stage, details open) pair is kept. Its initial value, -1, matches no stage, so
// the first call always sizes the window.
void KartImzaPenceresi::boyutlandir()
{
    // Only when what is shown changed, not at every key typed.
    const std::pair<int, bool> gorunen{int(m_durum.asama), m_durum.ayrintiAcik};
    if (gorunen == m_boyutlanan)
        return;
    m_boyutlanan = gorunen;
    const int yukseklik = icerikYuksekligi(m_sayfalar->currentWidget(), govdeGenisligi);
    // Content taller than 480 pixels scrolls. For example, a 600-pixel PIN form gets a 480-pixel
    // body.
    m_kaydirma->setMinimumHeight(std::clamp(yukseklik, 120, 480));
    adjustSize();
}

void KartImzaPenceresi::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    // The search starts on the first show only. Later show events do not restart it.
    if (!m_basladi) {
        m_basladi = true;
        baslat();
    }
}

} // namespace mirvane
