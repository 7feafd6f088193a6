// A UDF laid out on pages: whatever its page format, paragraph attributes,
// styles, tab stops, tables, page numbers and form data say, the layout either refuses it with a
// UdfHatasi or gives pages of finite positions on a paper of finite size.
#include "cekirdek/sayfa_duzeni.h"

#include "cekirdek/pdf_cikti.h"
#include "fuzz_ortak.h"

#include <QGuiApplication>

#include <cmath>

using namespace mirvane;

namespace {

const YaziTipleri *yazilar = nullptr;

bool sonlu(QPointF n)
{
    return std::isfinite(n.x()) && std::isfinite(n.y());
}

} // namespace

// fontconfig keeps its font caches where LeakSanitizer cannot see them; they
// are made once per process, not per input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    yazilar = new YaziTipleri(yaziTipleriniYukle());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray dosya(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    try {
        const UdfBelge belge = UdfBelge::ac(dosya);
        const SayfaDuzeni duzen = sayfalariDiz(belgePlani(belge, *yazilar));
        const qsizetype bloklar = belge.bloklar().size();
        FUZZ_DENETLE(!duzen.sayfalar.isEmpty(), "sayfasız düzen");
        FUZZ_DENETLE(std::isfinite(duzen.kagit.width()) && std::isfinite(duzen.kagit.height()) &&
                         duzen.kagit.width() > 0 && duzen.kagit.height() > 0,
                     "kağıt boyutu geçersiz");
        for (const DuzenSayfasi &s : duzen.sayfalar) {
            for (const SayfaSozcugu &w : s.sozcukler)
                FUZZ_DENETLE(sonlu(w.taban) && !w.metin.isEmpty(), "sözcük yeri geçersiz");
            for (const QLineF &c : s.cizgiler)
                FUZZ_DENETLE(sonlu(c.p1()) && sonlu(c.p2()), "çizgi yeri geçersiz");
            for (const SayfaGorseli &g : s.gorseller)
                FUZZ_DENETLE(sonlu(g.kutu.topLeft()) && sonlu(g.kutu.bottomRight()),
                             "görsel yeri geçersiz");
            // A tap finds a block of the document at a finite place.
            for (const SayfaBolgesi &b : s.bolgeler)
                FUZZ_DENETLE(b.blok >= 0 && b.blok < bloklar && sonlu(b.alan.topLeft()) &&
                                 sonlu(b.alan.bottomRight()),
                             "blok yeri geçersiz");
        }
    } catch (const UdfHatasi &) {
    }
    return 0;
}
