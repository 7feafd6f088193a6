// The preview of any bytes: the first byte chooses the name's extension (and
// so, where the content does not decide, the kind and its extractor); the
// rest is the file. It never throws and never shows more than its limit.
#include "altyapi/sinirlar.h"
#include "cekirdek/dosya_turu.h"
#include "fuzz_ortak.h"
#include "fuzz_ortak_gui.h"

using namespace mirvane;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtGuiHazirla();
    if (boyut == 0)
        return 0;
    static const QStringList uzantilar = {
        u"udf"_s, u"pdf"_s, u"docx"_s, u"doc"_s, u"xlsx"_s, u"xls"_s, u"pptx"_s,
        u"ppt"_s, u"odt"_s, u"rtf"_s,  u"txt"_s, u"csv"_s,  u"xml"_s, u"html"_s,
        u"jpg"_s, u"png"_s, u"gif"_s,  u"bmp"_s, u"webp"_s, u"tif"_s, u"heic"_s,
        u"zip"_s, u"eyp"_s, u"json"_s, u"eml"_s, u"imz"_s,  u"bin"_s,
    };
    const QString ad = u"x."_s + uzantilar[veri[0] % uzantilar.size()];
    const QByteArray bayt(reinterpret_cast<const char *>(veri + 1),
                          static_cast<qsizetype>(boyut - 1));
    const Onizleme o = onizle(bayt, ad);
    FUZZ_DENETLE(o.tur == turBul(bayt, ad), "önizlemenin türü tespitle aynı değil");
    FUZZ_DENETLE(!o.metin || o.metin->size() <= sinir::onizlemeMetni, "metin sınırı aşıldı");
    FUZZ_DENETLE(o.gorseller.size() <= sinir::tiffSayfasi || o.tur != DosyaTuru::tif,
                 "TIFF sayfa sınırı aşıldı");
    return 0;
}
