/*
 * Implements the subcommand that reports an attached signature container's signer, issuer, time
 * and content size, one line per file.
 */
#include "altyapi/hata.h"
#include "cekirdek/imza_bilgi.h"
#include "cikti.h"
#include "komutlar.h"

using namespace Qt::StringLiterals;

namespace mirvane::arac {

int imzaKomutu(const QStringList &dosyalar)
{
    return herDosyaIcin(
        dosyalar, Json::object(), [](const QString &, const QByteArray &bayt, Json &satir) {
            const std::optional<ImzIcerik> kap = imzCoz(bayt);
            if (!kap) {
                const QString sorun = imzaKabiSorunu(bayt);
                // The thrown Hata becomes the line's error, so a file that is not a container
                // fails with only its name and message.
                throw Hata(sorun.isEmpty() ? u"Dosya bir imza kabı değil."_s
                                           : u"Dosya bir imza kabı değil ("_s + sorun + u")."_s);
            }
            const std::optional<ImzaBilgisi> bilgi = imzaBilgisi(bayt);
            satir["imzaci"] = utf8(kap->imzaci);
            satir["yayinci"] = bilgi ? Json(utf8(bilgi->yayinci)) : Json(nullptr);
            satir["zaman"] = zamanJson(kap->zaman);
            // Null when the container holds no content.
            satir["icerikBoyutu"] = kap->icerik ? Json(kap->icerik->size()) : Json(nullptr);
            // Every file that decodes as a container counts as good, even without issuer
            // information.
            return true;
        });
}

} // namespace mirvane::arac
