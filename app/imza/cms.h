#pragma once

#include "altyapi/zip_arsivi.h"
#include "imza/der.h"

#include <QDateTime>

#include <optional>

namespace mirvane {

// Raw DER elements of a certificate's tbsCertificate.
struct YayinciVeSeri {
    QByteArray yayinci; // issuer Name
    QByteArray seri;    // serialNumber INTEGER
};

// Builds the system's one signature container: a CMS SignedData with one
// signer, SHA-256 and CAdES-BES signed attributes; and takes the UDF
// container apart about its signature entry.
namespace Imza {

// Throws ImzaHatasi when the certificate cannot be split.
YayinciVeSeri yayinciVeSeri(const QByteArray &sertifika);

// contentType, signingTime (when `zamanEkle`), messageDigest,
// signingCertificateV2 and the extras, sorted as byte strings and
// concatenated, without the SET header. The signed bytes are
// Der::tlv(0x31, result).
QByteArray oznitelikler(const QByteArray &sertifika, const QByteArray &ozet, const QDateTime &zaman,
                        const QList<QByteArray> &ekler = {}, bool zamanEkle = true);

// The complete ContentInfo; `icerik` embedded when given (attached),
// otherwise detached.
QByteArray cms(const QByteArray &sertifika, const QByteArray &oznitelikler, const QByteArray &imza,
               bool ec, const std::optional<QByteArray> &icerik = std::nullopt);

// A card's ECDSA answer, raw r ‖ s of equal halves, as the DER
// Ecdsa-Sig-Value that CMS carries. Never guessed from the bytes: the card's
// answer is always raw.
QByteArray ecDer(const QByteArray &imza);

// The PKCS#1 v1.5 DigestInfo around a digest of the given kind.
QByteArray digestInfo(const QByteArray &ozet, OzetTuru tur = OzetTuru::sha256);

// The UDF container's file entries in ZIP order; ImzaHatasi when the
// bytes are not a readable ZIP.
QList<ZipGirdisi> udfAc(const QByteArray &udf);
// The entries again with one "sign.sgn" at the top level; any old
// signature entry (any folder, any letter case) is dropped. `kaynak`, the
// UDF the entries were read from, lets its unchanged entries be copied
// without compressing them again.
QByteArray udfYaz(const QList<ZipGirdisi> &girdiler, const QByteArray &imza, bool imzaBasta = false,
                  const QByteArray &kaynak = {});

} // namespace Imza

} // namespace mirvane
