#include "cikti.h"

#include "altyapi/hata.h"
#include "cekirdek/dosya_oku_io.h"

#include <iostream>

using namespace Qt::StringLiterals;

namespace mirvane::arac {

std::string utf8(const QString &metin)
{
    return metin.toStdString();
}

void satirYaz(const Json &nesne)
{
    std::cout << nesne.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

OkunanDosya dosyaOku(const QString &yol)
{
    try {
        if (std::optional<QByteArray> bayt = yoldanOkuHemen(yol))
            return {std::move(bayt), {}};
        return {std::nullopt, u"Dosya bulunamadı: "_s + yol};
    } catch (const Hata &h) {
        return {std::nullopt, h.mesaj()};
    }
}

} // namespace mirvane::arac
