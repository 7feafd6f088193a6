#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace sanal {

// The card's key pair and certificate (OpenSSL), made fresh or read from files.
class Anahtar {
public:
    enum class Tur { rsa, ec };

    // A new key with a certificate for `sahip` (11-digit serialNumber `tckn`),
    // issued by a throw-away test CA and valid from an hour ago for a year.
    static Anahtar uret(Tur tur, const QString &sahip, const QString &tckn);
    // PEM private key and PEM or DER certificate.
    static Anahtar dosyadan(const QString &anahtarYolu, const QString &sertifikaYolu);

    Tur tur() const { return m_tur; }
    const QByteArray &sertifikaDer() const { return m_sertifika; }

    // RSA: PKCS#1 v1.5 block over `girdi` as given (a DigestInfo) — raw bytes.
    // EC: ECDSA over `girdi` as a finished hash — r||s, each as wide as the order.
    QByteArray imzala(const QByteArray &girdi) const;

private:
    Tur m_tur = Tur::rsa;
    std::shared_ptr<EVP_PKEY> m_anahtar;
    QByteArray m_sertifika;
};

} // namespace sanal
