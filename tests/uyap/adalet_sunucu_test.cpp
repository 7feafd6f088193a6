// The service's rules over real HTTP: who may call it, what it answers, the
// envelope, the verification endpoint and the reader event stream.
#include "adalet_yardim.h"
#include "ortak/test_veri.h"
#include "uyap/uyap_ic.h"

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

// Checks kokenUygun directly, with no server running. Each origin string is paired with its
// expected verdict, and the origin is streamed into the failure message so a failing row names
// itself.
TEST(AdaletKoken, YalnizcaYargiAlanlariHttpsIleKabulEdilir)
{
    struct Durum {
        const char *koken;
        bool uygun;
    };
    // Every accepted row uses https, a lowercase host name under one of the listed domains, and
    // has no port or path. Each refused row breaks one of those shapes, or is the empty string,
    // "null", or has a trailing newline.
    const Durum durumlar[] = {
        {"https://avukat.uyap.gov.tr", true},
        {"https://vatandas.uyap.gov.tr", true},
        {"https://a-b.c1.adalet.gov.tr", true},
        {"https://x.yargitay.gov.tr", true},
        {"https://x.danistay.gov.tr", true},
        {"https://avukat.uyap.gov.tr:8443", false},         // port
        {"https://Avukat.uyap.gov.tr", false},              // upper case
        {"https://uyap.gov.tr", false},                     // bare domain
        {"http://avukat.uyap.gov.tr", false},               // plain http
        {"https://avukat.uyap.gov.tr.evil.example", false}, // look-alike suffix
        {"https://eviluyap.gov.tr", false},
        {"https://avukat.uyap.gov.tr/", false}, // path
        {"https://avukat_x.uyap.gov.tr", false},
        {"https://avukat.uyap.gov.tr\n", false},
        {"null", false},
        {"", false},
    };
    for (const Durum &d : durumlar)
        EXPECT_EQ(kokenUygun(d.koken), d.uygun) << d.koken;
}

// The refusal must come from the request head alone. Five origins that fail the check, plus the
// preflight of a foreign origin, must all get 403 and leave nothing in the log.
TEST_F(AdaletSunucuTesti, UygunsuzKokenGovdeOkunmadan403Alir)
{
    baslat();
    for (const QByteArray &koken :
         {QByteArray("https://avukat.uyap.gov.tr:8443"), QByteArray("https://AVUKAT.UYAP.GOV.TR"),
          QByteArray("https://uyap.gov.tr"), QByteArray("http://avukat.uyap.gov.tr"),
          QByteArray("https://uyap.gov.tr.evil.example")}) {
        SCOPED_TRACE(koken.toStdString());
        // The body is announced but never sent: only an answer from the head
        // comes back in time.
        const QByteArray m = "POST /api/v1/docsignature/verifySignUdf HTTP/1.1\r\nHost: " + host() +
                             "\r\nOrigin: " + koken + "\r\nContent-Length: 1000\r\n\r\n";
        const quint16 p = sunucu->port();
        // The port is copied into p first, so the lambda captures only plain values, p and m.
        const HamYanit y = arkada([=] { return hamIstek("127.0.0.1", p, m, 3s); });
        EXPECT_EQ(y.durum, 403);
        EXPECT_EQ(y.govde, "Invalid CORS request");
        // A refused answer carries no Access-Control-Allow-Origin header. kapandi must be true:
        // with the 1000 announced bytes never read, the server ends the connection.
        EXPECT_FALSE(y.baslik("access-control-allow-origin"));
        EXPECT_TRUE(y.kapandi);
    }
    // The preflight of a refused origin too.
    const HamYanit on =
        gonder("OPTIONS", "/api/v1/signature/getCertificates",
               {"Origin: https://evil.example", "Access-Control-Request-Method: GET"});
    EXPECT_EQ(on.durum, 403);
    // gunluk gathers every message given to the log callback in baslat. A size of 1 means none of
    // the six refused requests logged anything.
    EXPECT_EQ(gunluk.size(), 1); // only the start
}

// A preflight from the portal origin gets 200 with an empty body, and its allow-methods and
// allow-headers match the requested POST and content-type. The three cases differ only in the
// private-network request header.
TEST_F(AdaletSunucuTesti, OnUcusVeCorsBasliklari)
{
    baslat();
    struct Durum {
        const char *ad;
        QList<QByteArray> ekler;
        // nullopt means the header must be absent. baslik returns an optional, so comparing it
        // with nullopt checks for absence.
        std::optional<QByteArray> ozelAg;
    };
    const Durum durumlar[] = {
        {"private network asked", {"Access-Control-Request-Private-Network: true"}, "true"},
        {"not asked", {}, std::nullopt},
        {"asked with another value",
         {"Access-Control-Request-Private-Network: false"},
         std::nullopt},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        QList<QByteArray> basliklar{"Origin: " + portalKokeni,
                                    "Access-Control-Request-Method: POST",
                                    "Access-Control-Request-Headers: content-type"};
        basliklar += d.ekler;
        const HamYanit y = gonder("OPTIONS", "/api/v1/docsignature/verifySignUdf", basliklar);
        EXPECT_EQ(y.durum, 200);
        EXPECT_TRUE(y.govde.isEmpty());
        EXPECT_EQ(y.baslik("access-control-allow-origin"), portalKokeni);
        EXPECT_EQ(y.baslik("access-control-allow-credentials"), "true");
        EXPECT_EQ(y.baslik("access-control-allow-methods"), "POST");
        EXPECT_EQ(y.baslik("access-control-allow-headers"), "content-type");
        // Vary names the three request headers the preflight answer depends on, so a cache keeps
        // separate answers per origin, method and header list.
        EXPECT_EQ(y.baslik("vary"),
                  "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
        // Only the literal value "true" earns Access-Control-Allow-Private-Network; "false" or no
        // header leaves it out.
        EXPECT_EQ(y.baslik("access-control-allow-private-network"), d.ozelAg);
    }
    // An allowed origin's answers carry the CORS headers; a request without
    // Origin (a local tool) gets none.
    const HamYanit kokenli = gonder("GET", "/", {"Origin: " + portalKokeni});
    EXPECT_EQ(kokenli.durum, 200);
    EXPECT_EQ(kokenli.baslik("access-control-allow-origin"), portalKokeni);
    // Without Origin the request is served in full and succeeds, yet no access-control-* header
    // and no Vary is sent.
    const HamYanit kokensiz = gonder("GET", "/api/v1/signature/getCertificates");
    EXPECT_EQ(hata(kokensiz), "(başarılı)");
    for (const auto &[ad, deger] : kokensiz.basliklar)
        EXPECT_FALSE(ad.startsWith("access-control-")) << ad.toStdString();
    EXPECT_FALSE(kokensiz.baslik("vary"));
}

// A web page that rebinds its own name to 127.0.0.1 is same-origin and sends
// no Origin: only the service's own names are served.
TEST_F(AdaletSunucuTesti, YabanciHostRoutingOncesi403Alir)
{
    baslat();
    const QByteArray p = QByteArray::number(sunucu->port());
    struct Durum {
        QByteArray host;
        int durum;
    };
    const Durum durumlar[] = {
        {"evil.example:" + p, 403},
        {"evil.example", 403},
        {"127.0.0.1", 403},
        {"127.0.0.1:1" + p, 403},
        {"localhost.evil.example:" + p, 403},
        {"127.0.0.1:" + p, 200},
        {"localhost:" + p, 200},
        {"LOCALHOST:" + p, 200},
        {"[::1]:" + p, 200},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.host.toStdString());
        const HamYanit y = gonder("GET", "/api/v1/signature/getCertificates", {"Host: " + d.host});
        EXPECT_EQ(y.durum, d.durum);
        if (d.durum == 403) {
            // A refused request must not get the JSON envelope, whose body would contain the key
            // "data".
            EXPECT_FALSE(y.govde.contains("data"));
        }
    }
    // No Host at all (HTTP/1.0).
    const quint16 port = sunucu->port();
    const HamYanit eski = arkada([port] {
        return hamIstek("127.0.0.1", port,
                        "GET /api/v1/signature/getCertificates HTTP/1.0\r\n\r\n");
    });
    EXPECT_EQ(eski.durum, 403);
    // okuma counts reads of the reader list. Four matches one read per accepted row, so none of
    // the six refused requests reached getCertificates.
    EXPECT_EQ(sahte->okuma, 4);
}

// Content-Length announces 49 MiB that are never sent. The 413 must come from the head alone and
// the connection must close, so the body limit lies below 49 MiB.
TEST_F(AdaletSunucuTesti, SinirUstuGovde413OkunmadanAlir)
{
    baslat();
    const QByteArray m = "POST /api/v1/docsignature/verifySignUdf HTTP/1.1\r\nHost: " + host() +
                         "\r\nOrigin: " + portalKokeni +
                         "\r\nContent-Length: " + QByteArray::number(49 * 1024 * 1024) + "\r\n\r\n";
    const quint16 p = sunucu->port();
    const HamYanit y = arkada([=] { return hamIstek("127.0.0.1", p, m, 3s); });
    EXPECT_EQ(y.durum, 413);
    EXPECT_TRUE(y.kapandi);
}

// Every failure here is still HTTP 200 with an application/json envelope whose STATUS is ERROR.
// The rows cover route misses and each stage of decoding a verifySignUdf body: JSON, object,
// UTF-8, Base64, then ZIP.
TEST_F(AdaletSunucuTesti, ZarfVeBilinmeyenYol)
{
    baslat();
    struct Durum {
        const char *ad;
        QByteArray yontem, yol, govde;
        std::string mesaj;
    };
    // The route-miss messages drop the leading slash and the query string but keep "Api" as sent,
    // so routing compares paths case-sensitively. Whitespace alone counts as {}, and so fails like
    // a missing content. "AAAA" is valid Base64 whose bytes are no ZIP. The certificate id comes
    // back upper-cased, "ab12" as "AB12".
    const Durum durumlar[] = {
        {"GET on a POST route",
         "GET",
         "/api/v1/signature/sign",
         {},
         "Runtime exception:{0}:No static resource api/v1/signature/sign."},
        {"unknown path", "POST", "/foo", "{}", "Runtime exception:{0}:No static resource foo."},
        {"query ignored, case kept",
         "GET",
         "/Api/v1/signature/getCertificates?x=1",
         {},
         "Runtime exception:{0}:No static resource Api/v1/signature/getCertificates."},
        {"blank body is an empty object", "POST", "/api/v1/docsignature/verifySignUdf", " \r\n\t ",
         "Runtime exception:UDF dosyası okunamadı."},
        {"broken JSON", "POST", "/api/v1/docsignature/verifySignUdf",
         "{\"content\":", "İşlem tamamlanamadı: İstek gövdesi geçerli JSON değil."},
        {"not an object", "POST", "/api/v1/docsignature/verifySignUdf", "[1,2]",
         "İşlem tamamlanamadı: İstek gövdesi bir JSON nesnesi değil."},
        {"broken UTF-8", "POST", "/api/v1/docsignature/verifySignUdf", "{\"content\":\"\xff\"}",
         "İşlem tamamlanamadı: İstek gövdesi UTF-8 değil."},
        {"not Base64", "POST", "/api/v1/docsignature/verifySignUdf", "{\"content\":\"%%%\"}",
         "İşlem tamamlanamadı: \"content\" geçerli Base64 değil."},
        {"not a ZIP", "POST", "/api/v1/docsignature/verifySignUdf", "{\"content\":\"AAAA\"}",
         "Runtime exception:UDF dosyası okunamadı."},
        {"no certificate id", "POST", "/api/v1/docsignature/signUdf", "{}",
         "Certificate ID boş olamaz"},
        {"unknown certificate id", "POST", "/api/v1/signature/sign", "{\"certificateId\":\"ab12\"}",
         "Runtime exception:Certificate not found with ID: AB12"},
        // Bodies over 64 KiB are parsed on a worker; the answers are the same.
        {"large body", "POST", "/api/v1/docsignature/signUdf",
         "{\"content\":\"" + QByteArray(100'000, 'A') + "\"}", "Certificate ID boş olamaz"},
        {"large broken body", "POST", "/api/v1/docsignature/signUdf",
         "{\"content\":\"" + QByteArray(100'000, 'A'),
         "İşlem tamamlanamadı: İstek gövdesi geçerli JSON değil."},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        // Each request carries the portal origin, so it passes the origin check and reaches
        // routing.
        const HamYanit y = gonder(d.yontem, d.yol, {"Origin: " + portalKokeni}, d.govde);
        EXPECT_EQ(y.durum, 200);
        EXPECT_EQ(y.baslik("content-type"), "application/json");
        EXPECT_EQ(hata(y), d.mesaj);
        const Json j = json(y);
        ASSERT_TRUE(j.is_object());
        // Keys in this order, data null on error.
        EXPECT_EQ(j.dump(), Json({{"data", nullptr},
                                  {"metadata", {{"STATUS", "ERROR"}, {"MESSAGE", d.mesaj}}}})
                                .dump());
    }
    // The missing-certificate error is also passed to the log callback, prefixed "Hata: ".
    EXPECT_TRUE(gunluk.contains(u"Hata: Certificate ID boş olamaz"_s));
    // The route for "/" has no envelope.
    const HamYanit kok = gonder("POST", "/", {}, "{}");
    EXPECT_EQ(kok.durum, 200);
    // "/" answers POST with 200 and an empty body, the same as it answers GET with an Origin.
    EXPECT_TRUE(kok.govde.isEmpty());
}

// An unsigned UDF from the test data verifies successfully, with imzaGecerliMi false, an empty
// signatureList and the submitted Base64 echoed back. A ZIP without content.xml then fails with a
// message of its own, distinct from the one for data that is not a ZIP.
TEST_F(AdaletSunucuTesti, ImzasizUdfDogrulanir)
{
    baslat();
    const QByteArray udf = veri(u"udf/basit.udf"_s);
    Json govde = Json::object();
    govde["content"] = udf.toBase64().toStdString();
    const HamYanit y = gonder("POST", "/api/v1/docsignature/verifySignUdf",
                              {"Origin: " + portalKokeni, "Content-Type: application/json"},
                              QByteArray::fromStdString(govde.dump()));
    ASSERT_EQ(hata(y), "(başarılı)");
    const Json j = json(y);
    EXPECT_EQ(j["metadata"]["MESSAGE"], "İşlem başarıyla gerçekleştirildi!");
    // Byte for byte what the JSON library writes, though the Base64 is
    // copied in whole.
    const Json beklenen = {
        {"data",
         {{"content", govde["content"]},
          {"imzaGecerliMi", false},
          {"signatureList", Json::array()}}},
        {"metadata", {{"STATUS", "SUCCESS"}, {"MESSAGE", "İşlem başarıyla gerçekleştirildi!"}}}};
    // The raw body is compared as text against the library's dump of the expected object, so key
    // order, escaping and number format must match, not just the parsed values.
    EXPECT_EQ(y.govde.toStdString(), beklenen.dump());
    govde["content"] = veri(u"udf/icinde-xml-yok.zip"_s).toBase64().toStdString();
    // This request sends no Origin header and is still served.
    EXPECT_EQ(hata(gonder("POST", "/api/v1/docsignature/verifySignUdf", {},
                          QByteArray::fromStdString(govde.dump()))),
              "Runtime exception:UDF içinde content.xml bulunamadı.");
}

// zarfMetni builds the envelope text itself. The expected text is the library's dump with
// error_handler_t::replace, because "bozuk" holds invalid UTF-8 that a default dump throws on.
TEST(AdaletZarfi, KopyalananMetinKutuphaneninYazdigiyla)
{
    // Long Base64 texts are copied in whole; everything else, long non-Base64
    // texts included, as the library writes it.
    const std::string b64(5000, 'Q'), uzun = std::string(5000, 'a') + "\"é\n/";
    const Json veri = {
        {"content", b64 + "+/=="}, {"signedData", b64},          {"baska", uzun},
        {"kisa", "QUJD"},          {"liste", {1, "x", nullptr}}, {"bos", Json::object()},
        {"bozuk", "\xff\xfe"}};
    const Json ust = {{"STATUS", "SUCCESS"}, {"MESSAGE", "İşlem başarıyla gerçekleştirildi!"}};
    EXPECT_EQ(uyap_ic::zarfMetni(veri).toStdString(),
              Json({{"data", veri}, {"metadata", ust}})
                  .dump(-1, ' ', false, Json::error_handler_t::replace));
    // Data may be an array too. With a message argument, data becomes null whatever value was
    // passed, and STATUS becomes ERROR.
    EXPECT_EQ(uyap_ic::zarfMetni(Json::array({b64})).toStdString(),
              Json({{"data", Json::array({b64})}, {"metadata", ust}}).dump());
    EXPECT_EQ(uyap_ic::zarfMetni(veri, u"Olmadı."_s).toStdString(),
              Json({{"data", nullptr}, {"metadata", {{"STATUS", "ERROR"}, {"MESSAGE", "Olmadı."}}}})
                  .dump());
}

// The event stream tells a change of the reader set once, and nothing while
// nothing changes.
TEST_F(AdaletSunucuTesti, OlayAkisiYalnizcaDegisinceBildirir)
{
    // Reads every 100 ms. The reader starts with its second field empty, and a client on another
    // thread holds the stream open for 2.5 s.
    AdaletSunucu::Ayarlar ayarlar;
    ayarlar.akisAraligi = 100ms;
    sahte->liste = {{u"Okuyucu A"_s, std::nullopt}};
    baslat(nullptr, {}, ayarlar);
    const quint16 p = sunucu->port();
    const QByteArray m = istekMetni("GET", "/api/v1/usb-stream", {"Origin: " + portalKokeni});
    auto istemci =
        std::async(std::launch::async, [=] { return hamIstek("127.0.0.1", p, m, 2500ms); });
    // Several checks with nothing changed, then a card, then quiet again.
    ASSERT_TRUE(dongude([&] { return sahte->okuma >= 5; }));
    sahte->liste = {{u"Okuyucu A"_s, QByteArray::fromHex("3B0102")}};
    // Events are pumped here in 5 ms slices rather than blocking on get(), so the server on this
    // thread can keep polling and writing to the stream.
    while (istemci.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const HamYanit y = istemci.get();
    EXPECT_EQ(y.durum, 200);
    EXPECT_EQ(y.baslik("content-type"), "text/event-stream");
    EXPECT_EQ(y.baslik("cache-control"), "no-cache");
    EXPECT_EQ(y.baslik("access-control-allow-origin"), portalKokeni);
    // The whole 2.5 s window holds exactly one event: none during the unchanged reads, and none
    // after the change.
    EXPECT_EQ(y.govde, "event:usb-event\ndata:changed\n\n");
    // The client has left: the checks stop.
    const int simdi = sahte->okuma;
    QCoreApplication::processEvents();
    QTimer::singleShot(400, [] {});
    // A predicate that never holds makes dongude wait out its 400 ms limit, time enough for about
    // four polls at 100 ms.
    dongude([] { return false; }, 400ms);
    // One extra read is allowed for a poll already under way when the client left.
    EXPECT_LE(sahte->okuma, simdi + 1);
}
