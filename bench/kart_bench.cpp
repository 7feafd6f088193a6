// The card layer over the real stack: pcscd with its vpcd reader and the
// virtual card. Needs pcscd running (./test.sh starts one; or `pcscd -f`).
//   KartApduTuru: one APDU round trip (SELECT MF) through a session.
//   KartImzaBulGecAlgoritma: a whole signing-command search on a card that
//   signs only after an MSE found late in the algorithm-reference scan.
//   ImzaAkisiUdf/N: signing end to end as a user does, the PIN given: open
//   the card, prepare it, the PIN rules, N files of a 1 MB UDF with one
//   VERIFY, close; on the AKİS card (RSA, fixed layout) and the IDPrime card
//   (EC, found by its directory).
#include "imza/der.h"
#include "kart/imza_akisi.h"
#include "kart/kart.h"
#include "ornek_udf.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

const QString okuyucu = u"Virtual PCD 00 00"_s;

template <typename T> QCoro::Task<std::optional<T>> hatasiz(QCoro::Task<T> is)
{
    std::optional<T> sonuc;
    try {
        T d = co_await std::move(is);
        sonuc = std::move(d);
    } catch (const Hata &h) {
        std::fprintf(stderr, "kart hatası: %s\n", h.what());
    }
    co_return sonuc;
}

template <typename T> std::optional<T> bitir(QCoro::Task<T> is)
{
    return QCoro::waitFor(hatasiz(std::move(is)));
}

bool kartVar()
{
    const auto liste = bitir(KartErisim::okuyucular());
    if (!liste)
        return false;
    for (const OkuyucuBilgisi &o : *liste) {
        if (o.okuyucu == okuyucu && o.atr)
            return true;
    }
    return false;
}

// The virtual card in the first reader for as long as the object lives.
class SanalKart {
public:
    explicit SanalKart(const QString &profil)
    {
        m_surec.start(QStringLiteral(MIRVANE_SANAL_KART), {u"--profil"_s, profil});
        QElapsedTimer sure;
        sure.start();
        while (!kartVar() && sure.elapsed() < 20000)
            QThread::msleep(50);
        m_hazir = kartVar();
    }
    ~SanalKart()
    {
        m_surec.terminate();
        m_surec.waitForFinished(5000);
        QElapsedTimer sure;
        sure.start();
        while (kartVar() && sure.elapsed() < 10000)
            QThread::msleep(50);
    }
    bool hazir() const { return m_hazir; }

private:
    QProcess m_surec;
    bool m_hazir = false;
};

// Counts every command, the quiet ones of the scan too.
class SayanKanal : public ApduKanali {
public:
    explicit SayanKanal(std::shared_ptr<ApduKanali> ic) : m_ic(std::move(ic)) {}
    QCoro::Task<QByteArray> apdu(QByteArray komut) override
    {
        ++sayi;
        QByteArray yanit = co_await m_ic->apdu(std::move(komut));
        co_return yanit;
    }
    int sayi = 0;

private:
    std::shared_ptr<ApduKanali> m_ic;
};

void KartApduTuru(benchmark::State &durum)
{
    SanalKart sanal(u"akis252"_s);
    auto acik = sanal.hazir() ? bitir(KartErisim::ac(okuyucu)) : std::nullopt;
    if (!acik) {
        durum.SkipWithError("sanal kart açılamadı (pcscd çalışıyor mu?)");
        return;
    }
    const QByteArray mf = hexCoz(u"00A4000C023F00");
    std::vector<double> sureler;
    for (auto _ : durum) {
        const auto bas = std::chrono::steady_clock::now();
        const auto yanit = bitir(acik->apdu(mf));
        sureler.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - bas)
                .count());
        if (!yanit || hex(*yanit) != u"9000"_s) {
            durum.SkipWithError("beklenmeyen yanıt");
            break;
        }
    }
    if (!sureler.empty()) {
        std::nth_element(sureler.begin(), sureler.begin() + long(sureler.size() / 2),
                         sureler.end());
        durum.counters["medyan_us"] = sureler[sureler.size() / 2];
    }
    QCoro::waitFor(acik->kapat());
}

void KartImzaBulGecAlgoritma(benchmark::State &durum)
{
    SanalKart sanal(u"gec-algoritma"_s);
    auto acik = sanal.hazir() ? bitir(KartErisim::ac(okuyucu)) : std::nullopt;
    if (!acik) {
        durum.SkipWithError("sanal kart açılamadı (pcscd çalışıyor mu?)");
        return;
    }
    auto kanal = std::make_shared<AcikKart>(std::move(*acik));
    auto sayan = std::make_shared<SayanKanal>(kanal);
    Kart kart(sayan, Uyum::akis252());
    const PinBaytlari pin = kart.duzen().pinKodla(u"123456");
    if (bitir(kart.uygulamaSec()).value_or(false) == false ||
        bitir(kart.pinGonder(pin)).value_or(0) != 0x9000) {
        durum.SkipWithError("kart hazırlanamadı");
        return;
    }
    const QByteArray ozet = sha256("imzalanan");
    const QByteArray digestInfo = hexCoz(u"3031300D060960864801650304020105000420") + ozet;
    // The card's answer is taken as it is: the search's own cost is measured.
    const auto dogrulayici = [](const QByteArray &imza) { return imza.size() == 256; };
    // A refused MSE drops the security environment the last search left.
    const QByteArray bosMse = hexCoz(u"002241B603840100");
    for (auto _ : durum) {
        durum.PauseTiming();
        bitir(kart.gonder(bosMse, true));
        durum.ResumeTiming();
        sayan->sayi = 0;
        const auto imza = bitir(kart.imzaBul(
            digestInfo, ozet, [](const QByteArray &) { return QString(); }, dogrulayici,
            []() -> QCoro::Task<bool> { co_return false; }));
        if (!imza || !*imza) {
            durum.SkipWithError("imza bulunamadı");
            break;
        }
    }
    durum.counters["komut"] = sayan->sayi;
    QCoro::waitFor(kanal->kapat());
}

// About 1 MB on disk: the text compresses well, so a picture takes most of it.
QByteArray megabaytlikUdf()
{
    QByteArray udf = bench::ornekUdf({.paragraf = 2500, .gorselSayisi = 0});
    QByteArray dolgu(1024 * 1024 - udf.size(), Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &c : dolgu) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    QList<ZipGirdisi> girdiler = ZipArsivi::oku(udf);
    girdiler.append({u"resimler/ek.bin"_s, dolgu});
    return ZipArsivi::yaz(girdiler);
}

QCoro::Task<int> uctanUca(QList<ImzaBelgesi> belgeler)
{
    AcikKart a = co_await KartErisim::ac(okuyucu);
    auto acik = std::make_shared<AcikKart>(std::move(a));
    ImzaAkisi akis({});
    const KartHazir hazir = co_await akis.hazirla(acik, acik->atr());
    const std::optional<QString> engel = co_await akis.pinOncesiEngel(hazir);
    if (engel)
        throw KartHatasi(*engel);
    PinBaytlari pin = hazir.kart->duzen().pinKodla(u"123456");
    const QList<ImzaSonucu> sonuclar = co_await akis.cokluImzala(hazir, belgeler, pin, {});
    co_await acik->kapat();
    co_return int(sonuclar.size());
}

void ImzaAkisiUdf(benchmark::State &durum, const char *profil)
{
    SanalKart sanal(QString::fromLatin1(profil));
    if (!sanal.hazir()) {
        durum.SkipWithError("sanal kart açılamadı (pcscd çalışıyor mu?)");
        return;
    }
    const QByteArray udf = megabaytlikUdf();
    QList<ImzaBelgesi> belgeler;
    for (int i = 0; i < durum.range(0); ++i)
        belgeler.append({udf, u"dilekce%1.udf"_s.arg(i), true});
    for (auto _ : durum) {
        if (bitir(uctanUca(belgeler)).value_or(0) != belgeler.size()) {
            durum.SkipWithError("imzalanamadı");
            break;
        }
    }
    durum.counters["udf_bayt"] = double(udf.size());
}

BENCHMARK_CAPTURE(ImzaAkisiUdf, akis252, "akis252")
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(ImzaAkisiUdf, idprime940, "idprime940-ec")
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(KartApduTuru)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(KartImzaBulGecAlgoritma)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication uygulama(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
