#include "cekirdek/dosya_turu.h"
#include "cikti.h"
#include "komutlar.h"

#include <QFileInfo>

namespace mirvane::arac {
namespace {

Json secimli(const std::optional<QString> &metin)
{
    return metin ? Json(utf8(*metin)) : Json(nullptr);
}

} // namespace

int onizleKomutu(const QStringList &dosyalar)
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
            const Onizleme o = onizle(*okunan.bayt, QFileInfo(yol).fileName());
            Json liste = Json::array();
            for (const QString &satirMetni : o.liste)
                liste.push_back(utf8(satirMetni));
            satir["tur"] = utf8(turKodu(o.tur));
            satir["metin"] = secimli(o.metin);
            satir["liste"] = std::move(liste);
            satir["gorselSayisi"] = o.gorseller.size();
            satir["not"] = secimli(o.notu);
        }
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
