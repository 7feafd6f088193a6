// A signed UDF as others may wrap it: whatever the container holds, a file
// the check calls valid shows exactly the text that was signed.
#include "imza/udf_imza.h"

#include "altyapi/zip_arsivi.h"
#include "cekirdek/udf_belge.h"
#include "fuzz_ortak.h"
#include "imza/imza_hatasi.h"
#include "imza/udf_kabi.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtHazirla();
    const QByteArray girdi(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    DosyaDogrulamasi sonuc;
    try {
        sonuc = UdfImza::dosyaDogrula(girdi);
    } catch (const ImzaHatasi &) {
        return 0;
    }
    if (!sonuc.gecerli())
        return 0;
    // Valid: the text the reader shows is the one the signature covers.
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(girdi);
    const UdfKabi kap = udfKabi(girdiler);
    FUZZ_DENETLE(kap.icerik && kap.imza && kap.uyari().isEmpty(), "geçerli dosyanın kabı belirsiz");
    try {
        UdfBelge belge = UdfBelge::ac(girdi);
        FUZZ_DENETLE(belge.imzali(), "geçerli denen belge imzasız okundu");
        FUZZ_DENETLE(belge.contentXml() == QString::fromUtf8(*kap.icerik),
                     "gösterilen metin imzalanan metin değil");
    } catch (const UdfHatasi &) {
        // Refused by the reader: nothing is shown, so nothing is misleading.
    }
    return 0;
}
