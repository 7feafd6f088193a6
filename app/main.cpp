#include "main.h"

#include "ana_ekran.h"
#include "ekran/pin_penceresi.h"
#include "uyap/uyap_hizmeti.h"
#include "uygulama.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QStringList &baslangicListesi()
{
    static QStringList liste;
    return liste;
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

const QStringList &baslangicDosyalari()
{
    return baslangicListesi();
}

BaslangicIstegi baslangicIstegi(const QStringList &argumanlar)
{
    static const QString ekranOneki = u"--ekran="_s;
    BaslangicIstegi istek;
    bool ekranBulundu = false;
    for (const QString &arguman : argumanlar) {
        if (!arguman.startsWith(u"--")) {
            istek.dosyalar.append(arguman);
        } else if (!ekranBulundu && arguman.startsWith(ekranOneki)) {
            istek.ekran = arguman.mid(ekranOneki.size());
            ekranBulundu = true;
        }
    }
    return istek;
}

bool main(const QStringList &argumanlar)
{
    baslangicListesi() = argumanlar;
    const bool kuruldu = MirvaneUygulamasi::kur() != nullptr;
    // Not awaited: the UYAP service starts, when uyap.json asks, while the window draws.
    if (kuruldu) {
        UyapHizmeti::pinSaglayiciKur(&uyapPinPenceresi);
        UyapHizmeti::acilistaBaslat();
    }
    return kuruldu;
}

void sonrakiBaslangic(const QStringList &argumanlar)
{
    QWidget *pencere = anaPencere();
    if (!pencere)
        return;
    pencere->setWindowState((pencere->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    pencere->show();
    pencere->raise();
    pencere->activateWindow();
    if (auto *ekran = pencere->findChild<AnaEkran *>())
        ekran->baslangiciPlanla(argumanlar);
}

} // namespace mirvane
