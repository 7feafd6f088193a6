/*
 * Implements the verify subcommand: each file's UDF signatures are checked, and one line gives the
 * file's overall validity and one object per signer with its certificate name, ID number, digest
 * and signature results, time and status. The exit code is 1 when any file is not valid or cannot
 * be read.
 */
#include "cikti.h"
#include "imza/udf_imza.h"
#include "komutlar.h"

namespace mirvane::arac {
namespace {

const char *durumAdi(ImzaDurumu d)
{
    switch (d) {
    case ImzaDurumu::gecerli:
        return "gecerli";
    case ImzaDurumu::metinDegismis:
        return "metinDegismis";
    case ImzaDurumu::gecersiz:
        return "gecersiz";
    case ImzaDurumu::denetlenemedi:
        // Falls through to the text after the switch, which any value not listed also gets.
        break;
    }
    return "denetlenemedi";
}

Json imzaciSatiri(const ImzaciSonucu &s)
{
    Json satir;
    satir["ad"] = s.sertifika ? Json(utf8(s.sertifika->ad)) : Json(nullptr);
    satir["kimlikNo"] = secimli(s.sertifika ? s.sertifika->kimlikNo : std::nullopt);
    satir["ozetUyumlu"] = s.ozetUyumlu;
    satir["imzaGecerli"] = s.imzaGecerli;
    satir["zaman"] = zamanJson(s.zaman);
    satir["durum"] = durumAdi(s.durum());
    // The reason a signer could not be checked wins over a recorded defect.
    const QString neden = s.denetlenemedi.isEmpty() ? s.kusur : s.denetlenemedi;
    if (!neden.isEmpty())
        satir["neden"] = utf8(neden);
    return satir;
}

} // namespace

int dogrulaKomutu(const QStringList &dosyalar)
{
    // A file that cannot be read or checked gets gecerli false beside its error.
    return herDosyaIcin(dosyalar, Json{{"gecerli", false}},
                        [](const QString &, const QByteArray &bayt, Json &satir) {
                            const DosyaDogrulamasi d = UdfImza::dosyaDogrula(bayt);
                            Json liste = Json::array();
                            for (const ImzaciSonucu &i : d.imzacilar)
                                liste.push_back(imzaciSatiri(i));
                            satir["gecerli"] = d.gecerli();
                            satir["imzacilar"] = std::move(liste);
                            if (!d.kapUyarisi.isEmpty())
                                satir["uyari"] = utf8(d.kapUyarisi);
                            if (!d.denetlenemedi.isEmpty())
                                satir["neden"] = utf8(d.denetlenemedi);
                            // This result decides whether the file counts as good for the exit
                            // code.
                            return d.gecerli();
                        });
}

} // namespace mirvane::arac
