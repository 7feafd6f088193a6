// PDF export of a generated document of some hundred pages: paragraphs in
// three font families, a table on every page and some images; and the same
// pages laid out and drawn for the screen.
#include "cekirdek/pdf_cikti.h"
#include "cekirdek/sayfa_duzeni.h"
#include "ornek_udf.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

const mirvane::UdfBelge &olcumBelgesi()
{
    static const mirvane::UdfBelge belge = mirvane::UdfBelge::ac(mirvane::bench::ornekUdf(
        {.paragraf = 1650, .obekSayisi = 4, .tabloSayisi = 100, .gorselSayisi = 20}));
    return belge;
}

const mirvane::YaziTipleri &olcumYazilari()
{
    static const mirvane::YaziTipleri yaziTipleri = mirvane::yaziTipleriniYukle();
    return yaziTipleri;
}

// The first page on a screen at 1.5 device pixels a point, from the opened
// document, as the page window shows it: the plan, the layout of the first
// page, its drawing.
void IlkSayfaEkranda(benchmark::State &durum)
{
    const mirvane::UdfBelge &belge = olcumBelgesi();
    for (auto _ : durum) {
        mirvane::SayfaDizici dizici(mirvane::belgePlani(belge, olcumYazilari()));
        dizici.ilerle(1);
        const mirvane::SayfaDuzeni duzen = dizici.sayfalar();
        QImage resim((duzen.kagit * 1.5).toSize(), QImage::Format_ARGB32_Premultiplied);
        resim.fill(Qt::white);
        QPainter boyaci(&resim);
        boyaci.setRenderHint(QPainter::Antialiasing);
        mirvane::sayfaCiz(boyaci, duzen.sayfalar.first(), 1.5);
    }
}

BENCHMARK(IlkSayfaEkranda)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Every page laid out and drawn for the screen.
void TumSayfalarEkranda(benchmark::State &durum)
{
    const mirvane::UdfBelge &belge = olcumBelgesi();
    int sayfa = 0;
    for (auto _ : durum) {
        const mirvane::SayfaDuzeni duzen =
            mirvane::sayfalariDiz(mirvane::belgePlani(belge, olcumYazilari()));
        QImage resim((duzen.kagit * 1.5).toSize(), QImage::Format_ARGB32_Premultiplied);
        for (const mirvane::DuzenSayfasi &s : duzen.sayfalar) {
            resim.fill(Qt::white);
            QPainter boyaci(&resim);
            boyaci.setRenderHint(QPainter::Antialiasing);
            mirvane::sayfaCiz(boyaci, s, 1.5);
        }
        sayfa = int(duzen.sayfalar.size());
    }
    durum.counters["sayfa"] = sayfa;
}

BENCHMARK(TumSayfalarEkranda)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// What printing does on the UI thread before its dialog: the plan read from
// the document (the pages are laid out on a worker).
void YazdirmaPlani(benchmark::State &durum)
{
    const mirvane::UdfBelge &belge = olcumBelgesi();
    for (auto _ : durum)
        benchmark::DoNotOptimize(mirvane::belgePlani(belge, olcumYazilari()));
}
BENCHMARK(YazdirmaPlani)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void UdfdenPdf(benchmark::State &durum)
{
    const mirvane::UdfBelge &belge = olcumBelgesi();
    const mirvane::YaziTipleri &yaziTipleri = olcumYazilari();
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
