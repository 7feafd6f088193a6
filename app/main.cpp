#include "main.h"

#include "uygulama.h"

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
            if (!istek.dosya)
                istek.dosya = arguman;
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
    return MirvaneUygulamasi::kur() != nullptr;
}

} // namespace mirvane
