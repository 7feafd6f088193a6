// Signature containers as files bring them (.imz, .p7s, sign.sgn): the
// SignedData reader, the certificates in it, the signer details for display
// and the whole-file check never crash; what is read is written back as read.
#include "cekirdek/imza_bilgi.h"
#include "fuzz_ortak.h"
#include "imza/imza_hatasi.h"
#include "imza/sertifika.h"
#include "imza/signeddata.h"
#include "imza/udf_imza.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtHazirla();
    const QByteArray girdi(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    try {
        const SignedData sd = SignedData::coz(girdi);
        FUZZ_DENETLE(SignedData::yaz(sd) == girdi, "SignedData okunduğu gibi yazılmadı");
        for (const QByteArray &sertifika : sd.sertifikalar) {
            try {
                Sertifika::coz(sertifika);
            } catch (const ImzaHatasi &) {
            }
        }
        for (qsizetype i = 0; i < sd.imzacilar.size(); ++i) {
            const std::optional<qsizetype> s = sd.imzaciSertifikasi(i);
            FUZZ_DENETLE(!s || (*s >= 0 && *s < sd.sertifikalar.size()), "imzacı sertifikası yok");
        }
        sd.gomuluIcerik();
    } catch (const ImzaHatasi &) {
    }
    imzaBilgisi(girdi);
    imzCoz(girdi);
    try {
        const DosyaDogrulamasi sonuc = UdfImza::dosyaDogrula(girdi);
        if (sonuc.gecerli())
            FUZZ_DENETLE(!sonuc.imzacilar.isEmpty() && sonuc.kapUyarisi.isEmpty(),
                         "geçerli denen dosyada imzacı yok ya da kap belirsiz");
    } catch (const ImzaHatasi &) {
    }
    return 0;
}
