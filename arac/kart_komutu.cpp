// mirvane-arac kart: a health check of the cards in the readers that never
// sends a PIN. For each reader: the card's profile and, after the card is
// prepared as the signing flow prepares it (layout or discovery,
// certificate), the holder, issuer, validity, key and, where the layout can
// report them with an empty VERIFY, the remaining PIN tries.
#include "cikti.h"
#include "imza/sertifika.h"
#include "kart/kart_hazirla.h"
#include "komutlar.h"

#include <QCoro/QCoroTask>

#include <iostream>

using namespace Qt::StringLiterals;

namespace mirvane::arac {
namespace {

// What the card shows before a PIN: its certificate's holder, issuer,
// validity and key, and the remaining tries where the layout can report them.
// An expired certificate is reported, not refused.
QCoro::Task<Json> ozet(const HazirKart &hazir)
{
    const Sertifika s = Sertifika::coz(hazir.sertifika);
    const std::optional<int> hak = co_await hazir.kart->kalanHak();
    Json j;
    j["sahip"] = utf8(s.ad);
    j["saglayici"] = utf8(s.yayinciAdi);
    j["baslangic"] = zamanJson(s.baslangic, Qt::ISODateWithMs);
    j["bitis"] = zamanJson(s.bitis, Qt::ISODateWithMs);
    j["gecerli"] = s.gecerli(QDateTime::currentDateTimeUtc());
    j["anahtar"] = utf8(s.anahtarTanimi());
    // 99 is the card saying the PIN is already verified: the count is unknown.
    j["kalanHak"] = hak && *hak != 99 ? Json(*hak) : Json(nullptr);
    co_return j;
}

// The card keys of one reader; the card is closed on every path.
QCoro::Task<Json> kartiOku(QString okuyucu, QByteArray atr, KartGunlugu gunluk)
{
    Json sonuc;
    std::shared_ptr<AcikKart> acik;
    QString hata;
    try {
        // A card that cannot sign here is not even opened.
        KartProfili profil = kartProfili(atr, gunluk);
        AcikKart a = co_await KartErisim::ac(okuyucu);
        acik = std::make_shared<AcikKart>(std::move(a));
        const HazirKart hazir = co_await kartHazirla(acik, std::move(profil), gunluk);
        Json okunan = co_await ozet(hazir);
        sonuc = std::move(okunan);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    if (acik)
        co_await acik->kapat();
    if (!hata.isEmpty())
        sonuc = Json{{"okunamadi", utf8(hata)}};
    co_return sonuc;
}

QCoro::Task<int> kartlar(KartGunlugu gunluk)
{
    QList<OkuyucuBilgisi> okuyucular;
    QString hata;
    try {
        QList<OkuyucuBilgisi> liste = co_await KartErisim::okuyucular();
        okuyucular = std::move(liste);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    if (!hata.isEmpty()) {
        satirYaz(Json{{"hata", utf8(hata)}});
        co_return 1;
    }
    if (okuyucular.isEmpty()) {
        std::cerr << "Kart okuyucu bulunamadı.\n";
        co_return 1;
    }
    int kod = 0;
    for (const OkuyucuBilgisi &o : okuyucular) {
        Json satir;
        satir["okuyucu"] = utf8(o.okuyucu);
        satir["kartVar"] = o.atr.has_value();
        if (o.atr) {
            const KartProfili profil = Uyum::kartBul(*o.atr);
            satir["atr"] = utf8(hex(*o.atr));
            satir["kart"] = utf8(profil.ad);
            satir["destek"] = utf8(destekEtiketi(profil.destek));
            const Json okunan = co_await kartiOku(o.okuyucu, *o.atr, gunluk);
            if (okunan.contains("okunamadi"))
                kod = 1;
            satir.update(okunan);
        }
        satirYaz(satir);
    }
    co_return kod;
}

} // namespace

int kartKomutu(const QStringList &argumanlar)
{
    bool gunlukYaz = false;
    for (const QString &a : argumanlar) {
        if (a != u"--gunluk")
            return 2;
        gunlukYaz = true;
    }
    const KartGunlugu gunluk = [gunlukYaz](const QString &satir) {
        if (gunlukYaz)
            std::cerr << satir.toStdString() << '\n';
    };
    return QCoro::waitFor(kartlar(gunluk));
}

} // namespace mirvane::arac
