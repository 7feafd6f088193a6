// Editing one paragraph in the middle of a 10,000-paragraph document and
// writing the file, as saving after an edit does.
#include "cekirdek/udf_belge.h"
#include "ornek_udf.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

mirvane::UdfBelge belge()
{
    static const QByteArray dosya = mirvane::bench::ornekUdf({.paragraf = 10000});
    return mirvane::UdfBelge::ac(dosya);
}

// The plain paragraph nearest the middle.
mirvane::Blok ortadaki(const mirvane::UdfBelge &b)
{
    for (qsizetype i = b.bloklar().size() / 2; i < b.bloklar().size(); ++i) {
        if (b.bloklar()[i].yalinParagraf)
            return b.bloklar()[i];
    }
    return {};
}

// Two texts in turn, so that every round changes the document.
const QString metinler[] = {u"Davacı vekilinin itirazı kabul edilmiştir."_s,
                            u"Davacı vekilinin itirazının reddine karar verilmiştir."_s};

void DegistirVeYaz(benchmark::State &durum)
{
    mirvane::UdfBelge b = belge();
    const mirvane::Blok blok = ortadaki(b);
    int tur = 0;
    for (auto _ : durum) {
        b.degistir(blok, metinler[tur++ % 2]);
        benchmark::DoNotOptimize(b.yaz().size());
    }
    durum.counters["blok"] = double(b.bloklar().size());
}

void YalnizDegistir(benchmark::State &durum)
{
    mirvane::UdfBelge b = belge();
    const mirvane::Blok blok = ortadaki(b);
    int tur = 0;
    for (auto _ : durum)
        b.degistir(blok, metinler[tur++ % 2]);
}

void YalnizContentXml(benchmark::State &durum)
{
    mirvane::UdfBelge b = belge();
    const mirvane::Blok blok = ortadaki(b);
    int tur = 0;
    for (auto _ : durum) {
        durum.PauseTiming();
        b.degistir(blok, metinler[tur++ % 2]);
        durum.ResumeTiming();
        benchmark::DoNotOptimize(b.contentXml().size());
    }
}

BENCHMARK(DegistirVeYaz)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(YalnizDegistir)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(YalnizContentXml)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
