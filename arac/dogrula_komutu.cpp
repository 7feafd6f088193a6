#include "cikti.h"
#include "kart/imza_kabi_udf.h"
#include "komutlar.h"

namespace mirvane::arac {
namespace {

Json imzaciSatiri(const ImzaciSonucu &s)
{
    Json satir;
    satir["ad"] = s.sertifika ? Json(utf8(s.sertifika->ad)) : Json(nullptr);
    satir["kimlikNo"] =
        s.sertifika && s.sertifika->kimlikNo ? Json(utf8(*s.sertifika->kimlikNo)) : Json(nullptr);
    satir["ozetUyumlu"] = s.ozetUyumlu;
    satir["imzaGecerli"] = s.imzaGecerli;
    satir["zaman"] = s.zaman ? Json(utf8(s.zaman->toUTC().toString(Qt::ISODate))) : Json(nullptr);
    return satir;
}

} // namespace

int dogrulaKomutu(const QStringList &dosyalar)
{
    if (dosyalar.isEmpty())
        return 2;
    int sonuc = 0;
    for (const QString &yol : dosyalar) {
        Json satir;
        satir["dosya"] = utf8(yol);
        QString hata;
        const OkunanDosya okunan = dosyaOku(yol);
        if (okunan.bayt) {
            try {
                const QList<ImzaciSonucu> imzacilar = Mirvane::dosyaDogrula(*okunan.bayt);
                bool gecerli = !imzacilar.isEmpty();
                Json liste = Json::array();
                for (const ImzaciSonucu &i : imzacilar) {
                    gecerli = gecerli && i.gecerli();
                    liste.push_back(imzaciSatiri(i));
                }
                satir["gecerli"] = gecerli;
                satir["imzacilar"] = std::move(liste);
                if (!gecerli)
                    sonuc = 1;
            } catch (const KartHatasi &h) {
                hata = h.mesaj();
            }
        } else {
            hata = okunan.hata;
        }
        if (!hata.isEmpty()) {
            satir["gecerli"] = false;
            satir["hata"] = utf8(hata);
            sonuc = 1;
        }
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
