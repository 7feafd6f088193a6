#pragma once

// OpenSSL as an independent party in tests and benchmarks: it makes keys,
// certificates and reference signatures, and checks what the system builds.
// Never linked into the program.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <openssl/evp.h>
#include <optional>

namespace mirvane::test {

using Anahtar = std::shared_ptr<EVP_PKEY>;

Anahtar rsaAnahtari(int bit);
// "P-256", "P-384", or any OpenSSL curve name ("secp256k1", "brainpoolP256r1").
// A compressed key writes its point as 02/03 ‖ x into certificates.
Anahtar ecAnahtari(const char *egri, bool sikistirilmis = false);

struct SertifikaAyari {
    // Subject attributes in order, each its own RDN ("CN", "serialNumber", …).
    QList<QPair<QString, QString>> konu{
        {QStringLiteral("CN"), QStringLiteral("Ayşe Yılmaz")},
        {QStringLiteral("serialNumber"), QStringLiteral("12345678901")}};
    QList<QPair<QString, QString>> yayinci{{QStringLiteral("CN"), QStringLiteral("Deneme Kök SM")}};
    long seriNo = 1001;
    bool surumYok = false; // version 1: no [0] version element
    // 13 characters give UTCTime, 15 GeneralizedTime.
    QString baslangic = QStringLiteral("240101000000Z");
    QString bitis = QStringLiteral("20491231235959Z");
};

// A certificate for `anahtar`, signed by `imzalayan` (itself when null).
QByteArray sertifika(const Anahtar &anahtar, const SertifikaAyari &ayar = {},
                     const Anahtar &imzalayan = {});

// EVP_DigestSign: PKCS#1 v1.5 for RSA, DER ECDSA for EC.
QByteArray imzala(const Anahtar &anahtar, const QByteArray &veri, const EVP_MD *md);
bool dogrula(const Anahtar &anahtar, const QByteArray &veri, const QByteArray &imza,
             const EVP_MD *md);
// A DER ECDSA signature as r ‖ s, each `genislik` bytes (as cards answer).
QByteArray hamImza(const QByteArray &der, int genislik);
// An ECDSA DER signature with the given r and s (unsigned big-endian).
QByteArray ecdsaDer(const QByteArray &r, const QByteArray &s);

// OpenSSL's SigningCertificateV2 (SHA-256, with issuer and serial) for a certificate.
QByteArray signingCertificateV2(const QByteArray &sertifikaDer);

// CMS_sign with the given digest: detached or with the content embedded.
QByteArray cmsImzala(const Anahtar &anahtar, const QByteArray &sertifikaDer,
                     const QByteArray &icerik, const EVP_MD *md, bool ayrik);
// CMS_verify without chain checks; `icerik` for detached signatures. On
// failure `hata` gets OpenSSL's reason.
bool cmsDogrula(const QByteArray &cms, const std::optional<QByteArray> &icerik,
                QString *hata = nullptr);
// `openssl cms -verify -binary -noverify` run as the program itself: the
// content it verified and wrote out (the embedded one, or `ayrik` for a
// detached signature), or absent with OpenSSL's words in `hata`.
std::optional<QByteArray> opensslCmsKomutu(const QByteArray &cms,
                                           const std::optional<QByteArray> &ayrik = {},
                                           QString *hata = nullptr);
// The NIDs of the first signer's signed attributes, as OpenSSL reads them.
QList<int> imzaliOznitelikler(const QByteArray &cms);

} // namespace mirvane::test
