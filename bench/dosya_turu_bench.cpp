// Detection plus preview of large files, in MB of file per second.
#include "altyapi/zip_arsivi.h"
#include "cekirdek/dosya_turu.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Word pool for the generated text, with Turkish letters so the files are multi-byte UTF-8.
const QStringList sozcukler = {
    u"mahkeme"_s, u"davacı"_s,    u"vekili"_s,    u"dilekçe"_s,  u"alacağın"_s, u"tahsili"_s,
    u"karar"_s,   u"duruşma"_s,   u"şüpheli"_s,   u"öğün"_s,     u"İstanbul"_s, u"esas"_s,
    u"gereği"_s,  u"düşünüldü"_s, u"sayılı"_s,    u"Kanun'un"_s, u"hükmü"_s,    u"uyarınca"_s,
    u"ve"_s,      u"ile"_s,       u"talebidir"_s, u"2026/123"_s, u"Çelik"_s,    u"Öğüt"_s,
};

// A sentence of sozcuk words drawn with repetition from the pool, joined by spaces and ending with
// a period.
QString cumle(QRandomGenerator &r, int sozcuk)
{
    QStringList parca;
    for (int i = 0; i < sozcuk; ++i)
        parca.append(sozcukler[r.bounded(int(sozcukler.size()))]);
    return parca.join(u' ') + u'.';
}

const QByteArray &metinDosyasi()
{
    // Built once on first use and kept, so generation stays outside the timed loop; the fixed seed
    // gives the same bytes on every run.
    static const QByteArray veri = [] {
        QRandomGenerator r(1);
        QByteArray v;
        // Lines of 14 words are added until the text reaches 25,000,000 bytes; the last line can
        // take it a little past.
        while (v.size() < 25'000'000)
            v += cumle(r, 14).toUtf8() + '\n';
        return v;
    }();
    return veri;
}

// About 8 MB of paragraph XML in three kinds of runs and 4.3 MB of pictures,
// as a long petition with scanned annexes would be: a 5 MB package.
const QByteArray &docxDosyasi()
{
    static const QByteArray veri = [] {
        QRandomGenerator r(2);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>";
        // Each paragraph has a bold justified run, a run with preserved spaces and a tab run with
        // an escaped ampersand, repeated until the XML passes 8,000,000 bytes.
        while (xml.size() < 8'000'000) {
            xml += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>" +
                   cumle(r, 3).toUtf8() + "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> " +
                   cumle(r, 12).toUtf8() + "</w:t></w:r><w:r><w:tab/><w:t>" + cumle(r, 4).toUtf8() +
                   " &amp; devamı</w:t></w:r></w:p>";
        }
        xml += "</w:body></w:document>";
        QList<mirvane::ZipGirdisi> girdiler = {{u"[Content_Types].xml"_s, "<Types/>"},
                                               {u"word/document.xml"_s, xml}};
        // Six random pictures of 720,000 bytes each, about 4.3 MB, which compression cannot
        // shrink.
        for (int i = 0; i < 6; ++i) {
            QByteArray resim(720'000, Qt::Uninitialized);
            // fillRange writes size/4 32-bit words, exactly covering the 720,000 bytes.
            r.fillRange(reinterpret_cast<quint32 *>(resim.data()), resim.size() / 4);
            girdiler.append({u"word/media/image%1.png"_s.arg(i + 1), resim});
        }
        return mirvane::ZipArsivi::yaz(girdiler);
    }();
    return veri;
}

// Incompressible members, so the archive itself is 25 MB.
const QByteArray &zipDosyasi()
{
    static const QByteArray veri = [] {
        QRandomGenerator r(3);
        QList<mirvane::ZipGirdisi> girdiler;
        for (int i = 0; i < 250; ++i) {
            QByteArray icerik(100'000, Qt::Uninitialized);
            r.fillRange(reinterpret_cast<quint32 *>(icerik.data()), icerik.size() / 4);
            // 250 members of 100,000 bytes spread over ten folders: i / 25 gives folders 0 to 9.
            girdiler.append({u"klasor%1/belge%2.bin"_s.arg(i / 25).arg(i), icerik});
        }
        return mirvane::ZipArsivi::yaz(girdiler);
    }();
    return veri;
}

void olc(benchmark::State &durum, const QByteArray &veri, const QString &ad,
         mirvane::DosyaTuru beklenen)
{
    // A wrong detection marks the benchmark with an error rather than timing the wrong path.
    if (mirvane::turBul(veri, ad) != beklenen)
        durum.SkipWithError("beklenen tür çıkmadı");
    for (auto _ : durum) {
        const mirvane::DosyaTuru tur = mirvane::turBul(veri, ad);
        const mirvane::Onizleme o = mirvane::onizle(veri, ad);
        benchmark::DoNotOptimize(tur);
        // Using the size of the preview's text or list keeps the preview from being optimised
        // away.
        benchmark::DoNotOptimize(o.metin ? o.metin->size() : o.liste.size());
    }
    durum.counters["MB"] = veri.size() / 1e6;
    // kIsIterationInvariantRate multiplies the file size by the iteration count and divides by the
    // time, giving MB per second.
    durum.counters["MB/s"] =
        benchmark::Counter(veri.size() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Metin25MB(benchmark::State &durum)
{
    olc(durum, metinDosyasi(), u"buyuk.txt"_s, mirvane::DosyaTuru::txt);
}

void Docx5MB(benchmark::State &durum)
{
    olc(durum, docxDosyasi(), u"buyuk.docx"_s, mirvane::DosyaTuru::docx);
}

void Zip25MB(benchmark::State &durum)
{
    olc(durum, zipDosyasi(), u"buyuk.zip"_s, mirvane::DosyaTuru::zip);
}

// Each runs for at least two seconds, measured in wall-clock time because UseRealTime times real
// rather than CPU time.
BENCHMARK(Metin25MB)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Docx5MB)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Zip25MB)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
