#include "cikti.h"

#include <QFile>
#include <QFileInfo>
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
    const QFileInfo bilgi(yol);
    if (!bilgi.exists())
        return {std::nullopt, u"Dosya bulunamadı: "_s + yol};
    QFile dosya(yol);
    if (bilgi.isDir() || !dosya.open(QIODevice::ReadOnly))
        return {std::nullopt, u"Dosya okunamadı: "_s + yol};
    return {dosya.readAll(), {}};
}

bool dosyaYaz(const QString &yol, const QByteArray &bayt)
{
    QSaveFile dosya(yol);
    return dosya.open(QIODevice::WriteOnly) && dosya.write(bayt) == bayt.size() && dosya.commit();
}

} // namespace mirvane::arac
