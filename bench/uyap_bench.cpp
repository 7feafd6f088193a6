// The local signing service over real HTTP on loopback, as pages call it.
//   UyapDogrulama: verifySignUdf of a signed 1 MB UDF, 2,000 requests from 8
//   kept-alive connections at once; median and p99 in ms, resident memory
//   before (after a warm-up) and after, in MiB. /0: text only (its content.xml
//   is 24 MB); /40: with 40 pictures (8 MB).
//   UyapDogrulamaParcalari: the same request one at a time, and each part of
//   its chain alone (median ms of 20): the adapter reading and writing 1.4 MB,
//   JSON parse, Base64, ZIP, SHA-256, the signature check, the answer's JSON.
//   UyapSertifikalar: getCertificates with the virtual card in the first
//   reader (pcscd with vpcd; the card is read each time).
#include "imza/imza.h"
#include "imza/udf_imza.h"
#include "imza/udf_kabi.h"
#include "ornek_udf.h"
#include "ortak/openssl_yardim.h"
#include "uyap/adalet_sunucu.h"
#include "uyap/uyap_ic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <future>
#include <openssl/evp.h>
#include <time.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

double rssMiB()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &satir : f.readAll().split('\n')) {
        if (satir.startsWith("VmRSS:"))
            return satir.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// One kept-alive connection; each call sends a request and reads its answer.
class Istemci {
public:
    explicit Istemci(quint16 port)
    {
        m_soket.connectToHost(QHostAddress::LocalHost, port);
        m_soket.waitForConnected(5000);
        // As browsers do.
        m_soket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    // Milliseconds, or -1 when no whole answer came.
    double gonder(const QByteArray &istek)
    {
        QElapsedTimer saat;
        saat.start();
        m_soket.write(istek);
        QByteArray gelen;
        qsizetype gereken = -1;
        while (gereken < 0 || gelen.size() < gereken) {
            if (!m_soket.waitForReadyRead(10000))
                return -1;
            gelen += m_soket.readAll();
            const qsizetype son = gereken < 0 ? gelen.indexOf("\r\n\r\n") : -1;
            if (son >= 0) {
                // Only the head is searched: the answer is over a megabyte.
                const QByteArray bas = gelen.left(son).toLower();
                const qsizetype i = bas.indexOf("content-length:");
                gereken = son + 4 + bas.mid(i + 15).split('\r').value(0).trimmed().toLongLong();
            }
        }
        return double(saat.nsecsElapsed()) / 1e6;
    }

private:
    QTcpSocket m_soket;
};

// Runs the clients on other threads while this one serves. The loop sleeps
// until the clients are done (a loop polling with processEvents would take a
// whole core from the server and the clients it measures).
template <typename F> auto donerken(F is)
{
    QEventLoop dongu;
    auto sonuc = std::async(std::launch::async, [&dongu, is = std::move(is)] {
        auto r = is();
        QMetaObject::invokeMethod(&dongu, &QEventLoop::quit, Qt::QueuedConnection);
        return r;
    });
    dongu.exec();
    return sonuc.get();
}

std::shared_ptr<AdaletSunucu> sunucuAc()
{
    AdaletSunucu::Ayarlar ayarlar;
    ayarlar.port = 0;
    auto s = std::make_shared<AdaletSunucu>(ayarlar, std::make_shared<PcscErisimi>(),
                                            AdaletSunucu::PinIste{}, AdaletSunucu::Gunluk{},
                                            AdaletSunucu::PinSonucuYaz{});
    s->baslat();
    return s;
}

QByteArray istekMetni(quint16 port, const QByteArray &yontem, const QByteArray &yol,
                      const QByteArray &govde = {})
{
    return yontem + ' ' + yol + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nOrigin: https://avukat.uyap.gov.tr\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(govde.size()) + "\r\n\r\n" + govde;
}

// A UDF of about 1 MB signed by an OpenSSL key: text only (its content.xml
// is many times larger), or with pictures, as scanned attachments make it.
QByteArray imzaliUdf(int gorsel = 0)
{
    bench::OrnekUdfAyari ayar;
    ayar.gorselSayisi = gorsel;
    ayar.paragraf = 2000;
    QByteArray udf = bench::ornekUdf(ayar);
    while (udf.size() < 1000 * 1000) {
        ayar.paragraf = int(ayar.paragraf * 1.0e6 / double(udf.size())) + 50;
        udf = bench::ornekUdf(ayar);
    }
    const QByteArray icerik = bench::ornekContentXml(ayar);
    const test::Anahtar anahtar = test::rsaAnahtari(2048);
    const QByteArray sertifika = test::sertifika(anahtar);
    const QByteArray cms = test::cmsImzala(anahtar, sertifika, icerik, EVP_sha256(), true);
    return Imza::udfYaz(Imza::udfAc(udf), cms);
}

void UyapDogrulama(benchmark::State &durum)
{
    const QByteArray udf = imzaliUdf(int(durum.range(0)));
    const auto sunucu = sunucuAc();
    const quint16 port = sunucu->port();
    const QByteArray istek = istekMetni(port, "POST", "/api/v1/docsignature/verifySignUdf",
                                        "{\"content\":\"" + udf.toBase64() + "\"}");
    const auto tur = [&](int baglanti, int istekSayisi) {
        return donerken([=] {
            std::vector<std::future<std::vector<double>>> isler;
            for (int b = 0; b < baglanti; ++b)
                isler.push_back(std::async(std::launch::async, [=] {
                    Istemci istemci(port);
                    std::vector<double> sureler;
                    for (int i = 0; i < istekSayisi; ++i)
                        sureler.push_back(istemci.gonder(istek));
                    return sureler;
                }));
            std::vector<double> hepsi;
            for (auto &i : isler) {
                const auto s = i.get();
                hepsi.insert(hepsi.end(), s.begin(), s.end());
            }
            return hepsi;
        });
    };
    tur(8, 20); // warm-up
    const double once = rssMiB();
    std::vector<double> sureler;
    for (auto _ : durum)
        sureler = tur(8, 250);
    const double sonra = rssMiB();
    std::sort(sureler.begin(), sureler.end());
    const auto hatali = std::count(sureler.begin(), sureler.end(), -1.0);
    durum.counters["udf_bayt"] = double(udf.size());
    durum.counters["content_xml_bayt"] = double(udfKabi(Imza::udfAc(udf)).icerik->size());
    durum.counters["istek"] = double(sureler.size());
    durum.counters["hatali"] = double(hatali);
    durum.counters["medyan_ms"] = sureler[sureler.size() / 2];
    durum.counters["p99_ms"] = sureler[sureler.size() * 99 / 100];
    durum.counters["rss_once_MiB"] = once;
    durum.counters["rss_sonra_MiB"] = sonra;
}
BENCHMARK(UyapDogrulama)->Arg(0)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);

// Median milliseconds of `n` runs of `is`.
template <typename F> double medyan(int n, F is)
{
    std::vector<double> s;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer saat;
        saat.start();
        is();
        s.push_back(double(saat.nsecsElapsed()) / 1e6);
    }
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

void UyapDogrulamaParcalari(benchmark::State &durum)
{
    const QByteArray udf = imzaliUdf(int(durum.range(0)));
    const QByteArray govde = "{\"content\":\"" + udf.toBase64() + "\"}";
    const auto sunucu = sunucuAc();
    const QByteArray istek =
        istekMetni(sunucu->port(), "POST", "/api/v1/docsignature/verifySignUdf", govde);
    // The adapter alone: the body read, handed over and sent back as it came.
    HttpSunucu yanki({}, {}, [](HttpIstek i) -> QCoro::Task<HttpYanit> {
        co_return HttpYanit{200, {{"Content-Type", "application/json"}}, i.govde, {}};
    });
    yanki.baslat();
    const QByteArray yankiIstegi = istekMetni(yanki.port(), "POST", "/", govde);
    const auto sirayla = [&](quint16 port, const QByteArray &m) {
        return donerken([=] {
            Istemci istemci(port);
            std::vector<double> s;
            for (int i = 0; i < 20; ++i)
                s.push_back(istemci.gonder(m));
            std::sort(s.begin(), s.end());
            return s[s.size() / 2];
        });
    };
    // The process's CPU time per request (server and client), beside the
    // wall time: on a loaded machine the two differ widely.
    const auto islemci = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    for (auto _ : durum) {
        sirayla(sunucu->port(), istek); // warm-up
        double once = islemci();
        durum.counters["tam_istek_ms"] = sirayla(sunucu->port(), istek);
        durum.counters["tam_istek_cpu_ms"] = (islemci() - once) / 20;
        once = islemci();
        durum.counters["adaptor_ms"] = sirayla(yanki.port(), yankiIstegi);
        durum.counters["adaptor_cpu_ms"] = (islemci() - once) / 20;
    }
    Json json;
    durum.counters["json_coz_ms"] =
        medyan(20, [&] { json = Json::parse(govde.begin(), govde.end()); });
    QByteArray cozulen;
    durum.counters["base64_ms"] =
        medyan(20, [&] { cozulen = uyap_ic::base64Coz(json, "content"); });
    uyap_ic::UdfIcerigi icerik;
    durum.counters["zip_ms"] = medyan(20, [&] { icerik = uyap_ic::udfIcerigi(cozulen); });
    durum.counters["sha256_ms"] =
        medyan(20, [&] { benchmark::DoNotOptimize(sha256(icerik.icerik)); });
    // The same digest by OpenSSL (SHA extensions where the processor has them).
    durum.counters["sha256_openssl_ms"] = medyan(20, [&] {
        unsigned char ozet[32];
        EVP_Digest(icerik.icerik.constData(), std::size_t(icerik.icerik.size()), ozet, nullptr,
                   EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(ozet);
    });
    durum.counters["imza_denetimi_ms"] = medyan(
        20, [&] { benchmark::DoNotOptimize(UdfImza::dogrula(*icerik.imza, icerik.icerik)); });
    Json zarf = Json::object();
    zarf["data"] = Json::object();
    durum.counters["yanit_kopya_ms"] =
        medyan(20, [&] { zarf["data"]["content"] = json["content"]; });
    durum.counters["json_yaz_ms"] = medyan(20, [&] {
        benchmark::DoNotOptimize(zarf.dump(-1, ' ', false, Json::error_handler_t::replace));
    });
    // What the service writes instead: the Base64 copied in whole.
    durum.counters["zarf_metni_ms"] =
        medyan(20, [&] { benchmark::DoNotOptimize(uyap_ic::zarfMetni(zarf["data"])); });
    durum.counters["udf_bayt"] = double(udf.size());
    durum.counters["content_xml_bayt"] = double(icerik.icerik.size());
    durum.counters["govde_bayt"] = double(govde.size());
}
BENCHMARK(UyapDogrulamaParcalari)->Arg(0)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);

void UyapSertifikalar(benchmark::State &durum)
{
    QProcess kart;
    kart.start(QStringLiteral(MIRVANE_SANAL_KART), {u"--profil"_s, u"akis252"_s});
    kart.waitForStarted(5000);
    QThread::sleep(2); // pcscd sees the card
    const auto sunucu = sunucuAc();
    const quint16 port = sunucu->port();
    const QByteArray istek = istekMetni(port, "GET", "/api/v1/signature/getCertificates");
    std::vector<double> sureler;
    for (auto _ : durum) {
        sureler = donerken([=] {
            Istemci istemci(port);
            std::vector<double> s;
            for (int i = 0; i < 50; ++i)
                s.push_back(istemci.gonder(istek));
            return s;
        });
    }
    std::sort(sureler.begin(), sureler.end());
    durum.counters["medyan_ms"] = sureler[sureler.size() / 2];
    durum.counters["en_uzun_ms"] = sureler.back();
    kart.terminate();
    kart.waitForFinished(5000);
}
BENCHMARK(UyapSertifikalar)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication uygulama(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
