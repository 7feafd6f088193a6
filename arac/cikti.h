#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace mirvane::arac {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &metin);

// One JSON object on one line of standard output.
void satirYaz(const Json &nesne);

// The file's bytes, or the finished message why it could not be read.
struct OkunanDosya {
    std::optional<QByteArray> bayt;
    QString hata;
};
OkunanDosya dosyaOku(const QString &yol);

// Writes the file whole (through a temporary beside it); false on failure.
bool dosyaYaz(const QString &yol, const QByteArray &bayt);

} // namespace mirvane::arac
