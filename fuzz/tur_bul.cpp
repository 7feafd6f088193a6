// Kind detection of any bytes under names that steer it: it never throws and
// always gives one of the kinds; the coarse class holds its form.
#include "cekirdek/dosya_turu.h"
#include "fuzz_ortak.h"

using namespace mirvane;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray bayt(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    static const QString adlar[] = {u"x"_s,     u"x.udf"_s, u"x.eyp"_s, u"x.json"_s,
                                    u"x.eml"_s, u"x.csv"_s, u"x.imz"_s, u"x.bmp"_s};
    for (const QString &ad : adlar) {
        const DosyaTuru tur = turBul(bayt, ad);
        FUZZ_DENETLE(int(tur) >= 0 && tur <= DosyaTuru::bilinmeyen, "tür aralık dışında");
        FUZZ_DENETLE(!turAdi(tur).isEmpty(), "türün adı yok");
    }
    const QString sinif = kabaSinif(bayt);
    FUZZ_DENETLE(sinif == u"metin" || sinif == u"zip" || sinif == u"ole" ||
                     (sinif.startsWith(u"ikili:") && sinif.size() <= 14),
                 "kaba sınıf biçimsiz");
    return 0;
}
