/*
 * Starts an AdaletSunucu on a free loopback port with a fake reader access, and provides helpers
 * that build raw HTTP/1.1 request text, send it and decode the JSON envelope. baslat must run
 * before host, istekMetni or gonder, since they read sunucu->port(). TearDown stops the server.
 * The fake counts reads of the reader list, and the fixture gathers log lines and PIN status words
 * for the tests to inspect.
 */
#pragma once

// The local signing service over real HTTP on loopback, for its tests.
#include "ortak/ham_http.h"
#include "uyap/adalet_sunucu.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace mirvane::test {

// A reader list the test sets by hand; no card can be opened.
class SahteErisim : public PcscErisimi {
public:
    QList<OkuyucuBilgisi> liste;
    int okuma = 0;
    // Each call raises okuma, which the tests use to count how often the server polled.
    QCoro::Task<QList<OkuyucuBilgisi>> okuyucular() override
    {
        ++okuma;
        // A copy: QCoro 0.8 moves from an lvalue handed to co_return.
        co_return QList<OkuyucuBilgisi>(liste);
    }
    QCoro::Task<AcikKart> ac(QString okuyucu) override
    {
        // ac always throws. The co_return after it only makes the function a coroutine, as its
        // Task return type needs.
        throw KartHatasi(okuyucu + QStringLiteral(" açılamadı"));
        co_return co_await KartErisim::ac(okuyucu); // never reached
    }
};

// The accepted origin, sent as Origin and expected back in Access-Control-Allow-Origin.
inline const QByteArray portalKokeni = "https://avukat.uyap.gov.tr";

class AdaletSunucuTesti : public ::testing::Test {
protected:
    void baslat(std::shared_ptr<PcscErisimi> erisim = nullptr, AdaletSunucu::PinIste pin = {},
                AdaletSunucu::Ayarlar ayarlar = {})
    {
        // Port 0 lets the system pick a free port, read back through sunucu->port().
        ayarlar.port = 0;
        if (ayarlar.imzaSunucusu.isEmpty())
            ayarlar.imzaSunucusu = QStringLiteral("http://127.0.0.1:9"); // nothing listens
        // A null erisim defaults to the shared fake, so sahte's fields reflect the server's calls.
        if (!erisim)
            erisim = sahte;
        sunucu = std::make_shared<AdaletSunucu>(
            ayarlar, erisim, std::move(pin), [this](const QString &s) { gunluk.append(s); },
            [this](const PinSonucu &s) { pinSonuclari.append(s.sw); });
        sunucu->baslat();
    }

    void TearDown() override
    {
        if (sunucu)
            sunucu->durdur();
    }

    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(sunucu->port()); }

    // One request; `basliklar` are whole header lines. Host is added unless
    // one is given.
    QByteArray istekMetni(const QByteArray &yontem, const QByteArray &yol,
                          QList<QByteArray> basliklar = {}, const QByteArray &govde = {}) const
    {
        QByteArray m = yontem + ' ' + yol + " HTTP/1.1\r\n";
        bool hostVar = false;
        for (const QByteArray &b : basliklar)
            hostVar = hostVar || b.toLower().startsWith("host:");
        if (!hostVar)
            m += "Host: " + host() + "\r\n";
        for (const QByteArray &b : basliklar)
            m += b + "\r\n";
        // A POST always gets Content-Length, even 0, so an empty body is framed. Other methods get
        // it only when a body is given. Connection: close makes the server end the connection
        // after one answer.
        if (!govde.isEmpty() || yontem == "POST")
            m += "Content-Length: " + QByteArray::number(govde.size()) + "\r\n";
        return m + "Connection: close\r\n\r\n" + govde;
    }

    HamYanit gonder(const QByteArray &yontem, const QByteArray &yol,
                    QList<QByteArray> basliklar = {}, const QByteArray &govde = {},
                    const QString &adres = QStringLiteral("127.0.0.1"))
    {
        const QByteArray m = istekMetni(yontem, yol, std::move(basliklar), govde);
        const quint16 p = sunucu->port();
        return arkada([=] { return hamIstek(adres, p, m, std::chrono::seconds(20)); });
    }

    static Json json(const HamYanit &y)
    {
        // Exceptions are off: an unparsable body yields a discarded value, which is not an object,
        // so hata reports "(zarf yok)" with the raw response.
        return Json::parse(y.govde.begin(), y.govde.end(), nullptr, false);
    }

    // The envelope's message, or its data when it succeeded.
    static std::string hata(const HamYanit &y)
    {
        const Json j = json(y);
        if (!j.is_object() || !j.contains("metadata"))
            return "(zarf yok) " + y.ham.toStdString();
        return j["metadata"]["STATUS"] == "ERROR" ? j["metadata"]["MESSAGE"].get<std::string>()
                                                  : std::string("(başarılı)");
    }

    std::shared_ptr<SahteErisim> sahte = std::make_shared<SahteErisim>();
    std::shared_ptr<AdaletSunucu> sunucu;
    QStringList gunluk;
    QList<quint16> pinSonuclari;
};

} // namespace mirvane::test
