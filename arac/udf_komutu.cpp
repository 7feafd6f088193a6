#include "cekirdek/udf_belge.h"
#include "cikti.h"
#include "komutlar.h"

namespace mirvane::arac {
namespace {

Json udfOzeti(const UdfBelge &belge)
{
    Json girdiler = Json::array();
    for (const ZipGirdisi &g : belge.girdiler())
        girdiler.push_back(utf8(g.ad));
    Json ozet;
    ozet["duzenlenebilir"] = belge.duzenlenebilir();
    ozet["duzenlemeEngeli"] =
        belge.duzenlemeEngeli() ? Json(utf8(*belge.duzenlemeEngeli())) : Json(nullptr);
    ozet["imzali"] = belge.imzali();
    ozet["girdiler"] = std::move(girdiler);
    ozet["metinUzunlugu"] = belge.duzMetin().size();
    ozet["jetonSayisi"] = belge.jetonlar().size();
    Json bloklar = Json::array();
    for (const Blok &blok : belge.bloklar()) {
        Json b;
        b["tur"] = utf8(blokTurAdi(blok.tur));
        b["metin"] = utf8(belge.metin(blok));
        b["hiza"] = belge.hiza(blok);
        b["yalinParagraf"] = blok.yalinParagraf;
        bloklar.push_back(std::move(b));
    }
    ozet["bloklar"] = std::move(bloklar);
    const SayfaBicimi sayfa = belge.sayfaBicimi();
    ozet["sayfa"] = {{"sol", sayfa.solKenar},
                     {"sag", sayfa.sagKenar},
                     {"ust", sayfa.ustKenar},
                     {"alt", sayfa.altKenar},
                     {"yatay", sayfa.yatay}};
    return ozet;
}

} // namespace

int udfKomutu(const QStringList &dosyalar)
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
                const UdfBelge belge = UdfBelge::ac(*okunan.bayt);
                satir["tamam"] = true;
                satir.update(udfOzeti(belge));
            } catch (const UdfHatasi &h) {
                hata = h.mesaj();
            }
        } else {
            hata = okunan.hata;
        }
        if (!hata.isEmpty()) {
            satir["tamam"] = false;
            satir["hata"] = utf8(hata);
            sonuc = 1;
        }
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
