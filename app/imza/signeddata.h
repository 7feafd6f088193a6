#pragma once

#include "imza/der.h"

#include <optional>

namespace mirvane {

// A CMS SignedData kept as raw DER parts in file order, so that signers can
// be verified and merged without re-encoding anything.
struct SignedData {
    QByteArray versiyon;                      // the version INTEGER
    QList<QByteArray> ozetAlgoritmalari;      // members of digestAlgorithms
    QByteArray icerik;                        // encapContentInfo
    QList<QByteArray> sertifikalar;           // members of [0] certificates
    std::optional<QByteArray> iptalListeleri; // the whole [1] crls element
    QList<QByteArray> imzacilar;              // SignerInfos

    // From ContentInfo bytes; ImzaHatasi "imza kabı SignedData değil" when
    // the content type is another, or the DER reader's failures.
    static SignedData coz(const QByteArray &contentInfo);
    // Back to ContentInfo bytes, members in list order.
    static QByteArray yaz(const SignedData &sd);

    // The content an attached signature carries; absent when detached.
    std::optional<QByteArray> gomuluIcerik() const;

    // The place in `sertifikalar` of the certificate that SignerInfo `i`'s
    // sid names (issuer and serial, or subject key identifier); with no match
    // and a single certificate, that one. Absent otherwise.
    std::optional<qsizetype> imzaciSertifikasi(qsizetype i) const;
};

} // namespace mirvane
