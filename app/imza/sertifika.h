#pragma once

#include "imza/der.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace mirvane {

// An X.509 signing certificate as the system sees it: whose it is, when it
// is valid and its public key. Built once by `coz`, never changed after.
struct Sertifika {
    QByteArray der;                     // the whole certificate as read
    QString ad;                         // last subject commonName, or empty
    std::optional<QString> kimlikNo;    // last subject serialNumber, as written
    QString yayinciAdi;                 // first issuer commonName, or empty
    QString yayinciSonAdi;              // last issuer commonName, as the file view shows it
    std::optional<QDateTime> baslangic; // notBefore, UTC
    std::optional<QDateTime> bitis;     // notAfter, UTC
    std::optional<mpz_class> modul;     // RSA
    std::optional<mpz_class> us;        // RSA public exponent
    std::optional<QString> egri;        // "P-256" or "P-384"; absent for other curves
    std::optional<mpz_class> noktaX;    // EC point, when given uncompressed
    std::optional<mpz_class> noktaY;
    // Why the key cannot check signatures (unsupported type or curve, an RSA
    // key beyond what cards make); empty when it can.
    QString anahtarEngeli;

    // Real cards hold RSA keys of 2048 to 4096 bits; a larger key from a file
    // would only make a check slow.
    static constexpr size_t enBuyukRsaBiti = 4096;

    // Throws ImzaHatasi on structurally broken input. Unreadable validity
    // times, unknown key algorithms and curves do not fail the parse.
    static Sertifika coz(const QByteArray &der);

    // Both bounds inclusive; an absent bound does not restrict.
    bool gecerli(const QDateTime &an) const;
    // "RSA 2048", "ECC P-256" or "bilinmeyen anahtar".
    QString anahtarTanimi() const;
    // An RSA signature block opened with the public key, for the signing
    // command search's log: first 8 bytes, "…", last 56 bytes.
    QString blokCoz(const QByteArray &blok) const;

    // Whether `imza` over `imzali` verifies with this certificate's key
    // (RSA PKCS#1 v1.5 or ECDSA on P-256/P-384), the signature value as CMS
    // and X.509 carry it: for ECDSA the DER SEQUENCE of r and s, exactly.
    // Never throws: anything malformed is false.
    bool dogrula(const QByteArray &imzali, const QByteArray &imza,
                 OzetTuru ozetTuru = OzetTuru::sha256) const;
    // The same for a card's answer: for ECDSA raw r ‖ s of exactly twice the
    // curve's field size.
    bool kartImzasiDogrula(const QByteArray &imzali, const QByteArray &imza,
                           OzetTuru ozetTuru = OzetTuru::sha256) const;

    bool rsaMi() const { return modul.has_value(); }
    // The test the signing flow uses to choose the ECDSA form.
    bool ecMi() const { return egri.has_value() || (!modul && noktaX); }
};

// UTCTime (two-digit year, 19YY above 49) or GeneralizedTime, as UTC; the
// digits after the seconds are ignored. Absent when the digits cannot be read.
std::optional<QDateTime> derZamani(const QByteArray &tampon, const DerOge &oge);

} // namespace mirvane
