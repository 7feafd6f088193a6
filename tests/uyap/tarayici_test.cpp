// A real browser as the service's client: Debian's headless Chromium opens a
// page served over HTTPS as a judicial portal (and as two other sites) and
// calls the running service with fetch, as the portals do. The page reports
// what it could read.
#include "adalet_yardim.h"
#include "ortak/test_veri.h"
#include "tarayici_yardim.h"

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

class TarayiciTesti : public AdaletSunucuTesti {
protected:
    void SetUp() override
    {
        // Skipped only when the browser cannot start at all.
        const std::string neden = tarayici.hazirla();
        if (!neden.empty())
            GTEST_SKIP() << neden;
        ASSERT_NO_FATAL_FAILURE(tarayici.portalAc(veri(u"udf/basit.udf"_s)));
        baslat(std::make_shared<PcscErisimi>());
    }

    Json sayfa(const QString &site, const QString &servis, bool genel)
    {
        return tarayici.sayfa(site, u"/?svc="_s + servis, genel);
    }
    static Json zarf(const Json &cagri) { return TarayiciOrtami::zarf(cagri); }

    TarayiciOrtami tarayici;
};

} // namespace

TEST_F(TarayiciTesti, PortalSertifikalariListelerUdfDogrulatir)
{
    const QString p = QString::number(sunucu->port());
    struct Durum {
        const char *ad;
        QString servis;
        bool genel;
    };
    const Durum durumlar[] = {
        {"loopback portal, IPv4", u"http://127.0.0.1:"_s + p, false},
        {"public portal with permission, IPv4", u"http://127.0.0.1:"_s + p, true},
        {"public portal with permission, IPv6", u"http://[::1]:"_s + p, true},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        const Json sonuc = sayfa(u"avukat.uyap.gov.tr"_s, d.servis, d.genel);
        ASSERT_TRUE(sonuc.is_object());
        EXPECT_EQ(sonuc["origin"], "https://avukat.uyap.gov.tr");
        const Json liste = zarf(sonuc["get"]);
        EXPECT_EQ(sonuc["get"]["status"], 200) << sonuc.dump();
        EXPECT_EQ(liste["metadata"]["STATUS"], "SUCCESS") << sonuc.dump();
        EXPECT_TRUE(liste["data"].is_array());
        const Json dogrulama = zarf(sonuc["post"]);
        EXPECT_EQ(dogrulama["metadata"]["MESSAGE"], "İşlem başarıyla gerçekleştirildi!")
            << sonuc.dump();
        EXPECT_EQ(dogrulama["data"]["imzaGecerliMi"], false);
        EXPECT_EQ(dogrulama["data"]["signatureList"], Json::array());
    }
}

TEST_F(TarayiciTesti, BaskaSitelerHicbirSeyOkuyamaz)
{
    const QString servis = u"http://127.0.0.1:%1"_s.arg(sunucu->port());
    for (const QString &site : {u"evil.example"_s, u"uyap.gov.tr.evil.example"_s}) {
        SCOPED_TRACE(site.toStdString());
        const Json sonuc = sayfa(site, servis, true);
        ASSERT_TRUE(sonuc.is_object());
        EXPECT_EQ(sonuc["get"]["ok"], false) << sonuc.dump();
        EXPECT_EQ(sonuc["post"]["ok"], false) << sonuc.dump();
        EXPECT_FALSE(sonuc["get"].contains("body"));
        // What the browser got was the service's refusal.
        const HamYanit y = gonder("GET", "/api/v1/signature/getCertificates",
                                  {"Origin: https://" + site.toLatin1()});
        EXPECT_EQ(y.durum, 403);
    }
    // Nothing of theirs reached a handler: the log holds only the start.
    EXPECT_EQ(gunluk.size(), 1) << gunluk.join(u'\n').toStdString();
}
