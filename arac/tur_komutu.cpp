#include "cekirdek/dosya_turu.h"
#include "cikti.h"
#include "komutlar.h"

#include <QFileInfo>

namespace mirvane::arac {

int turKomutu(const QStringList &dosyalar)
{
    if (dosyalar.isEmpty())
        return 2;
    int sonuc = 0;
    for (const QString &yol : dosyalar) {
        Json satir;
        satir["dosya"] = utf8(yol);
        const OkunanDosya okunan = dosyaOku(yol);
        if (!okunan.bayt) {
            satir["hata"] = utf8(okunan.hata);
            sonuc = 1;
        } else {
            const DosyaTuru tur = turBul(*okunan.bayt, QFileInfo(yol).fileName());
            satir["tur"] = utf8(turKodu(tur));
            satir["ad"] = utf8(turAdi(tur));
        }
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
