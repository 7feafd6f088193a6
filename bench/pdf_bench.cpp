// PDF export of a generated document of about 100 pages: paragraphs in
// three font families, a table on every page and some images.
#include "cekirdek/pdf_cikti.h"
#include "ornek_udf.h"

#include <QGuiApplication>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

QCoro::Task<mirvane::PdfBelgesi> pdf(const mirvane::UdfBelge &belge,
                                     const mirvane::YaziTipleri &yaziTipleri)
{
    try {
        mirvane::PdfBelgesi sonuc =
            co_await mirvane::udfdenPdf(belge, yaziTipleri, QStringLiteral("Ölçüm"));
        co_return sonuc;
    } catch (const mirvane::UdfHatasi &h) {
        // waitFor would wait for ever on an exception.
        std::fprintf(stderr, "%s\n", h.what());
        std::exit(1);
    }
}

void UdfdenPdf(benchmark::State &durum)
{
    static const mirvane::UdfBelge belge = mirvane::UdfBelge::ac(mirvane::bench::ornekUdf(
        {.paragraf = 1650, .obekSayisi = 4, .tabloSayisi = 100, .gorselSayisi = 20}));
    static const mirvane::YaziTipleri yaziTipleri = mirvane::yaziTipleriniYukle();
    int sayfa = 0;
    qint64 bayt = 0;
    for (auto _ : durum) {
        const mirvane::PdfBelgesi sonuc = QCoro::waitFor(pdf(belge, yaziTipleri));
        sayfa = sonuc.sayfaSayisi;
        bayt = sonuc.bayt.size();
    }
    durum.counters["sayfa"] = sayfa;
    durum.counters["MB"] = double(bayt) / 1e6;
    durum.counters["sayfa/s"] =
        benchmark::Counter(sayfa, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(UdfdenPdf)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication uygulama(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
