/*
 * Opens each file as a UDF document and adds its summary to that file's JSON row: edit state,
 * signature, zip entries, text and token counts, blocks and page margins. The row starts with
 * tamam false, which is set true only after UdfBelge::ac has returned.
 */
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
    // Written straight as text: a tree of half a million small objects took
    // most of the time and memory of a long document's summary.
    std::string bloklar = "[";
    // One object is reused for every block, its four keys overwritten each turn and serialised
    // with jsonMetni, so no tree of block objects is kept.
    Json b = {{"tur", ""}, {"metin", ""}, {"hiza", 0}, {"yalinParagraf", false}};
    for (const Blok &blok : belge.bloklar()) {
        // Until the first block is added the string holds only "[", size 1, so a comma goes before
        // every block but the first.
        if (bloklar.size() > 1)
            bloklar += ',';
        b["tur"] = utf8(blokTurAdi(blok.tur));
        b["metin"] = utf8(belge.metin(blok));
        b["hiza"] = belge.hiza(blok);
        b["yalinParagraf"] = blok.yalinParagraf;
        bloklar += jsonMetni(b);
    }
    bloklar += ']';
    // The hand-built array text goes in through hamJson instead of being rebuilt as a Json array.
    ozet["bloklar"] = hamJson(bloklar);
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
                            Json ozet = udfOzeti(belge);
                            // The summary's keys are moved into the row one by one, next to tamam.
                            for (auto &[ad, deger] : ozet.items())
                                satir[ad] = std::move(deger);
                            return true;
                        });
}

} // namespace mirvane::arac
