#pragma once

// OpenSSL as the independent judge of the signatures cards make in tests.
#include <QByteArray>
#include <QString>

namespace mirvane::test {

// True when `imza` is a valid signature of `veri` (SHA-256) under the key of
// the certificate: RSA PKCS#1 v1.5, or ECDSA given as r||s as cards answer.
bool opensslDogrula(const QByteArray &sertifikaDer, const QByteArray &veri, const QByteArray &imza);

// RSA: the opened signature block as hex, its first 8 and last 56 bytes.
QString opensslBlok(const QByteArray &sertifikaDer, const QByteArray &imza);

} // namespace mirvane::test
