#pragma once

// Helpers shared by the service's source files only.
#include "altyapi/zip_arsivi.h"
#include "imza/sertifika.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace mirvane::uyap_ic {

bool utf8Mi(const QByteArray &baytlar);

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
