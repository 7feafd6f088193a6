#include "cikti.h"
#include "imza/udf_imza.h"
#include "komutlar.h"

namespace mirvane::arac {
namespace {

Json imzaciSatiri(const ImzaciSonucu &s)
{
    Json satir;
    satir["ad"] = s.sertifika ? Json(utf8(s.sertifika->ad)) : Json(nullptr);
    satir["kimlikNo"] = secimli(s.sertifika ? s.sertifika->kimlikNo : std::nullopt);
    satir["ozetUyumlu"] = s.ozetUyumlu;
    satir["imzaGecerli"] = s.imzaGecerli;
    satir["zaman"] = zamanJson(s.zaman);
    return satir;
}

} // namespace

int dogrulaKomutu(const QStringList &dosyalar)
{
    return herDosyaIcin(dosyalar, Json{{"gecerli", false}},
                        [](const QString &, const QByteArray &bayt, Json &satir) {
                            const QList<ImzaciSonucu> imzacilar = Mirvane::dosyaDogrula(bayt);
                            bool gecerli = !imzacilar.isEmpty();
                            Json liste = Json::array();
                            for (const ImzaciSonucu &i : imzacilar) {
                                gecerli = gecerli && i.gecerli();
                                liste.push_back(imzaciSatiri(i));
                            }
                            satir["gecerli"] = gecerli;
                            satir["imzacilar"] = std::move(liste);
                            return gecerli;
                        });
}

} // namespace mirvane::arac
