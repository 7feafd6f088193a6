#include "cikti.h"

#include "altyapi/hata.h"
#include "cekirdek/dosya_oku_io.h"

#include <QSaveFile>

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

bool dosyaYaz(const QString &yol, const QByteArray &bayt)
{
    QSaveFile dosya(yol);
    return dosya.open(QIODevice::WriteOnly) && dosya.write(bayt) == bayt.size() && dosya.commit();
}

} // namespace mirvane::arac
