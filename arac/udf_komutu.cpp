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
    ozet["duzenlemeEngeli"] = secimli(belge.duzenlemeEngeli());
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
    return herDosyaIcin(dosyalar, Json{{"tamam", false}},
                        [](const QString &, const QByteArray &bayt, Json &satir) {
                            const UdfBelge belge = UdfBelge::ac(bayt);
                            satir["tamam"] = true;
                            satir.update(udfOzeti(belge));
                            return true;
                        });
}

} // namespace mirvane::arac
