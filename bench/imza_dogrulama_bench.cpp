// Signature verifications per second: the project's own RSA and ECDSA code
// against OpenSSL's EVP verification of the same signatures, same run.
#include "imza/sertifika.h"
#include "ortak/openssl_yardim.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct Durum {
    const char *ad;
    mirvane::test::Anahtar anahtar;
    mirvane::Sertifika sertifika;
    QByteArray ileti;
    QByteArray imza;
};

Durum hazirla(const char *ad, mirvane::test::Anahtar anahtar)
{
    // About the size of a signer's signed attributes.
    const QByteArray ileti(300, 'a');
    const QByteArray imza = mirvane::test::imzala(anahtar, ileti, EVP_sha256());
    return {ad, anahtar, mirvane::Sertifika::coz(mirvane::test::sertifika(anahtar)), ileti, imza};
}

void Mirvane(benchmark::State &durum, const Durum *d)
{
    for (auto _ : durum) {
        if (!d->sertifika.dogrula(d->ileti, d->imza))
            durum.SkipWithError("doğrulanamadı");
    }
    durum.SetItemsProcessed(durum.iterations());
}

void OpenSsl(benchmark::State &durum, const Durum *d)
{
    for (auto _ : durum) {
        if (!mirvane::test::dogrula(d->anahtar, d->ileti, d->imza, EVP_sha256()))
            durum.SkipWithError("doğrulanamadı");
    }
    durum.SetItemsProcessed(durum.iterations());
}

// Prints verifications per second (by CPU time) and the ratio after the usual table.
class OranRaporu : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &kosular) override
    {
        ConsoleReporter::ReportRuns(kosular);
        for (const Run &k : kosular)
            sureler[k.benchmark_name()] = k.GetAdjustedCPUTime();
    }
    // CPU microseconds per verification: other jobs may share the machine.
    std::map<std::string, double> sureler;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const Durum durumlar[] = {
        hazirla("RSA-2048", mirvane::test::rsaAnahtari(2048)),
        hazirla("ECDSA-P256", mirvane::test::ecAnahtari("P-256")),
        hazirla("ECDSA-P384", mirvane::test::ecAnahtari("P-384")),
    };
    for (const Durum &d : durumlar) {
        benchmark::RegisterBenchmark((std::string(d.ad) + "/Mirvane").c_str(), Mirvane, &d)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string(d.ad) + "/OpenSSL").c_str(), OpenSsl, &d)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(1.0);
    }
    OranRaporu rapor;
    benchmark::RunSpecifiedBenchmarks(&rapor);
    std::printf("\n%-12s %14s %14s %10s\n", "", "Mirvane /s", "OpenSSL /s", "oran");
    for (const Durum &d : durumlar) {
        const double biz = rapor.sureler[std::string(d.ad) + "/Mirvane/min_time:1.000"];
        const double o = rapor.sureler[std::string(d.ad) + "/OpenSSL/min_time:1.000"];
        if (biz > 0 && o > 0)
            std::printf("%-12s %14.0f %14.0f %10.3f\n", d.ad, 1e6 / biz, 1e6 / o, o / biz);
    }
    benchmark::Shutdown();
    return 0;
}
