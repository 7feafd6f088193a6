/*
 * Checks signatures made by cards using OpenSSL. The certificate's public key is read from its
 * DER, an ECDSA r||s answer is rewrapped as a DER ECDSA-Sig-Value, and EVP digest verification
 * with SHA-256 gives the verdict. A second entry opens an RSA signature with the public key and no
 * padding, so a test can inspect the raw block. Each OpenSSL object is held by a unique_ptr with
 * its free function, or freed right after use.
 */
#include "openssl_dogrula.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace mirvane::test {
namespace {

using Anahtar = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Returns an empty handle when the bytes do not parse as an X.509 certificate. d2i_X509 advances
// the pointer it is given, so a copy is passed. The certificate is freed on return, while the key
// from X509_get_pubkey keeps its own reference.
Anahtar acikAnahtar(const QByteArray &sertifikaDer)
{
    const auto *p = reinterpret_cast<const unsigned char *>(sertifikaDer.constData());
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, long(sertifikaDer.size())),
                                                  X509_free);
    return Anahtar(x ? X509_get_pubkey(x.get()) : nullptr, EVP_PKEY_free);
}

// r||s → the DER ECDSA-Sig-Value OpenSSL verifies.
QByteArray ecDer(const QByteArray &rs)
{
    ECDSA_SIG *sig = ECDSA_SIG_new();
    // The first half of the bytes is r and the second is s, so a 64-byte P-256 answer gives 32
    // bytes each. BN_bin2bn reads them big-endian.
    const qsizetype n = rs.size() / 2;
    const auto *b = reinterpret_cast<const unsigned char *>(rs.constData());
    // ECDSA_SIG_set0 takes ownership of both numbers, so ECDSA_SIG_free below releases them too.
    ECDSA_SIG_set0(sig, BN_bin2bn(b, int(n), nullptr), BN_bin2bn(b + n, int(n), nullptr));
    unsigned char *der = nullptr;
    // With der null, i2d allocates the buffer itself; it is released with OPENSSL_free once
    // copied.
    const int boy = i2d_ECDSA_SIG(sig, &der);
    QByteArray sonuc(reinterpret_cast<const char *>(der), boy);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return sonuc;
}

} // namespace

bool opensslDogrula(const QByteArray &sertifikaDer, const QByteArray &veri, const QByteArray &imza)
{
    const Anahtar k = acikAnahtar(sertifikaDer);
    if (!k)
        return false;
    // RSA signatures pass as given; only an EC key needs the r||s to DER conversion.
    const QByteArray i = EVP_PKEY_base_id(k.get()) == EVP_PKEY_EC ? ecDer(imza) : imza;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No EVP_PKEY_CTX is supplied, so an RSA key is verified with OpenSSL's default PKCS#1 v1.5
    // padding.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, k.get()) != 1)
        return false;
    // Any result other than 1, errors included, counts as not valid.
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char *>(i.constData()), size_t(i.size()),
               reinterpret_cast<const unsigned char *>(veri.constData()), size_t(veri.size())) == 1;
}

QString opensslBlok(const QByteArray &sertifikaDer, const QByteArray &imza)
{
    const Anahtar k = acikAnahtar(sertifikaDer);
    // A non-RSA key or an unreadable certificate gives "?".
    if (!k || EVP_PKEY_base_id(k.get()) != EVP_PKEY_RSA)
        return QStringLiteral("?");
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(k.get(), nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_verify_recover_init(ctx.get());
    // With no padding, the recovered block is the whole modulus-sized value, padding included.
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING);
    // 512 bytes holds a 4096-bit modulus. n goes in as the buffer size and comes back as the real
    // length, e.g. 256 for RSA-2048.
    QByteArray blok(512, '\0');
    size_t n = size_t(blok.size());
    if (EVP_PKEY_verify_recover(ctx.get(), reinterpret_cast<unsigned char *>(blok.data()), &n,
                                reinterpret_cast<const unsigned char *>(imza.constData()),
                                size_t(imza.size())) != 1)
        return QStringLiteral("?");
    blok.resize(qsizetype(n));
    // The first 8 and last 56 bytes are joined: 64 bytes, shown as 128 upper-case hex digits.
    return QString::fromLatin1((blok.left(8) + blok.right(56)).toHex().toUpper());
}

} // namespace mirvane::test
