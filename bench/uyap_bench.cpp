// The local signing service over real HTTP on loopback, as pages call it.
//   UyapDogrulama: verifySignUdf of a signed 1 MB UDF, 2,000 requests from 8
//   kept-alive connections at once; median and p99 in ms, resident memory
//   before (after a warm-up) and after, in MiB.
//   UyapSertifikalar: getCertificates with the virtual card in the first
//   reader (pcscd with vpcd; the card is read each time).
#include "imza/imza.h"
#include "ornek_udf.h"
#include "ortak/openssl_yardim.h"
#include "uyap/adalet_sunucu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <future>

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

template <typename F> auto donerken(F is)
{
    auto sonuc = std::async(std::launch::async, std::move(is));
    while (sonuc.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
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

// A UDF of about 1 MB signed by an OpenSSL key.
QByteArray imzaliUdf()
{
    bench::OrnekUdfAyari ayar;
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
    const QByteArray udf = imzaliUdf();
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
    durum.counters["istek"] = double(sureler.size());
    durum.counters["hatali"] = double(hatali);
    durum.counters["medyan_ms"] = sureler[sureler.size() / 2];
    durum.counters["p99_ms"] = sureler[sureler.size() * 99 / 100];
    durum.counters["rss_once_MiB"] = once;
    durum.counters["rss_sonra_MiB"] = sonra;
}
BENCHMARK(UyapDogrulama)->Iterations(1)->Unit(benchmark::kSecond);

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
