// Reading a ~10 MB UDF against libxml2's full parse of the same content.xml.
#include "cekirdek/udf_belge.h"
#include "ornek_udf.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <libxml/parser.h>
#include <map>

namespace {

// Default settings (18000 paragraphs, 5 tables, no images), shared by both benchmarks so they read
// the same content.
const mirvane::bench::OrnekUdfAyari ayar{};

const QByteArray &udf()
{
    // Built on first call and reused after that.
    static const QByteArray dosya = mirvane::bench::ornekUdf(ayar);
    return dosya;
}

const QByteArray &contentXml()
{
    static const QByteArray xml = mirvane::bench::ornekContentXml(ayar);
    return xml;
}

void UdfBelgeAc(benchmark::State &durum)
{
    for (auto _ : durum) {
        auto belge = mirvane::UdfBelge::ac(udf());
        // Using the token count keeps the open from being optimised away.
        benchmark::DoNotOptimize(belge.jetonlar().size());
    }
    // MB gives the size of content.xml, not of the zipped file.
    durum.counters["MB"] = contentXml().size() / 1e6;
}

void Libxml2Ayristir(benchmark::State &durum)
{
    for (auto _ : durum) {
        // NONET turns off network fetches. HUGE lifts libxml2's size limits for this large
        // document.
        xmlDocPtr belge = xmlReadMemory(contentXml().constData(), int(contentXml().size()),
                                        "content.xml", "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
        benchmark::DoNotOptimize(belge);
        xmlFreeDoc(belge);
    }
    durum.counters["MB"] = contentXml().size() / 1e6;
}

BENCHMARK(UdfBelgeAc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Libxml2Ayristir)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the ratio of the two after the usual table.
class OranRaporu : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &kosular) override
    {
        ConsoleReporter::ReportRuns(kosular);
        for (const Run &k : kosular)
            sureler[k.benchmark_name()] = k.GetAdjustedRealTime();
    }
    // Returns the first run whose name starts with ad, or 0 if there is none. With 0, main prints
    // no ratio, for example when a filter skipped one benchmark.
    double sure(const std::string &ad) const
    {
        for (const auto &[isim, deger] : sureler) {
            if (isim.rfind(ad, 0) == 0)
                return deger;
        }
        return 0;
    }
    std::map<std::string, double> sureler;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    xmlInitParser();
    OranRaporu rapor;
    benchmark::RunSpecifiedBenchmarks(&rapor);
    const double udfSure = rapor.sure("UdfBelgeAc");
    const double xmlSure = rapor.sure("Libxml2Ayristir");
    // Times are in milliseconds, as set by Unit. An oran below 1 means UdfBelge::ac was faster.
    if (udfSure > 0 && xmlSure > 0)
        std::printf("content.xml %.1f MB: UdfBelge::ac %.1f ms, libxml2 %.1f ms, oran %.2f\n",
                    contentXml().size() / 1e6, udfSure, xmlSure, udfSure / xmlSure);
    xmlCleanupParser();
    benchmark::Shutdown();
    return 0;
}
