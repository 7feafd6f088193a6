// The strict DER reader: any input is read or refused with its error, never
// more; what the BER converter gives is strict DER.
#include "imza/der.h"

#include "fuzz_ortak.h"
#include "imza/imza_hatasi.h"

using namespace mirvane;

namespace {

void gez(const QByteArray &tampon, const DerOge &oge, int derinlik)
{
    // Bit 6 of the tag: constructed. The reader itself bounds nothing deeper
    // than the buffer, so the walk stops where real structures end.
    if (derinlik > 64 || !(oge.etiket & 0x20))
        return;
    for (const DerOge &cocuk : Der::cocuklar(tampon, oge)) {
        FUZZ_DENETLE(cocuk.bas >= oge.icBas && cocuk.son <= oge.son, "alt öğe üstünün dışında");
        gez(tampon, cocuk, derinlik + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray girdi(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    bool katiDer = false;
    try {
        const DerOge kok = Der::tek(girdi);
        FUZZ_DENETLE(kok.bas == 0 && kok.son == girdi.size(), "tek öğe tamponu doldurmuyor");
        gez(girdi, kok, 0);
        katiDer = true;
    } catch (const ImzaHatasi &) {
    }
    // What the converter gives is strict DER, converting it again changes
    // nothing, and input the strict reader took comes back as it was.
    try {
        const QByteArray donusen = berdenDer(girdi);
        try {
            Der::tek(donusen);
        } catch (const ImzaHatasi &) {
            FUZZ_DENETLE(false, "BER dönüşümü DER vermedi");
        }
        FUZZ_DENETLE(berdenDer(donusen) == donusen, "BER dönüşümü ikinci kez değiştirdi");
        FUZZ_DENETLE(!katiDer || donusen == girdi, "BER dönüşümü DER girdiyi değiştirdi");
    } catch (const ImzaHatasi &) {
        // Refused, e.g. a split OCTET STRING whose segments are not strings.
    }
    return 0;
}
