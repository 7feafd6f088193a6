// A file handed to the signing flow as a UDF: it is refused with the flow's
// own error, or what gets signed is exactly the text the signed document
// will show, in a container that is not ambiguous.
#include "altyapi/zip_arsivi.h"
#include "fuzz_ortak.h"
#include "imza/cms.h"
#include "imza/der.h"
#include "imza/udf_kabi.h"
#include "kart/imza_akisi.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtHazirla();
    const QByteArray girdi(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    const ImzaAkisi akis({});
    ImzaAkisi::OkunanBelge okunan;
    try {
        okunan = akis._hazirla(girdi, QStringLiteral("belge.udf"), true);
    } catch (const KartHatasi &) {
        return 0;
    }
    FUZZ_DENETLE(okunan.girdiler.has_value(), "UDF girdileri yok");
    const QByteArray imza("yeni imza");
    QByteArray imzali;
    try {
        imzali = Imza::udfYaz(*okunan.girdiler, imza);
    } catch (const Hata &) {
        return 0; // a container the writer refuses is not signed either
    }
    const UdfKabi kap = udfKabi(ZipArsivi::oku(imzali));
    FUZZ_DENETLE(kap.uyari().isEmpty(), "imzalı belge belirsiz");
    FUZZ_DENETLE(kap.imza == imza, "imzalı belgede yeni imza yok");
    FUZZ_DENETLE(kap.icerik && sha256(*kap.icerik) == okunan.ozet,
                 "imzalanan metin gösterilecek metin değil");
    return 0;
}
