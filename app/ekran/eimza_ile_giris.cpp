/*
 * Runs an e-signature login as one coroutine: it asks for the provider and code, then opens the
 * card window with a login task. It returns that task's text result, or nothing on cancellation, a
 * lost parent or any other result kind.
 */
#include "eimza_ile_giris.h"

#include "giris/eimza_giris_gorev.h"
#include "giris_secim_penceresi.h"
#include "kart_imza_io.h"

#include <QPointer>

namespace mirvane {

QCoro::Task<std::optional<QString>> eimzaIleGiris(QWidget *ust)
{
    const QPointer<QWidget> baglam(ust);
    const std::optional<GirisSecimi> secim = co_await GirisSecimPenceresi::sor(ust);
    // A null `ust` is allowed; only a parent that existed and was destroyed while the choice
    // window was open ends the flow.
    if (!secim || (ust && !baglam))
        co_return std::nullopt;
    auto gorev = std::make_shared<GirisGorevi>(secim->saglayici, secim->kod);
    const std::optional<GorevSonucu> sonuc = co_await KartImzaPenceresi::ac(baglam, gorev);
    if (!sonuc)
        co_return std::nullopt;
    if (const QString *ileti = std::get_if<QString>(&*sonuc))
        co_return *ileti;
    co_return std::nullopt;
}

} // namespace mirvane
