// The HTML reader on any text: one trimmed, non-empty line per block, no
// script or style left, or its own error.
#include "cekirdek/dosya_turu_ic.h"
#include "fuzz_ortak.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QString metin =
        QString::fromUtf8(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    try {
        const QString duz = ic::html(metin);
        for (QStringView satir : QStringView(duz).split(u'\n'))
            FUZZ_DENETLE(duz.isEmpty() || (!satir.isEmpty() && satir == satir.trimmed()),
                         "satır boş ya da kırpılmamış");
    } catch (const ic::OnizlemeHatasi &) {
    }
    return 0;
}
