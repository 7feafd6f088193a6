// Preparing a card for signing up to the point where a PIN would be asked
// for: the same steps for the signing flow and the tool's card check.
#include "kart_hazirla.h"

#include "imza/der.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The application of the card's layout, found or discovered; false when
// neither the layout nor discovery gives one that can be selected.
QCoro::Task<bool> uygulamaBul(Kart &kart)
{
    const KartDuzeni d = kart.duzen();
    if (const std::optional<QString> model = Uyum::idprimeKesfiGerekir(d)) {
        const std::optional<KartDuzeni> bulunan = co_await kart.idprimeKesfet(*model);
        if (!bulunan)
            co_return false;
        const bool secildi = co_await kart.uygulamaSec();
        co_return secildi;
    }
    const bool secildi = co_await kart.uygulamaSec();
    if (secildi)
        co_return true;
    kart.yaz(u"Profil düzeni ("_s + d.ad + u") tutmadı; kartın PKCS#15 dizini aranıyor."_s);
    const std::optional<KartDuzeni> bulunan = co_await kart.kesfet();
    if (!bulunan)
        co_return false;
    const bool yeniden = co_await kart.uygulamaSec();
    co_return yeniden;
}

} // namespace

KartProfili kartProfili(const QByteArray &atr, const KartGunlugu &gunluk)
{
    KartProfili p = Uyum::kartBul(atr);
    if (gunluk)
        gunluk(u"Kart: "_s + p.ad + u" ("_s + destekEtiketi(p.destek) + u") · ATR "_s + hex(atr));
    if (p.destek == Destek::taninir)
        throw KartHatasi(p.ad + u": "_s + p.notlar);
    return p;
}

QCoro::Task<HazirKart> kartHazirla(std::shared_ptr<ApduKanali> kanal, KartProfili profil,
                                   KartGunlugu gunluk)
{
    auto kart = std::make_shared<Kart>(std::move(kanal), profil.duzen.value_or(Uyum::akis252()),
                                       std::move(gunluk));
    const bool hazir = co_await uygulamaBul(*kart);
    if (!hazir)
        throw KartHatasi(u"kartta imza uygulaması bulunamadı ("_s + kart->duzen().ad + u")"_s);
    QByteArray sertifika = co_await kart->sertifikaOku();
    co_return HazirKart{std::move(profil), std::move(kart), std::move(sertifika)};
}

} // namespace mirvane
