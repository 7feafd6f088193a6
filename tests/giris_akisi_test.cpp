// The e-signature login as a user does it, through the real widgets: the
// program started with "--ekran=giris", the login-choice window, the card
// signing window with the virtual card over pcscd, and a local stand-in for
// the provider; then once more from the top bar, whose message is shown.
#include "ekran/giris_secim_penceresi.h"
#include "ekran/kart_imza_io.h"
#include "giris/sahte_sunucu.h"
#include "ileti_cubugu.h"
#include "imza/der.h"
#include "kart/sanal_kart_sureci.h"
#include "main.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"
#include "uygulama.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

// By class name: the windows are made inside the application library, whose
// copy of the screen classes is not this program's.
template <typename T> T *acikPencere()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits(T::staticMetaObject.className()) && w->isVisible())
            return static_cast<T *>(w);
    }
    return nullptr;
}

template <typename T> T *bekle(int ms = 20000)
{
    T *p = nullptr;
    (void)QTest::qWaitFor([&] { return (p = acikPencere<T>()) != nullptr; }, ms);
    return p;
}

// Picks UETS, types the code and goes on.
void saglayiciVeKod(GirisSecimPenceresi *secim, const QString &kod)
{
    auto *uets = secim->findChild<QRadioButton *>(u"saglayici_uets"_s);
    QTest::mouseClick(uets, Qt::LeftButton, {}, QPoint(8, uets->height() / 2));
    QTest::keyClicks(secim->findChild<QLineEdit *>(u"kod"_s), kod);
    QTest::mouseClick(secim->findChild<QPushButton *>(u"devam"_s), Qt::LeftButton);
}

// Waits for the PIN stage, confirms an untested card when asked, types the
// PIN and signs; the window's final text.
QString pinVeImza(KartImzaPenceresi *kp)
{
    if (!QTest::qWaitFor(
            [&] {
                return kp->durum().asama == KartAsamasi::pin ||
                       kp->durum().asama == KartAsamasi::hata;
            },
            30000) ||
        kp->durum().asama != KartAsamasi::pin)
        return u"PIN aşamasına gelinmedi: "_s + kp->durum().ileti;
    if (auto *onay = kp->findChild<QCheckBox *>(u"sinanmadiOnay"_s); onay && onay->isVisible())
        onay->click();
    QLineEdit *pin = kp->findChild<QWidget *>(u"pinFormu"_s)->findChild<QLineEdit *>();
    QTest::keyClicks(pin, u"123456"_s);
    auto *imzala = kp->findChild<QPushButton *>(u"imzala"_s);
    EXPECT_EQ(imzala->text(), u"Onayla ve imzala"_s);
    EXPECT_TRUE(imzala->isEnabled());
    QTest::mouseClick(imzala, Qt::LeftButton);
    (void)QTest::qWaitFor(
        [&] {
            return kp->durum().asama == KartAsamasi::bitti ||
                   kp->durum().asama == KartAsamasi::hata;
        },
        30000);
    return kp->durum().ileti;
}

} // namespace

TEST(GirisAkisi, EkranGirisVeUstCubuk)
{
    const QString pcscd = pcscdDurumu();
    ASSERT_TRUE(pcscd.isEmpty()) << pcscd.toStdString();
    SanalKart kart(u"akis252"_s);
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();

    const QByteArray k = "UETS giriş verisi";
    SahteSunucu saglayici([&](const SahteIstek &i) {
        SahteYanit y;
        y.govde = i.yontem == "GET" ? R"({"statusCode": 0, "hash": ")" + sha256(k).toBase64() +
                                          R"(", "signatureType": "S", "transactionUUID": "u-42"})"
                                    : QByteArray(R"({"statusCode": 0, "statusMessage": "tamam"})");
        return y;
    });
    qputenv("MIRVANE_UETS_SUNUCUSU", saglayici.adres().toUtf8());

    ASSERT_TRUE(mirvane::main({u"--ekran=giris"_s}));
    GirisSecimPenceresi *secim = bekle<GirisSecimPenceresi>();
    ASSERT_NE(secim, nullptr);
    EXPECT_EQ(secim->windowTitle(), u"e-İmza ile giriş"_s);
    saglayiciVeKod(secim, u"KOD-1"_s);

    KartImzaPenceresi *kp = bekle<KartImzaPenceresi>();
    ASSERT_NE(kp, nullptr);
    EXPECT_EQ(kp->windowTitle(), u"e-İmza ile giriş · e-Tebligat (UETS)"_s);
    const QString son = pinVeImza(kp);
    EXPECT_EQ(son, u"Giriş imzanız kabul edildi. Tarayıcıdaki e-Tebligat (UETS) sayfası birkaç "
                   "saniye içinde giriş yapar."_s);
    ASSERT_EQ(saglayici.istekler().size(), 2);
    const auto gonderim = nlohmann::json::parse(saglayici.istekler()[1].govde.toStdString());
    EXPECT_EQ(gonderim.value("transactionUUID", ""), "u-42");
    QString hata;
    EXPECT_TRUE(cmsDogrula(
        QByteArray::fromBase64(QByteArray::fromStdString(gonderim.value("signature", ""))), k,
        &hata))
        << hata.toStdString();
    QTest::mouseClick(kp->findChild<QPushButton *>(u"tamam"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return acikPencere<KartImzaPenceresi>() == nullptr; }));

    // From the start screen the message is not shown; from the top bar it is.
    QWidget *ana = anaPencere();
    auto *ileti = ana->findChild<IletiCubugu *>();
    EXPECT_FALSE(ileti->isVisible() && ileti->metin().contains(u"Giriş imzanız"_s));
    auto *giris = ana->findChild<QToolButton *>(u"eimzaGiris"_s);
    ASSERT_NE(giris, nullptr);
    EXPECT_EQ(giris->text(), u"e-İmza ile giriş (e-Devlet, e-Tebligat, PTT KEP)"_s);
    QTest::mouseClick(giris, Qt::LeftButton);
    secim = bekle<GirisSecimPenceresi>();
    ASSERT_NE(secim, nullptr);
    saglayiciVeKod(secim, u"KOD-2"_s);
    kp = bekle<KartImzaPenceresi>();
    ASSERT_NE(kp, nullptr);
    EXPECT_TRUE(pinVeImza(kp).startsWith(u"Giriş imzanız kabul edildi."_s));
    QTest::mouseClick(kp->findChild<QPushButton *>(u"tamam"_s), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ileti->metin().startsWith(u"Giriş imzanız"_s); }));
    EXPECT_EQ(saglayici.istekler().size(), 4);

    // Cancelling the choice opens no card window.
    QTest::mouseClick(giris, Qt::LeftButton);
    secim = bekle<GirisSecimPenceresi>();
    ASSERT_NE(secim, nullptr);
    QTest::mouseClick(secim->findChild<QPushButton *>(u"vazgec"_s), Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_EQ(acikPencere<KartImzaPenceresi>(), nullptr);

    qunsetenv("MIRVANE_UETS_SUNUCUSU");
}
