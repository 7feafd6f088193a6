// The bridge's card summary over real HTTP with the virtual cards over pcscd:
// what it tells the editor, how long a reading counts, and that a card held
// by a signing window is never touched.
#include "kart_test_yardim.h"
#include "ortak/ham_http.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"
#include "yerel/yerel_sunucu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

// Drives the bridge's GET /v1/kart through a YerelSunucu on a free port while SanalKart processes
// present virtual cards to pcscd. It checks each reader entry's fields, the 30-second reuse of a
// reading and the busy answer given while a signing window is open. The fixture routes the
// bridge's clock to the file-level `simdi` and its open-window count to `acikPencere`, so tests
// move time and open windows by assigning these globals; neither is reset between tests. Whether a
// card was touched is judged by counting the commands it received.
QDateTime simdi = QDateTime::currentDateTimeUtc();
int acikPencere = 0;

class KopruKart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test stops here with the reported problem unless the returned text is empty.
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
        WebKoprusu::saat = [] { return simdi; };
        // Only the open-window hook is set; the signing and log hooks stay empty.
        WebKoprusu::kancalariKur({{}, [] { return acikPencere; }, {}});
        sunucu.baslat();
    }
    // Clears the hooks so later tests do not see this fixture's window count.
    void TearDown() override { WebKoprusu::kancalariKur({}); }

    // The reader list of GET /v1/kart.
    nlohmann::json kartlar()
    {
        // The port is captured by value in the lambda handed to arkada, so the lambda needs
        // nothing from the fixture.
        const quint16 p = sunucu.port();
        const HamYanit y = arkada([=] {
            return hamIstek(u"127.0.0.1"_s, p,
                            "GET /v1/kart HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: "
                            "https://mirvane.com.tr\r\nConnection: close\r\n\r\n",
                            20s);
        });
        EXPECT_EQ(y.durum, 200);
        // With exceptions off, a malformed body gives a discarded value instead of throwing.
        const auto j = nlohmann::json::parse(y.govde.toStdString(), nullptr, false);
        EXPECT_EQ(j.value("uygulama", ""), "Mirvane");
        return j.value("okuyucular", nlohmann::json::array());
    }

    // Finds a reader entry by name; with no match it returns a null json, which compares unequal
    // to any expected object.
    static nlohmann::json okuyucu(const nlohmann::json &liste, const QString &ad)
    {
        for (const auto &o : liste) {
            if (o.value("okuyucu", "") == ad.toStdString())
                return o;
        }
        return {};
    }

    YerelSunucu sunucu{0};
};

} // namespace

TEST_F(KopruKart, OzetOnbellekVeMesgul)
{
    SanalKart kart(u"akis252"_s);
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    // Name of the neighbouring vpcd reader slot, which holds no card yet in this test.
    const QString ikinci = okuyucuAdi(vpcdPortu + 1);

    nlohmann::json liste = kartlar();
    nlohmann::json o = okuyucu(liste, kart.okuyucu());
    EXPECT_EQ(o.value("kartVar", false), true);
    EXPECT_FALSE(o.value("kart", "").empty());
    EXPECT_FALSE(o.value("destek", "").empty());
    EXPECT_EQ(o.value("saglayici", ""), "Sanal Kart Sınama SM");
    EXPECT_EQ(o.value("anahtar", ""), "RSA 2048");
    EXPECT_EQ(o.value("gecerli", false), true);
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(o.value("bitis", "")), Qt::ISODateWithMs)
            .isValid())
        << o.dump();
    EXPECT_TRUE(QString::fromStdString(o.value("bitis", "")).endsWith(u".000Z"_s));
    EXPECT_FALSE(o.contains("okunamadi")) << o.dump();
    // An empty reader reports only its name and kartVar false, with no other keys.
    EXPECT_EQ(okuyucu(liste, ikinci),
              (nlohmann::json{{"okuyucu", ikinci.toStdString()}, {"kartVar", false}}));
    // APDUs the card has answered so far; later counts show whether the bridge read it again.
    const qsizetype okuma = kart.komutlar().size();
    EXPECT_GT(okuma, 0);

    // Within 30 seconds the card is not read again; at 30 it is.
    simdi = simdi.addSecs(29);
    // At 29 s the cached entry comes back equal and the command count has not moved.
    EXPECT_EQ(okuyucu(kartlar(), kart.okuyucu()), o);
    EXPECT_EQ(kart.komutlar().size(), okuma);
    // Adding 1000 ms brings the age to exactly 30 s, the point at which the card must be read
    // afresh.
    simdi = simdi.addMSecs(1000);
    EXPECT_EQ(okuyucu(kartlar(), kart.okuyucu()), o);
    const qsizetype ikinciOkuma = kart.komutlar().size();
    EXPECT_GT(ikinciOkuma, okuma);

    // With a signing window open: a stale reading is still given, and an
    // unread card only says it is busy; neither card is touched.
    acikPencere = 1;
    // 300 s more makes the first reading stale; the second card appears on the other slot only
    // now, so it has never been read.
    simdi = simdi.addSecs(300);
    SanalKart yeni(u"akis252"_s, {}, vpcdPortu + 1);
    ASSERT_TRUE(yeni.hazir()) << yeni.hata().toStdString();
    liste = kartlar();
    // Reset right after the call so the open window does not leak into later requests or tests.
    acikPencere = 0;
    EXPECT_EQ(okuyucu(liste, kart.okuyucu()), o);
    EXPECT_EQ(
        okuyucu(liste, ikinci),
        (nlohmann::json{{"okuyucu", ikinci.toStdString()}, {"kartVar", true}, {"mesgul", true}}));
    EXPECT_EQ(kart.komutlar().size(), ikinciOkuma);
    EXPECT_TRUE(yeni.komutlar().isEmpty());
}

TEST_F(KopruKart, OkunamayanKart)
{
    // --cikar 3 makes the virtual card drop out at its third command, so the bridge's reading
    // fails part way.
    SanalKart kart(u"akis252"_s, {u"--cikar"_s, u"3"_s});
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    const nlohmann::json o = okuyucu(kartlar(), kart.okuyucu());
    EXPECT_EQ(o.value("kartVar", false), true);
    EXPECT_FALSE(o.value("okunamadi", "").empty()) << o.dump();
    // A failed reading carries okunamadi but no sahip field.
    EXPECT_FALSE(o.contains("sahip"));
}
