// ZIP archives as files bring them: listing and reading never crash, and what
// is read never exceeds the expansion limit it was given.
#include "altyapi/zip_arsivi.h"

#include "fuzz_ortak.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray arsiv(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    try {
        ZipArsivi::listele(arsiv);
    } catch (const ZipHatasi &) {
    }
    constexpr qint64 sinir = 4 * 1024 * 1024;
    try {
        qint64 toplam = 0;
        for (const ZipGirdisi &girdi : ZipArsivi::oku(arsiv, sinir))
            toplam += girdi.veri.size();
        FUZZ_DENETLE(toplam <= sinir, "açılan girdiler sınırı aşıyor");
    } catch (const ZipHatasi &) {
    }
    return 0;
}
