// The RTF reader on any bytes: text or its own error, nothing else.
#include "cekirdek/dosya_turu_ic.h"
#include "fuzz_ortak.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray bayt(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    try {
        const QString metin = ic::rtf(bayt);
        FUZZ_DENETLE(metin == metin.trimmed(), "RTF metni kırpılmamış");
    } catch (const ic::OnizlemeHatasi &) {
    }
    return 0;
}
