// The service's switch, state, settings file and log. Port 5975 is the real
// one here, so the test holds a lock that other Mirvane tests on this machine
// take too.
#include "altyapi/ayarlar.h"
#include "ortak/ham_http.h"
#include "uyap/uyap_hizmeti.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

void ayarYaz(const QByteArray &metin)
{
    QDir().mkpath(mirvaneKlasoru());
    QFile f(QDir(mirvaneKlasoru()).filePath(u"uyap.json"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(metin);
}

} // namespace

TEST(UyapHizmeti, AyarDosyasiYalnizcaAcikTrueIleBaslatir)
{
    struct Durum {
        QByteArray metin;
        bool acik;
    };
    const Durum durumlar[] = {
        {R"({"acik": true})", true},
        {R"({"acik": false})", false},
        {R"({"acik": "true"})", false},
        {R"({"acik": 1})", false},
        {R"([true])", false},
        {R"({"acik": tru)", false},
        {"", false},
        {R"({"baska": true})", false},
    };
    for (const Durum &d : durumlar) {
        ayarYaz(d.metin);
        EXPECT_EQ(UyapHizmeti::acikIstendi(), d.acik) << d.metin.toStdString();
    }
    QFile::remove(QDir(mirvaneKlasoru()).filePath(u"uyap.json"_s));
    EXPECT_FALSE(UyapHizmeti::acikIstendi());
    UyapHizmeti::_kaydet(true);
    EXPECT_TRUE(UyapHizmeti::acikIstendi());
    UyapHizmeti::_kaydet(false);
    EXPECT_FALSE(UyapHizmeti::acikIstendi());
}

TEST(UyapHizmeti, GunlukEnYeni300Satiri)
{
    for (int i = 0; i < 305; ++i)
        UyapHizmeti::gunlukYaz(u"satır %1"_s.arg(i));
    const QStringList g = UyapHizmeti::gunluk();
    ASSERT_EQ(g.size(), 300);
    EXPECT_TRUE(g.first().endsWith(u" satır 5"_s));
    EXPECT_TRUE(g.last().endsWith(u" satır 304"_s));
    EXPECT_EQ(g.last().indexOf(u' '), 8); // HH:MM:SS and a blank
}

TEST(UyapHizmeti, DoluPortDurumuVeYenidenDeneme)
{
    QLockFile kilit(u"/tmp/mirvane-5975.kilit"_s);
    kilit.setStaleLockTime(0);
    ASSERT_TRUE(kilit.tryLock(120000));
    {
        QTcpServer tutan;
        ASSERT_TRUE(tutan.listen(QHostAddress::LocalHost, UyapHizmeti::port));
        UyapHizmeti::_kaydet(true);
        EXPECT_EQ(UyapHizmeti::baslat(), UyapHizmeti::portDoluMetni);
        EXPECT_EQ(UyapHizmeti::durum(), u"port 5975 dolu"_s);
        // A clash leaves the wish unchanged; trying again says it again.
        EXPECT_TRUE(UyapHizmeti::acikIstendi());
        EXPECT_EQ(UyapHizmeti::baslat(), UyapHizmeti::portDoluMetni);
    }
    EXPECT_EQ(UyapHizmeti::baslat(), std::nullopt);
    EXPECT_EQ(UyapHizmeti::durum(), u"açık"_s);
    EXPECT_EQ(UyapHizmeti::baslat(), std::nullopt); // already running: nothing changes
    EXPECT_TRUE(UyapHizmeti::gunluk().last().endsWith(
        u"UYAP yerel imza hizmeti açık: http://localhost:5975"_s));
    const test::HamYanit y = test::arkada([] {
        return test::hamIstek(
            u"127.0.0.1"_s, UyapHizmeti::port,
            "GET / HTTP/1.1\r\nHost: localhost:5975\r\nConnection: close\r\n\r\n");
    });
    EXPECT_EQ(y.durum, 200);
    UyapHizmeti::durdur();
    EXPECT_EQ(UyapHizmeti::durum(), u"kapalı"_s);
    EXPECT_FALSE(UyapHizmeti::acikIstendi());
    EXPECT_TRUE(UyapHizmeti::gunluk().last().endsWith(u"UYAP yerel imza hizmeti kapatıldı."_s));
}

// The ministry's e-signature server: a host of its own by default, always
// over HTTPS, and a setting that tests point at a local stand-in.
TEST(UyapHizmeti, BakanlikSunucusuHttpsVeAyar)
{
    qunsetenv("MIRVANE_ADALET_IMZA_SUNUCUSU");
    EXPECT_EQ(sunucuAdresi(Ayar::adaletImzaSunucusu), u"https://eimza.adalet.gov.tr"_s);
    qputenv("MIRVANE_ADALET_IMZA_SUNUCUSU", "http://127.0.0.1:9/");
    EXPECT_EQ(sunucuAdresi(Ayar::adaletImzaSunucusu), u"http://127.0.0.1:9"_s);
    qunsetenv("MIRVANE_ADALET_IMZA_SUNUCUSU");
}
