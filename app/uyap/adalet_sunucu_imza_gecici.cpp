// Until the signing flow can make a CMS over a digest, the signing endpoints
// refuse every request before the card is touched.
#include "adalet_sunucu.h"

using namespace Qt::StringLiterals;

namespace mirvane {

namespace {
QCoro::Task<Json> yok()
{
    throw KartHatasi(u"Bu imza işlemi henüz desteklenmiyor."_s);
    co_return Json();
}
} // namespace

QCoro::Task<Json> AdaletSunucu::_giris(Json govde, QString)
{
    _kayitBul(govde);
    return yok();
}

QCoro::Task<Json> AdaletSunucu::_ozetImza(Json govde, QString, bool)
{
    _kayitBul(govde);
    return yok();
}

QCoro::Task<Json> AdaletSunucu::_mirvane(Json govde, QString)
{
    _kayitBul(govde);
    return yok();
}

} // namespace mirvane
