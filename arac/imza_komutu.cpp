#include "cekirdek/imza_bilgi.h"
#include "cikti.h"
#include "komutlar.h"

using namespace Qt::StringLiterals;

namespace mirvane::arac {

int imzaKomutu(const QStringList &dosyalar)
{
    if (dosyalar.isEmpty())
        return 2;
    int sonuc = 0;
    for (const QString &yol : dosyalar) {
        Json satir;
        satir["dosya"] = utf8(yol);
        const OkunanDosya okunan = dosyaOku(yol);
        const std::optional<ImzIcerik> kap = okunan.bayt ? imzCoz(*okunan.bayt) : std::nullopt;
        if (!kap) {
            satir["hata"] = utf8(okunan.bayt ? u"Dosya bir imza kabı değil."_s : okunan.hata);
            sonuc = 1;
            satirYaz(satir);
            continue;
        }
        const std::optional<ImzaBilgisi> bilgi = imzaBilgisi(okunan.bayt);
        satir["imzaci"] = utf8(kap->imzaci);
        satir["yayinci"] = bilgi ? Json(utf8(bilgi->yayinci)) : Json(nullptr);
        satir["zaman"] =
            kap->zaman ? Json(utf8(kap->zaman->toUTC().toString(Qt::ISODate))) : Json(nullptr);
        satir["icerikBoyutu"] = kap->icerik ? Json(kap->icerik->size()) : Json(nullptr);
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
