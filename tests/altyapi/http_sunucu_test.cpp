/*
 * Tests HttpSunucu over real loopback sockets with raw request bytes, so framing, limits and
 * timeouts are seen as a client would see them. Blocking clients run off the main thread, either
 * through arkada or through std::async with the main thread calling processEvents until they
 * finish, because the server's sockets are served by that thread's events. The counters gelen,
 * biten and kapanan show how far a request got: into the handler, past the /bekle wait, or to a
 * closed stream.
 */
#include "altyapi/http_sunucu.h"
#include "ortak/ham_http.h"

#include <QCoro/QCoroTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

// A server whose handler echoes what it saw; the head check refuses the
// method "RED" with 403, so the tests see where a request stopped.
struct Sunucu {
    // The handler lambda captures this, so a Sunucu must stay where it was built and never be
    // copied or moved. A head check that returns nullopt lets the request go on to read its body
    // and reach the handler.
    explicit Sunucu(HttpAyarlari ayarlar = {})
        : sunucu(
              ayarlar,
              [](const HttpIstek &istek) -> std::optional<HttpYanit> {
                  if (istek.yontem == "RED")
                      return HttpYanit{403, {{"content-type", "text/plain"}}, "hayir", {}};
                  return std::nullopt;
              },
              [this](HttpIstek istek) -> QCoro::Task<HttpYanit> { return isle(std::move(istek)); })
    {
        sunucu.baslat();
    }

    QCoro::Task<HttpYanit> isle(HttpIstek istek)
    {
        // Counts every request that reaches the handler. Tests that expect 0 use it to show that a
        // request was refused before the handler.
        ++gelen;
        if (istek.yol == "/bekle") {
            co_await QCoro::sleepFor(1500ms);
            ++biten;
        }
        // For /akis, the callback keeps the stream in akis so the test can push parts to it, and
        // counts each close in kapanan.
        if (istek.yol == "/akis") {
            HttpYanit yanit{200, {{"content-type", "text/event-stream"}}, {}, {}};
            yanit.akis = [this](std::shared_ptr<HttpAkisi> a) {
                akis = a;
                a->kapaninca([this] { ++kapanan; });
            };
            co_return yanit;
        }
        // A handler exception must come out as a 500 answer; the test after it checks that the
        // server keeps serving.
        if (istek.yol == "/hata")
            throw std::runtime_error("bozuk");
        // Echoes method, path, full target, the x-deneme header (or "-") and the body. Example:
        // "POST /yol/a?b=1" with X-Deneme "var" and body "merha" echoes "POST /yol/a /yol/a?b=1
        // var merha".
        const QByteArray govde = istek.yontem + ' ' + istek.yol + ' ' + istek.hedef + ' ' +
                                 istek.baslik("x-deneme").value_or("-") + ' ' + istek.govde;
        co_return HttpYanit{201, {{"x-yanit", "evet"}}, govde, {}};
    }

    // Only the port and the copied arguments are captured, so the worker thread never touches the
    // server object.
    HamYanit gonder(const QByteArray &veri, const QString &adres = QStringLiteral("127.0.0.1"),
                    std::chrono::milliseconds sure = 5s)
    {
        const quint16 p = sunucu.port();
        return arkada([=] { return hamIstek(adres, p, veri, sure); });
    }

    HttpSunucu sunucu;
    int gelen = 0;
    int biten = 0;
    int kapanan = 0;
    std::shared_ptr<HttpAkisi> akis;
};

// "Connection: close" makes the server close after its answer, which the tests check through
// kapandi.
const QByteArray basliklar = "Host: x\r\nConnection: close\r\n";

} // namespace

TEST(HttpSunucu, IsteklerIsleyiciyeGiderVeYanitDoner)
{
    Sunucu s;
    // The IPv6 loopback is tried only when the server reports listening on it.
    for (const QString &adres : {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}) {
        if (adres == u"::1" && !s.sunucu.ipv6())
            continue;
        SCOPED_TRACE(adres.toStdString());
        const HamYanit y = s.gonder("POST /yol/a?b=1 HTTP/1.1\r\n" + basliklar +
                                        "X-Deneme: var\r\nContent-Length: 5\r\n\r\nmerha",
                                    adres);
        EXPECT_EQ(y.durum, 201);
        EXPECT_EQ(y.baslik("x-yanit"), "evet");
        EXPECT_EQ(y.govde, "POST /yol/a /yol/a?b=1 var merha");
        EXPECT_TRUE(y.kapandi);
    }
    // Two requests on one kept-alive connection, the second with a chunked body.
    const quint16 p = s.sunucu.port();
    // Pipelined requests: the first has no Connection header, so the connection stays open for the
    // second. The chunk "3\r\nabc" and the terminating zero chunk decode to the body "abc", and
    // "-" appears because no x-deneme header was sent.
    const HamYanit iki = arkada([p] {
        return hamIstek("127.0.0.1", p,
                        "GET /bir HTTP/1.1\r\nHost: x\r\n\r\n"
                        "POST /iki HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                        "Connection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    });
    EXPECT_EQ(iki.ham.count("HTTP/1.1 201"), 2);
    EXPECT_TRUE(iki.ham.endsWith("POST /iki /iki - abc"));
    // A handler that fails answers 500 and the server goes on.
    EXPECT_EQ(s.gonder("GET /hata HTTP/1.1\r\n" + basliklar + "\r\n").durum, 500);
    EXPECT_EQ(s.gonder("GET / HTTP/1.1\r\n" + basliklar + "\r\n").durum, 201);
}

TEST(HttpSunucu, DoluPortBildirilir)
{
    // Holds the port open so that binding to it fails.
    QTcpServer tutan;
    ASSERT_TRUE(tutan.listen(QHostAddress::LocalHost, 0));
    HttpAyarlari ayarlar;
    ayarlar.port = tutan.serverPort();
    HttpSunucu sunucu(ayarlar, {}, [](HttpIstek) -> QCoro::Task<HttpYanit> { co_return {}; });
    try {
        sunucu.baslat();
        FAIL() << "a taken port must not bind";
    } catch (const HttpHatasi &h) {
        EXPECT_TRUE(h.portDolu());
        EXPECT_EQ(h.mesaj(), QStringLiteral("Port %1 kullanımda.").arg(ayarlar.port));
    }
    EXPECT_FALSE(sunucu.calisiyor());
    tutan.close();
    // A failed start leaves the server able to start again on the same port.
    sunucu.baslat(); // free again: it binds
    EXPECT_TRUE(sunucu.calisiyor());
    EXPECT_EQ(sunucu.port(), ayarlar.port);
}

// Requests answered from their head: the body is never sent, so a server
// that waited for it would time the client out instead of answering.
TEST(HttpSunucu, BastanYanitlananlarGovdeyiBeklemez)
{
    HttpAyarlari ayarlar;
    // With a limit of 1000, a Content-Length of 1001 already exceeds it. The 11-digit length must
    // also give 413 rather than a parse error. The 3-second client timeout turns any wait for the
    // body into a failed expectation.
    ayarlar.govdeSiniri = 1000;
    Sunucu s(ayarlar);
    struct Durum {
        const char *ad;
        QByteArray istek;
        int durum;
    };
    const Durum durumlar[] = {
        {"refused head", "RED /x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", 403},
        {"body over the limit", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n", 413},
        {"huge length", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        const HamYanit y = s.gonder(d.istek, QStringLiteral("127.0.0.1"), 3s);
        EXPECT_EQ(y.durum, d.durum);
        EXPECT_TRUE(y.kapandi);
    }
    EXPECT_EQ(s.gonder("RED /x HTTP/1.1\r\nHost: x\r\n\r\n").govde, "hayir");
    // A chunked body over the limit is cut off where it passes it.
    const HamYanit parcali =
        s.gonder("POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray("7D0\r\n") + QByteArray(2000, 'a') + "\r\n0\r\n\r\n");
    // The chunk size 7D0 is hex for 2000, twice the limit. gelen staying 0 shows that no case
    // reached the handler.
    EXPECT_EQ(parcali.durum, 413);
    EXPECT_EQ(s.gelen, 0);
}

TEST(HttpSunucu, BozukIsteklerKapatilirSunucuSurer)
{
    Sunucu s;
    struct Durum {
        const char *ad;
        QByteArray istek;
        int durum; // 0: closed without an answer
    };
    const Durum durumlar[] = {
        {"garbage", "\x01\x02\x03 nonsense\r\n\r\n", 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"space in a header name", "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", 400},
        {"header too long", "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n", 431},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"closed mid-head", "GET / HTTP/1.1\r\nHost:", 0},
        {"NUL in the target", QByteArray("GET /a\0b HTTP/1.1\r\n\r\n", 22), 400},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        const quint16 p = s.sunucu.port();
        const QByteArray istek = d.istek;
        // The case marked 0 sends half a head and closes from the client side, to check that the
        // server copes with a peer that leaves early.
        const HamYanit y = arkada([p, istek, kapat = d.durum == 0] {
            if (!kapat)
                return hamIstek("127.0.0.1", p, istek, 3s);
            // The client goes away itself.
            QTcpSocket soket;
            soket.connectToHost(QHostAddress::LocalHost, p);
            soket.waitForConnected(2000);
            soket.write(istek);
            soket.waitForBytesWritten(1000);
            soket.close();
            return HamYanit{};
        });
        EXPECT_EQ(y.durum, d.durum);
        if (d.durum) {
            EXPECT_TRUE(y.kapandi);
        }
    }
    // None of the malformed requests reached the handler, and a well-formed one afterwards is
    // still answered.
    EXPECT_EQ(s.gelen, 0);
    EXPECT_EQ(s.gonder("GET /hala HTTP/1.1\r\n" + basliklar + "\r\n").durum, 201);
}

TEST(HttpSunucu, YavasIstemciZamanAsimiylaKapatilir)
{
    HttpAyarlari ayarlar;
    // Each phase gets 300 ms: waiting for the head, waiting for the body, and idling between
    // requests. The cases cover an empty connection, half a head, half a body and a kept-alive
    // connection after an answer.
    ayarlar.basSuresi = 300ms;
    ayarlar.govdeSuresi = 300ms;
    ayarlar.bostaSuresi = 300ms;
    Sunucu s(ayarlar);
    const quint16 p = s.sunucu.port();
    struct Durum {
        const char *ad;
        QByteArray istek;
    };
    const Durum durumlar[] = {
        {"nothing sent", ""},
        {"half a head", "GET / HTTP/1.1\r\nHo"},
        {"half a body", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"},
        {"idle after an answer", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        QElapsedTimer saat;
        saat.start();
        // Meanwhile others are served.
        auto yavas = std::async(std::launch::async, [p, istek = d.istek] {
            return hamIstek("127.0.0.1", p, istek, 5s);
        });
        // Another client is answered while the slow one is still connected, so waiting on one
        // connection does not block the others.
        EXPECT_EQ(s.gonder("GET /baska HTTP/1.1\r\n" + basliklar + "\r\n").durum, 201);
        while (yavas.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const HamYanit y = yavas.get();
        EXPECT_TRUE(y.kapandi);
        // The close must come from the server's 300 ms timers, well before the client's own
        // 5-second limit.
        EXPECT_LT(saat.elapsed(), 3000);
    }
}

TEST(HttpSunucu, DurdurmaAcikIstegiKapatirYenidenBaslar)
{
    Sunucu s;
    const quint16 p = s.sunucu.port();
    auto bekleyen = std::async(std::launch::async, [p] {
        return hamIstek("127.0.0.1", p, "GET /bekle HTTP/1.1\r\nHost: x\r\n\r\n", 5s);
    });
    // Waits until the /bekle request is inside its 1.5-second sleep before stopping the server.
    ASSERT_TRUE(dongude([&] { return s.gelen == 1; }));
    QElapsedTimer saat;
    saat.start();
    s.sunucu.durdur();
    EXPECT_FALSE(s.sunucu.calisiyor());
    while (bekleyen.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const HamYanit y = bekleyen.get();
    EXPECT_TRUE(y.kapandi);
    EXPECT_EQ(y.durum, 0);
    EXPECT_LT(saat.elapsed(), 1000);
    // The handler still ends, and its answer goes nowhere.
    EXPECT_TRUE(dongude([&] { return s.biten == 1; }));
    // After stopping, new connections are refused, and a later start binds the same port again.
    EXPECT_FALSE(
        arkada([p] { return hamIstek("127.0.0.1", p, "GET / HTTP/1.1\r\n\r\n", 1s); }).baglandi);
    s.sunucu.baslat();
    EXPECT_EQ(s.sunucu.port(), p);
    EXPECT_EQ(s.gonder("GET /yine HTTP/1.1\r\n" + basliklar + "\r\n").durum, 201);
}

TEST(HttpSunucu, OlayAkisiParcaParcaGiderKapanisDuyulur)
{
    Sunucu s;
    const quint16 p = s.sunucu.port();
    // The stop predicate ends the client once "ikinci" arrives, and the client then disconnects,
    // which the stream must notice.
    auto istemci = std::async(std::launch::async, [p] {
        return hamIstek("127.0.0.1", p, "GET /akis HTTP/1.1\r\nHost: x\r\n\r\n", 5s,
                        [](const QByteArray &ham) { return ham.contains("ikinci"); });
    });
    ASSERT_TRUE(dongude([&] { return s.akis != nullptr; }));
    EXPECT_TRUE(s.akis->gonder("event:a\ndata:birinci\n\n"));
    // The second part is sent 200 ms later from a timer, so the two parts travel as separate
    // chunks on a response that is already open.
    QTimer::singleShot(200, [&] { s.akis->gonder("data:ikinci\n\n"); });
    while (istemci.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const HamYanit y = istemci.get();
    EXPECT_EQ(y.durum, 200);
    EXPECT_EQ(y.baslik("content-type"), "text/event-stream");
    EXPECT_EQ(y.baslik("transfer-encoding"), "chunked");
    EXPECT_EQ(y.govde, "event:a\ndata:birinci\n\ndata:ikinci\n\n");
    // The client has gone: the stream hears it and refuses further parts.
    EXPECT_TRUE(dongude([&] { return s.kapanan == 1; }));
    EXPECT_FALSE(s.akis->acik());
    EXPECT_FALSE(s.akis->gonder("data:yok\n\n"));

    // A stopping server closes an open stream too.
    s.akis.reset();
    auto ikinci = std::async(std::launch::async, [p] {
        return hamIstek("127.0.0.1", p, "GET /akis HTTP/1.1\r\nHost: x\r\n\r\n", 5s);
    });
    ASSERT_TRUE(dongude([&] { return s.akis != nullptr; }));
    s.sunucu.durdur();
    // Stopping the server also fires the second stream's close callback.
    EXPECT_TRUE(dongude([&] { return s.kapanan == 2; }));
    while (ikinci.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(ikinci.get().kapandi);
}
