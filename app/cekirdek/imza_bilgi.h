#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace mirvane {

// Who signed a CMS SignedData container, for display only: nothing here is
// verified. The signer is the certificate the first SignerInfo names.
struct ImzaBilgisi {
    QString imzaci;                 // subject common name of the signer's certificate
    QString yayinci;                // issuer common name of that certificate
    std::optional<QDateTime> zaman; // signingTime of the first signer, UTC
};

// A signature container's content, as the file view shows it.
struct ImzIcerik {
    QString imzaci;
    std::optional<QDateTime> zaman;
    std::optional<QByteArray> icerik; // absent for a detached signature
};

// Absent when the input is absent, shorter than 16 bytes, holds no
// certificates or cannot be walked. Never throws.
std::optional<ImzaBilgisi> imzaBilgisi(const std::optional<QByteArray> &veri);

// Absent when the structure cannot be read. Never throws.
std::optional<ImzIcerik> imzCoz(const QByteArray &veri);

// Why the bytes are no signature container (another CMS content type such as
// envelopedData, a broken structure); empty when they are one.
QString imzaKabiSorunu(const QByteArray &veri);

} // namespace mirvane
