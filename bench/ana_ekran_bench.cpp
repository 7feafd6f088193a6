// From the open command to the first painted page of a UDF document, and
// how long the rest takes to fill in while the window answers.
#include "altyapi/diyaloglar.h"
#include "ana_ekran.h"
#include "belge_gorunumu.h"
#include "ornek_udf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The benchmark never opens a dialog.
class DiyalogYok : public mirvane::Diyaloglar {
public:
    QCoro::Task<QList<mirvane::SecilenDosya>> dosyalarSec(QString) override { co_return {}; }
    QCoro::Task<std::optional<QString>> kaydet(QByteArray, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> klasorSec(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> sor(QString, QString, QString, QString) override { co_return false; }
    QCoro::Task<mirvane::KayitCevabi> kaydedilsinMi(QString, QString) override
    {
        co_return mirvane::KayitCevabi::vazgec;
    }
};

// The process's CPU time (POSIX; elapsed time on Windows).
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

class BoyamaBekcisi : public QObject {
public:
    bool boyandi = false;
    bool eventFilter(QObject *, QEvent *olay) override
    {
        if (olay->type() == QEvent::Paint)
            boyandi = true;
        return false;
    }
};

// Argument 0: the ~10 MB document (18,000 paragraphs); 1: the PDF
// benchmark's document (1,650 paragraphs, 100 tables, 20 pictures).
void IlkBoyamayaKadar(benchmark::State &durum)
{
    mirvane::bench::OrnekUdfAyari ayar;
    if (durum.range(0) == 1)
        ayar = {.paragraf = 1650, .obekSayisi = 4, .tabloSayisi = 100, .gorselSayisi = 20};
    const QByteArray udf = mirvane::bench::ornekUdf(ayar);
    DiyalogYok diyaloglar;
    double doldurma = 0, doldurmaCpu = 0, enUzunAdim = 0;
    for (auto _ : durum) {
        durum.PauseTiming();
        mirvane::AnaEkran ekran(diyaloglar);
        ekran.resize(1280, 720);
        ekran.show();
        QCoreApplication::processEvents();
        BoyamaBekcisi bekci;
        auto *gorunum = ekran.findChild<mirvane::BelgeGorunumu *>();
        gorunum->viewport()->installEventFilter(&bekci);
        durum.ResumeTiming();

        ekran.durum().yukle(udf, u"buyuk.udf"_s);
        while (!bekci.boyandi)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        durum.PauseTiming();
        // The rest of the document fills in while the window answers; the
        // longest single wait between two event-loop turns is what a user feels.
        QElapsedTimer toplam, adim;
        toplam.start();
        const double cpuBas = cpuMs();
        qint64 enUzun = 0;
        while (!gorunum->tamamlandi()) {
            adim.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            enUzun = std::max(enUzun, adim.elapsed());
        }
        doldurma += double(toplam.elapsed());
        // What the fill-in costs, whatever else the machine runs meanwhile.
        doldurmaCpu += cpuMs() - cpuBas;
        enUzunAdim += double(enUzun);
        gorunum->viewport()->removeEventFilter(&bekci);
        durum.ResumeTiming();
    }
    // Means over the iterations.
    const auto ortalama = [&](double toplam) {
        return benchmark::Counter(toplam, benchmark::Counter::kAvgIterations);
    };
    durum.counters["doldurmaMs"] = ortalama(doldurma);
    durum.counters["doldurmaCpuMs"] = ortalama(doldurmaCpu);
    durum.counters["enUzunAdimMs"] = ortalama(enUzunAdim);
    durum.counters["MB"] = mirvane::bench::ornekContentXml(ayar).size() / 1e6;
}

BENCHMARK(IlkBoyamayaKadar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication uygulama(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
