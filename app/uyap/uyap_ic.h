#pragma once

// Helpers shared by the service's source files only.
#include "altyapi/zip_arsivi.h"
#include "imza/sertifika.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace mirvane::uyap_ic {

bool utf8Mi(const QByteArray &baytlar);

// The body of a request: blank (or not a POST) is an empty object, anything
// else must be a JSON object in strict UTF-8 (Hata otherwise).
nlohmann::ordered_json govdeCoz(const QByteArray &yontem, const QByteArray &govde);

// The envelope's JSON text: "data" (null on error) and "metadata". Long
// Base64 texts among the data's members go in as they are: the JSON library
// writes a text one character at a time, and a document sent back is megabytes.
QByteArray zarfMetni(const nlohmann::ordered_json &veri,
                     const std::optional<QString> &hata = std::nullopt);

// UTC as "2030-12-31T23:59:59.000+00:00"; empty when absent.
QString isoZaman(const std::optional<QDateTime> &zaman);

// The content bytes of the certificate's serialNumber INTEGER.
QByteArray seriBaytlari(const Sertifika &sertifika);

// The Base64 text under `anahtar` decoded strictly; absent or null is empty.
// Hata when it is not a text or not Base64.
QByteArray base64Coz(const nlohmann::ordered_json &govde, const char *anahtar);

// A UDF taken apart for the service: its entries, the top-level content.xml
// and sign.sgn, and the warning of an ambiguous container (empty when not).
struct UdfIcerigi {
    QList<ZipGirdisi> girdiler;
    QByteArray icerik;
    std::optional<QByteArray> imza;
    QString uyari;
};
// KartHatasi with the service's texts when it is no ZIP or has no text.
UdfIcerigi udfIcerigi(const QByteArray &udf);

} // namespace mirvane::uyap_ic
