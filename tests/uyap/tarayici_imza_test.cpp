// A portal signs a document end to end: Mirvane starts as users start it, with
// the service switched on earlier; the portal's page in headless Chromium
// lists the card and sends the document; the PIN is typed into Mirvane's own
// PIN window and the virtual card signs over pcscd. OpenSSL and the service's
// own check judge the result.
#include "ekran/pin_penceresi.h"
#include "imza/imza.h"
#include "imza/udf_kabi.h"
#include "kart/sanal_kart_sureci.h"
#include "main.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"
#include "tarayici_yardim.h"
#include "uyap/uyap_hizmeti.h"
#include "uygulama.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

// What the test saw of the PIN window, which it fills in as the user does.
struct PinPenceresiGozu {
    int acilan = 0;
    QString baslik;
    QString kurum;
    bool imzalanabilirdi = false;

    void bak()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *p = qobject_cast<PinPenceresi *>(w);
            if (!p || !p->isVisible() || p->property("goruldu").toBool())
                continue;
            p->setProperty("goruldu", true);
            ++acilan;
            baslik = p->windowTitle();
            if (auto *satir = p->findChild<QLabel *>(u"satir:Kurum"_s))
                kurum = satir->text();
            QTest::keyClicks(p->findChild<QLineEdit *>(u"pinAlani"_s), u"123456"_s);
            auto *imzala = p->findChild<QPushButton *>(u"imzala"_s);
            imzalanabilirdi = imzala->isVisible() && imzala->isEnabled();
            QTest::mouseClick(imzala, Qt::LeftButton);
        }
    }
};

} // namespace

TEST(TarayiciImza, PortalUdfImzalatirPinMirvaneninPenceresinde)
{
    TarayiciOrtami tarayici;
    const std::string neden = tarayici.hazirla();
    if (!neden.empty())
        GTEST_SKIP() << neden;
    const QString pcscd = pcscdDurumu();
    ASSERT_TRUE(pcscd.isEmpty()) << pcscd.toStdString();
    // The service's own port; the other tests of that port take the same lock.
    QLockFile kilit(u"/tmp/mirvane-5975.kilit"_s);
    kilit.setStaleLockTime(0);
    ASSERT_TRUE(kilit.tryLock(120000));

    SanalKart kart(u"akis252"_s, {u"--tckn"_s, u"11111111110"_s, u"--sahip"_s, u"Portal İmzacı"_s});
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    const QByteArray udf = veri(u"udf/basit.udf"_s);
    ASSERT_NO_FATAL_FAILURE(tarayici.portalAc(udf));

    // The ministry's server is out of reach here: the computer's clock is used.
    qputenv("MIRVANE_ADALET_IMZA_SUNUCUSU", "http://127.0.0.1:9");
    UyapHizmeti::_kaydet(true);
    ASSERT_TRUE(mirvane::main({}));
    ASSERT_TRUE(QTest::qWaitFor([] { return UyapHizmeti::durum() == u"açık"_s; }, 10000))
        << UyapHizmeti::durum().toStdString();

    // A public site with the loopback permission, as a user's portal is.
    PinPenceresiGozu pin;
    const Json sonuc = tarayici.sayfa(
        u"avukat.uyap.gov.tr"_s, u"/imza"_s, true, [&] { pin.bak(); }, 120s);
    ASSERT_TRUE(sonuc.is_object());
    EXPECT_EQ(pin.acilan, 1);
    EXPECT_EQ(pin.baslik, u"UYAP UDF belge imzası"_s);
    EXPECT_EQ(pin.kurum, u"avukat.uyap.gov.tr"_s);
    EXPECT_TRUE(pin.imzalanabilirdi);

    const Json imza = TarayiciOrtami::zarf(sonuc["sign"]);
    ASSERT_EQ(imza["metadata"]["STATUS"], "SUCCESS") << sonuc.dump();
    const QByteArray imzali =
        QByteArray::fromBase64(QByteArray::fromStdString(imza["data"]["signedData"]));
    const QByteArray icerik = udfKabi(Imza::udfAc(udf)).icerik.value_or(QByteArray());
    const std::optional<QByteArray> imzaDosyasi = udfKabi(Imza::udfAc(imzali)).imza;
    ASSERT_TRUE(imzaDosyasi.has_value());
    QString opensslNeden;
    EXPECT_EQ(opensslCmsKomutu(*imzaDosyasi, icerik, &opensslNeden), icerik)
        << opensslNeden.toStdString();

    // The page had the signed document verified by the service.
    const Json dogrulama = TarayiciOrtami::zarf(sonuc["post"]);
    EXPECT_EQ(dogrulama["metadata"]["STATUS"], "SUCCESS") << sonuc.dump();
    EXPECT_EQ(dogrulama["data"]["imzaGecerliMi"], true);
    ASSERT_EQ(dogrulama["data"]["signatureList"].size(), 1u);
    EXPECT_EQ(dogrulama["data"]["signatureList"][0]["imzalayan"], "Portal İmzacı");
    EXPECT_EQ(dogrulama["data"]["signatureList"][0]["tcKimlikNumarasi"], "11*******10");

    // One PIN reached the card, once.
    int dogrulamalar = 0;
    for (const QString &k : kart.komutlar())
        dogrulamalar += k.startsWith(u"0020"_s) && k.size() > 8;
    EXPECT_EQ(dogrulamalar, 1);
    EXPECT_TRUE(UyapHizmeti::gunluk().filter(u"✓ UYAP UDF imzası verildi"_s).size() == 1)
        << UyapHizmeti::gunluk().join(u'\n').toStdString();

    UyapHizmeti::durdur();
    if (QWidget *ana = anaPencere())
        ana->close();
}
