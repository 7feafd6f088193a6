#include "yerel_hizmetler.h"

#include "ekran/giris_secim_penceresi.h"
#include "ekran/kart_imza_io.h"
#include "ekran/pin_penceresi.h"
#include "uyap/uyap_hizmeti.h"
#include "uygulama.h"
#include "yerel/yerel_sunucu.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// A document from the editor, signed in the desktop window over the main screen.
QCoro::Task<std::optional<YerelSonuc>> koprudenImzala(QByteArray udf, QString ad)
{
    QWidget *pencere = anaPencere();
    if (!pencere)
        co_return std::nullopt;
    pencereyiOneGetir();
    auto gorev = std::make_shared<DosyaImzaGorevi>(std::move(udf), std::move(ad), true,
                                                   YerelSunucu::ureticiAlani() + u" editörü"_s);
    const std::optional<GorevSonucu> sonuc = co_await KartImzaPenceresi::ac(pencere, gorev);
    if (!sonuc)
        co_return std::nullopt;
    const ImzaSonucu *imzali = std::get_if<ImzaSonucu>(&*sonuc);
    if (!imzali)
        co_return std::nullopt;
    co_return YerelSonuc{imzali->veri, imzali->dosyaAdi, imzali->imzaci};
}

// The UYAP service asks for PINs in the PIN window over the main window;
// without a window there is nobody to ask.
QCoro::Task<std::optional<PinBaytlari>> uyapPinPenceresi(AdaletIstek istek, KartHazir hazir)
{
    QWidget *ust = anaPencere();
    if (!ust)
        co_return std::nullopt;
    std::optional<PinBaytlari> pin =
        co_await PinPenceresi::sor(ust, std::move(istek), std::move(hazir));
    co_return pin;
}

} // namespace

void yerelHizmetleriBaslat()
{
    WebKoprusu::kancalariKur({koprudenImzala, [] { return acikKartPenceresi(); },
                              [](const QString &satir) { UyapHizmeti::gunlukYaz(satir); }});
    UyapHizmeti::pinSaglayiciKur(&uyapPinPenceresi);
    // The bridge first; the UYAP service after it, when uyap.json asks.
    UyapHizmeti::acilistaBaslat([]() -> QCoro::Task<> { return WebKoprusu::baslat(); });
}

} // namespace mirvane
