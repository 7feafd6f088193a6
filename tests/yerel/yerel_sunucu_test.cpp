// The bridge over real HTTP on loopback: who may call it, what it answers,
// and one signing request at a time. The card signing window is a hook here.
#include "ortak/ham_http.h"
#include "ortak/test_veri.h"
#include "yerel/yerel_sunucu.h"

#include <QCoro/QCoroSignal>
#include <QTcpServer>
#include <QTimer>

#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

// Starts a fresh YerelSunucu on a free loopback port for each test and speaks raw HTTP/1.1 to it,
// checking Origin filtering, CORS preflight, error bodies, the size limit, file-name cleaning and
// the one-signing-at-a-time rule. The signing, open-window and log hooks installed in SetUp all
// reach the current test's Kancalar through the global `kancalar` pointer, so each hook call is
// recorded there. Setting `bekle` holds a signing call until Kapi::ac releases it, which lets
// tests watch the busy state while a request is pending. The KopruBaslangici tests at the end use
// WebKoprusu's own start-up and shared state instead of the fixture.
const QByteArray site = "https://mirvane.com.tr";

// Holds a signing request in the "window" until the test lets it go.
struct Kapi {
    // A single-shot timer used only as a signal source: the hook awaits its timeout, and ac()
    // fires it on the next event-loop pass.
    QTimer zaman;
    Kapi() { zaman.setSingleShot(true); }
    void ac() { zaman.start(0); }
};

struct ImzaCagrisi {
    qsizetype bayt;
    QString ad;
};

// What the hooks saw and do; one per test.
struct Kancalar {
    Kapi kapi;
    // When true the signing hook waits on kapi before answering.
    bool bekle = false;
    // What the signing hook returns; the tests below expect nullopt to come back as vazgecildi.
    std::optional<YerelSonuc> sonuc;
    // One entry per signing hook call, with the decoded UDF size and the name the bridge passed
    // on.
    QList<ImzaCagrisi> cagrilar;
    QStringList gunluk;
    int acikPencere = 0;
};
// Set in SetUp and cleared in TearDown; the hooks dereference it unchecked, so they must only run
// during a test.
Kancalar *kancalar = nullptr;

QCoro::Task<std::optional<YerelSonuc>> imzalaKancasi(QByteArray udf, QString ad)
{
    // Read once, before any suspension, so the coroutine keeps the same record after the await.
    Kancalar *k = kancalar;
    k->cagrilar.append({udf.size(), ad});
    if (k->bekle)
        co_await qCoro(&k->kapi.zaman, &QTimer::timeout);
    co_return k->sonuc;
}

// Origin defaults to the allowed site and is left out when koken is nullopt. Every POST gets
// Content-Type and Content-Length, even with an empty body (length 0). The Host header names port
// 5980 whatever port the server really uses.
QByteArray istek(const QByteArray &yontem, const QByteArray &yol,
                 const std::optional<QByteArray> &koken = site, const QByteArray &govde = {},
                 const QByteArray &ekBasliklar = {})
{
    QByteArray b =
        yontem + " " + yol + " HTTP/1.1\r\nHost: 127.0.0.1:5980\r\nConnection: close\r\n";
    if (koken)
        b += "Origin: " + *koken + "\r\n";
    if (!govde.isEmpty() || yontem == "POST")
        b += "Content-Type: application/json\r\nContent-Length: " +
             QByteArray::number(govde.size()) + "\r\n";
    // Extra header lines must already end in CRLF; the bare CRLF after them ends the head.
    return b + ekBasliklar + "\r\n" + govde;
}

// The UDF bytes go as Base64 under udf, and ad is added only when a name is given.
QByteArray imzaGovdesi(const QByteArray &udf, const std::optional<QString> &ad = std::nullopt)
{
    nlohmann::json j{{"udf", udf.toBase64().toStdString()}};
    if (ad)
        j["ad"] = ad->toStdString();
    return QByteArray::fromStdString(j.dump());
}

// Writes a large request whole before reading (the shared client flushes a
// piece per read wait, which takes half a minute for 35 MB).
HamYanit buyukIstek(quint16 port, const QByteArray &veri)
{
    // baglandi stays false if the connection is not made within 2 s, and the empty response is
    // returned.
    HamYanit y;
    QTcpSocket soket;
    soket.connectToHost(QHostAddress(u"127.0.0.1"_s), port);
    if (!soket.waitForConnected(2000))
        return y;
    y.baglandi = true;
    soket.write(veri);
    // Keeps writing until the socket's buffer is empty or a 10 s wait passes without progress.
    while (soket.bytesToWrite() > 0 && soket.waitForBytesWritten(10000)) {
    }
    // Collects until no data arrives for 20 s or the server closes the connection, which
    // Connection: close asks for.
    while (soket.waitForReadyRead(20000))
        y.ham += soket.readAll();
    yanitiAyir(y);
    return y;
}

// Gives a discarded value rather than throwing when the body is not JSON.
nlohmann::json json(const HamYanit &y)
{
    return nlohmann::json::parse(y.govde.toStdString(), nullptr, false);
}

class Kopru : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unset so the default site applies; the site test sets it only for a server it makes
        // itself.
        qunsetenv("MIRVANE_URETICI_SITESI");
        kancalar = &k;
        WebKoprusu::kancalariKur({imzalaKancasi, [] { return kancalar->acikPencere; },
                                  [](const QString &s) { kancalar->gunluk.append(s); }});
        // Port 0 lets the system choose a free port, read back through port().
        sunucu = std::make_unique<YerelSunucu>(0);
        sunucu->baslat();
    }
    void TearDown() override
    {
        // The server goes first, so no hook can run after the hooks and kancalar are cleared.
        sunucu.reset();
        WebKoprusu::kancalariKur({});
        kancalar = nullptr;
    }

    HamYanit gonder(const QByteArray &veri, std::chrono::milliseconds sure = 10s)
    {
        const quint16 p = sunucu->port();
        return arkada([=] { return hamIstek(u"127.0.0.1"_s, p, veri, sure); });
    }
    // Starts the request on its own thread and returns at once, so the test can act while the
    // server still holds it.
    std::future<HamYanit> arkadaGonder(const QByteArray &veri)
    {
        const quint16 p = sunucu->port();
        return std::async(std::launch::async,
                          [=] { return hamIstek(u"127.0.0.1"_s, p, veri, 10s); });
    }
    // Returns the error message, or the first 200 bytes of the body marked with "(durum: …)" when
    // the answer is not an error, so a failed EXPECT shows what came back.
    QString ileti(const QByteArray &govde)
    {
        const HamYanit y = gonder(istek("POST", "/v1/imzala", site, govde));
        EXPECT_EQ(y.durum, 200);
        const auto j = json(y);
        return j.is_object() && j.value("durum", "") == "hata"
                   ? QString::fromStdString(j.value("ileti", ""))
                   : u"(durum: "_s + QString::fromUtf8(y.govde.left(200)) + u")"_s;
    }

    Kancalar k;
    std::unique_ptr<YerelSunucu> sunucu;
};

} // namespace

TEST_F(Kopru, YalnizUreticiSitesininSayfalari)
{
    const std::pair<std::optional<QByteArray>, bool> durumlar[] = {
        {site, true},
        {"https://www.mirvane.com.tr", true},
        {std::nullopt, false},
        {"http://mirvane.com.tr", false},
        {"https://mirvane.com.tr:443", false},
        {"https://mirvane.com.tr/", false},
        {"https://editor.mirvane.com.tr", false},
        {"https://www.www.mirvane.com.tr", false},
        {"https://Mirvane.com.tr", false},
        {"https://mirvane.com.tr.evil.example", false},
        {"https://evilmirvane.com.tr", false},
        {"null", false},
    };
    for (const auto &[koken, izinli] : durumlar) {
        const HamYanit y = gonder(istek("GET", "/v1/durum", koken));
        SCOPED_TRACE(koken.value_or("(yok)").toStdString());
        if (!izinli) {
            EXPECT_EQ(y.durum, 403);
            EXPECT_TRUE(y.govde.isEmpty());
            EXPECT_FALSE(y.baslik("access-control-allow-origin"));
            continue;
        }
        EXPECT_EQ(y.durum, 200);
        EXPECT_EQ(y.baslik("access-control-allow-origin"), koken);
        EXPECT_EQ(y.baslik("vary"), "Origin");
        EXPECT_EQ(y.baslik("content-type"), "application/json");
        EXPECT_EQ(y.govde, R"({"uygulama":"Mirvane","surum":"1","mesgul":false})");
    }

    // A refused signing request is answered from its head: the 20 MB it
    // announces are never waited for.
    const HamYanit y = gonder("POST /v1/imzala HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: "
                              "https://evil.example\r\nContent-Length: 20000000\r\n\r\n{",
                              3s);
    // With only 3 s allowed, a server that waited for the announced body would give no 403 here;
    // the signing hook was never called.
    EXPECT_EQ(y.durum, 403);
    EXPECT_TRUE(k.cagrilar.isEmpty());

    // The site is a setting.
    qputenv("MIRVANE_URETICI_SITESI", "https://ornek.test/");
    // A server made after the variable is set allows that site, even though the setting ends in a
    // slash and the Origin does not, and refuses the default site.
    YerelSunucu baska(0);
    baska.baslat();
    const quint16 p = baska.port();
    EXPECT_EQ(arkada([=] {
                  return hamIstek(u"127.0.0.1"_s, p,
                                  istek("GET", "/v1/durum", "https://ornek.test"));
              }).durum,
              200);
    EXPECT_EQ(arkada([=] { return hamIstek(u"127.0.0.1"_s, p, istek("GET", "/v1/durum")); }).durum,
              403);
    // Unset again so later tests in the process see the default.
    qunsetenv("MIRVANE_URETICI_SITESI");
}

TEST_F(Kopru, OnUcusVeBilinmeyenIstek)
{
    // A preflight for POST that also asks for private-network access.
    HamYanit y = gonder(istek("OPTIONS", "/v1/imzala", site, {},
                              "Access-Control-Request-Method: POST\r\nAccess-Control-Request-"
                              "Headers: content-type\r\nAccess-Control-Request-Private-Network: "
                              "true\r\n"));
    EXPECT_EQ(y.durum, 204);
    EXPECT_TRUE(y.govde.isEmpty());
    EXPECT_EQ(y.baslik("access-control-allow-origin"), site);
    EXPECT_EQ(y.baslik("access-control-allow-methods"), "GET, POST");
    EXPECT_EQ(y.baslik("access-control-allow-headers"), "content-type");
    EXPECT_EQ(y.baslik("access-control-max-age"), "600");
    EXPECT_EQ(y.baslik("access-control-allow-private-network"), "true");

    // A plain preflight on an unknown path still gets 204, without the private-network header.
    y = gonder(istek("OPTIONS", "/herhangi"));
    EXPECT_EQ(y.durum, 204);
    EXPECT_FALSE(y.baslik("access-control-allow-private-network"));

    // Wrong method, wrong path, a trailing slash and an unsupported method each give the same 404
    // JSON, still with the CORS header so the page can read it.
    for (const auto &[yontem, yol] : {std::pair<QByteArray, QByteArray>{"GET", "/v1/imzala"},
                                      {"POST", "/v1/durum"},
                                      {"GET", "/v1/durum/"},
                                      {"DELETE", "/v1/kart"}}) {
        y = gonder(istek(yontem, yol));
        EXPECT_EQ(y.durum, 404) << yontem.toStdString() << ' ' << yol.toStdString();
        EXPECT_EQ(y.govde, R"({"durum":"hata","ileti":"bilinmeyen istek"})");
        EXPECT_EQ(y.baslik("access-control-allow-origin"), site);
    }
}

TEST_F(Kopru, BozukBelgeler)
{
    // A PDF head and a cut-off zip signature are both rejected as not UDF, and so is a body with
    // no udf field.
    const QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\n1 0 obj\n";
    EXPECT_EQ(ileti(imzaGovdesi(pdf)), u"Gönderilen belge UDF değil."_s);
    EXPECT_EQ(ileti(imzaGovdesi("PK\x03")), u"Gönderilen belge UDF değil."_s);
    EXPECT_EQ(ileti(R"({"ad": "a.udf"})"), u"Gönderilen belge UDF değil."_s);
    // '!' is outside the Base64 alphabet and 12 is not a string, so both fail decoding.
    EXPECT_EQ(ileti(R"({"udf": "UEsD!BA=="})"), u"Gönderilen belge Base64 biçiminde değil."_s);
    EXPECT_EQ(ileti(R"({"udf": 12})"), u"Gönderilen belge Base64 biçiminde değil."_s);
    // An array, invalid UTF-8 inside a string, a cut-off object and an empty body each fail as not
    // a JSON object.
    for (const QByteArray &govde :
         {QByteArray("[1]"), QByteArray("{\"udf\": \"\xC3\x28\"}"), QByteArray("{"), QByteArray()})
        EXPECT_EQ(ileti(govde), u"İstek gövdesi bir JSON nesnesi değil."_s) << govde.toStdString();
    // No malformed body reached the signing hook, and none left the server busy.
    EXPECT_TRUE(k.cagrilar.isEmpty());
    EXPECT_FALSE(sunucu->mesgul());
}

TEST_F(Kopru, BoyutSiniri)
{
    // Exactly enBuyukUdf bytes starting with the zip signature, so it passes the UDF check at the
    // largest accepted size.
    QByteArray udf(YerelSunucu::enBuyukUdf, 'u');
    udf.replace(0, 4, "PK\x03\x04");
    k.sonuc = std::nullopt;
    const quint16 p = sunucu->port();
    const QByteArray veri = istek("POST", "/v1/imzala", site, imzaGovdesi(udf));
    // Base64 makes the body about four thirds of the UDF size, so it goes through buyukIstek.
    HamYanit y = arkada([=] { return buyukIstek(p, veri); });
    EXPECT_EQ(json(y).value("durum", ""), "vazgecildi") << y.govde.left(200).toStdString();
    ASSERT_EQ(k.cagrilar.size(), 1);
    EXPECT_EQ(k.cagrilar[0].bayt, YerelSunucu::enBuyukUdf);

    // One byte over the limit is refused with the size message before any hook call, so the count
    // stays 1.
    udf.append('u');
    const QByteArray fazla = istek("POST", "/v1/imzala", site, imzaGovdesi(udf));
    y = arkada([=] { return buyukIstek(p, fazla); });
    EXPECT_EQ(y.govde, R"({"durum":"hata","ileti":"Belge çok büyük (en çok 25 MB)."})");
    EXPECT_EQ(k.cagrilar.size(), 1);
}

TEST_F(Kopru, DosyaAdiTemizlenir)
{
    // Path separators, the colon, the other reserved characters and control characters each become
    // '_', Turkish letters stay, a missing name becomes belge.udf, and a long name is cut to 120
    // characters with its son.udf ending kept: 200 a's become 113.
    const std::pair<std::optional<QString>, QString> durumlar[] = {
        {u"../../x:y.udf"_s, u".._.._x_y.udf"_s},
        {u"a\\b*c?d\"e<f>g|h.udf"_s, u"a_b_c_d_e_f_g_h.udf"_s},
        {u"sat\u0001ır\n\t.udf"_s, u"sat_ır__.udf"_s},
        {u"dilekçe.udf"_s, u"dilekçe.udf"_s},
        {std::nullopt, u"belge.udf"_s},
        {u"a"_s.repeated(200) + u"son.udf"_s, u"a"_s.repeated(113) + u"son.udf"_s},
    };
    const QByteArray udf = "PK\x03\x04 belge";
    for (const auto &[ad, beklenen] : durumlar) {
        // The hook answers with the cleaned name, so the response's ad can be checked against it.
        k.sonuc = YerelSonuc{"PK imzali", beklenen, u"Ayşe Yılmaz"_s};
        const HamYanit y = gonder(istek("POST", "/v1/imzala", site, imzaGovdesi(udf, ad)));
        ASSERT_FALSE(k.cagrilar.isEmpty());
        EXPECT_EQ(k.cagrilar.last().ad, beklenen);
        EXPECT_EQ(k.cagrilar.last().bayt, udf.size());
        EXPECT_EQ(y.govde, R"({"durum":"tamam","ad":")" + beklenen.toUtf8() +
                               R"(","udf":"UEsgaW16YWxp","imzalayan":"Ayşe Yılmaz"})");
    }
    // The limit counts UTF-16 units: sixty emoji plus x make 121 of them, and the result stays
    // below 120.
    EXPECT_EQ(YerelSunucu::adTemizle(u"😀"_s.repeated(60) + u"x"_s).size(), 119);
    // One log line per signing request, naming the editor site, the cleaned name and the byte
    // count.
    ASSERT_EQ(k.gunluk.size(), 6);
    EXPECT_EQ(k.gunluk[0], u"mirvane.com.tr editöründen imza isteği: .._.._x_y.udf (10 bayt)"_s);
}

TEST_F(Kopru, BirSeferdeBirImza)
{
    // Hold the first request in the window and let it end with no result.
    k.bekle = true;
    k.sonuc = std::nullopt;
    const QByteArray udf = "PK\x03\x04 belge";
    std::future<HamYanit> ilk = arkadaGonder(istek("POST", "/v1/imzala", site, imzaGovdesi(udf)));
    // Busy is checked only once the hook has been entered.
    ASSERT_TRUE(dongude([&] { return k.cagrilar.size() == 1; }));
    EXPECT_TRUE(sunucu->mesgul());

    // A second request while the first is held is refused at once, without reaching the hook, and
    // still carries the CORS header.
    HamYanit y = gonder(istek("POST", "/v1/imzala", site, imzaGovdesi(udf)));
    EXPECT_EQ(y.govde,
              R"({"durum":"hata","ileti":"Mirvane'da süren bir imza var; önce onu bitirin."})");
    EXPECT_EQ(y.baslik("access-control-allow-origin"), site);
    y = gonder(istek("GET", "/v1/durum"));
    EXPECT_EQ(y.govde, R"({"uygulama":"Mirvane","surum":"1","mesgul":true})");
    EXPECT_EQ(k.cagrilar.size(), 1);

    // The user closes the window without signing.
    k.kapi.ac();
    ASSERT_TRUE(dongude([&] { return ilk.wait_for(0ms) == std::future_status::ready; }, 10s));
    y = ilk.get();
    EXPECT_EQ(y.govde,
              R"({"durum":"vazgecildi","ileti":"İmza Mirvane uygulamasında iptal edildi."})");
    EXPECT_FALSE(sunucu->mesgul());

    // A browser that goes away while the window is open: busy clears once it closes.
    std::future<HamYanit> giden = std::async(std::launch::async, [p = sunucu->port(), udf] {
        return hamIstek(u"127.0.0.1"_s, p, istek("POST", "/v1/imzala", site, imzaGovdesi(udf)),
                        300ms);
    });
    ASSERT_TRUE(dongude([&] { return k.cagrilar.size() == 2; }));
    ASSERT_TRUE(dongude([&] { return giden.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_TRUE(sunucu->mesgul());
    k.kapi.ac();
    EXPECT_TRUE(dongude([&] { return !sunucu->mesgul(); }));
}

TEST(KopruBaslangici, DoluPortDurumdaGorunur)
{
    // Whoever holds 5980 (this test, or anything else), the bridge reports it.
    QTcpServer tutucu;
    // The listen result is not checked: if something else already holds the port, the bridge still
    // finds it taken.
    tutucu.listen(QHostAddress(u"127.0.0.1"_s), YerelSunucu::varsayilanPort);
    QStringList durumlar;
    QObject baglam;
    // Records each status the bridge announces, to check that the taken port is announced exactly
    // once.
    QObject::connect(WebKoprusu::bildirici(), &WebKoprusu::durumDegisti, &baglam,
                     [&](const QString &d) { durumlar.append(d); });
    EXPECT_EQ(WebKoprusu::durum(), u"kapalı"_s);
    QCoro::waitFor(WebKoprusu::baslat());
    EXPECT_EQ(WebKoprusu::durum(), u"port 5980 dolu"_s);
    EXPECT_EQ(durumlar, QStringList{u"port 5980 dolu"_s});
    // No server is kept when the port could not be taken.
    EXPECT_EQ(WebKoprusu::sunucu(), nullptr);
}

TEST(KopruBaslangici, AcilirVeBirKezBaslar)
{
    // Gets a free port from the system, then releases it for the bridge.
    QTcpServer bos;
    ASSERT_TRUE(bos.listen(QHostAddress(u"127.0.0.1"_s)));
    const quint16 port = bos.serverPort();
    bos.close();
    QCoro::waitFor(WebKoprusu::baslat(port));
    EXPECT_EQ(WebKoprusu::durum(), u"açık"_s);
    YerelSunucu *ilk = WebKoprusu::sunucu();
    ASSERT_NE(ilk, nullptr);
    // A second start on the same port keeps the first server object.
    QCoro::waitFor(WebKoprusu::baslat(port));
    EXPECT_EQ(WebKoprusu::sunucu(), ilk);
    const HamYanit y =
        arkada([=] { return hamIstek(u"127.0.0.1"_s, port, istek("GET", "/v1/durum")); });
    EXPECT_EQ(y.durum, 200);
}
