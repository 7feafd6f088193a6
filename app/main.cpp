#include "main.h"

#include "ana_ekran.h"
#include "uygulama.h"
#include "yerel_hizmetler.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QStringList &baslangicListesi()
{
    static QStringList liste;
    return liste;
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
    if (!MirvaneUygulamasi::kur())
        return false;
    yerelHizmetleriBaslat();
    return true;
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
