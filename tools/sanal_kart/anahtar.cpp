/*
 * Builds and uses the virtual card's key with OpenSSL. uret makes an RSA-2048 or P-256 key and a
 * certificate signed by a second P-256 key that is then dropped; dosyadan loads a PEM key and a
 * PEM or DER certificate; imzala returns signatures in the raw form a card gives. The certificate
 * is always kept as DER bytes, and the key is held in a shared_ptr that frees it with
 * EVP_PKEY_free. Any failure is thrown as std::runtime_error with OpenSSL's earliest queued error
 * text.
 */
#include "anahtar.h"

#include <QFile>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace sanal {
namespace {

[[noreturn]] void hata(const char *ne)
{
    char ayrinti[256] = {};
    ERR_error_string_n(ERR_get_error(), ayrinti, sizeof ayrinti);
    throw std::runtime_error(std::string(ne) + ": " + ayrinti);
}

std::shared_ptr<EVP_PKEY> sahiplen(EVP_PKEY *k, const char *ne)
{
    if (!k)
        hata(ne);
    // The deleter travels with the pointer, so copies of an Anahtar share one key, freed with the
    // last copy.
    return {k, EVP_PKEY_free};
}

std::shared_ptr<EVP_PKEY> anahtarUret(Anahtar::Tur tur)
{
    if (tur == Anahtar::Tur::rsa)
        return sahiplen(EVP_RSA_gen(2048), "RSA anahtarı üretilemedi");
    return sahiplen(EVP_EC_gen("P-256"), "EC anahtarı üretilemedi");
}

// Type defaults to UTF-8; ASCII-only fields such as C and serialNumber are passed as MBSTRING_ASC.
void adEkle(X509_NAME *ad, const char *alan, const QString &deger, int tur = MBSTRING_UTF8)
{
    const QByteArray b = deger.toUtf8();
    if (!X509_NAME_add_entry_by_txt(
            ad, alan, tur, reinterpret_cast<const unsigned char *>(b.data()), int(b.size()), -1, 0))
        hata("sertifika adı kurulamadı");
}

void uzantiEkle(X509 *sertifika, X509 *veren, int nid, const char *deger)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // uret passes the new certificate as both issuer and subject.
    X509V3_set_ctx(&ctx, veren, sertifika, nullptr, nullptr, 0);
    X509_EXTENSION *uzanti = X509V3_EXT_conf_nid(nullptr, &ctx, nid, deger);
    if (!uzanti || !X509_add_ext(sertifika, uzanti, -1))
        hata("sertifika uzantısı eklenemedi");
    // X509_add_ext stores its own copy, so the local extension is freed here.
    X509_EXTENSION_free(uzanti);
}

QByteArray derYaz(X509 *sertifika)
{
    unsigned char *tampon = nullptr;
    // With a null buffer, i2d allocates one itself; it is released with OPENSSL_free after the
    // copy.
    const int n = i2d_X509(sertifika, &tampon);
    if (n <= 0)
        hata("sertifika yazılamadı");
    QByteArray der(reinterpret_cast<const char *>(tampon), n);
    OPENSSL_free(tampon);
    return der;
}

} // namespace

Anahtar Anahtar::uret(Tur tur, const QString &sahip, const QString &tckn)
{
    Anahtar a;
    a.m_tur = tur;
    a.m_anahtar = anahtarUret(tur);
    // The issuing key is used only to sign below and is freed when this function returns; no
    // certificate is made for it.
    const auto ca = anahtarUret(Tur::ec);

    std::unique_ptr<X509, decltype(&X509_free)> s(X509_new(), X509_free);
    // Version value 2 means X.509 v3, which the extensions require.
    X509_set_version(s.get(), 2);
    unsigned char seri[12];
    RAND_bytes(seri, sizeof seri);
    // Clearing the top bit keeps the 96-bit serial positive, as certificate serials must be.
    seri[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(seri, sizeof seri, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(s.get()));
    BN_free(bn);

    X509_NAME *konu = X509_get_subject_name(s.get());
    adEkle(konu, "C", QStringLiteral("TR"), MBSTRING_ASC);
    adEkle(konu, "serialNumber", tckn, MBSTRING_ASC);
    adEkle(konu, "CN", sahip);
    X509_NAME *veren = X509_get_issuer_name(s.get());
    adEkle(veren, "C", QStringLiteral("TR"), MBSTRING_ASC);
    adEkle(veren, "O", QStringLiteral("Sanal Kart Sınama"));
    adEkle(veren, "CN", QStringLiteral("Sanal Kart Sınama SM"));

    // Valid from one hour in the past to 365 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(s.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(s.get()), 365L * 24 * 3600);
    X509_set_pubkey(s.get(), a.m_anahtar.get());
    uzantiEkle(s.get(), s.get(), NID_key_usage, "critical,nonRepudiation");
    uzantiEkle(s.get(), s.get(), NID_basic_constraints, "critical,CA:FALSE");
    if (!X509_sign(s.get(), ca.get(), EVP_sha256()))
        hata("sertifika imzalanamadı");
    a.m_sertifika = derYaz(s.get());
    return a;
}

Anahtar Anahtar::dosyadan(const QString &anahtarYolu, const QString &sertifikaYolu)
{
    auto oku = [](const QString &yol) {
        QFile f(yol);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("okunamadı: " + yol.toStdString());
        return f.readAll();
    };
    Anahtar a;
    const QByteArray pem = oku(anahtarYolu);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                  BIO_free);
    a.m_anahtar = sahiplen(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                           "özel anahtar okunamadı");
    // Any key that is not EC is treated as RSA.
    a.m_tur = EVP_PKEY_base_id(a.m_anahtar.get()) == EVP_PKEY_EC ? Tur::ec : Tur::rsa;

    const QByteArray s = oku(sertifikaYolu);
    std::unique_ptr<BIO, decltype(&BIO_free)> sbio(BIO_new_mem_buf(s.data(), int(s.size())),
                                                   BIO_free);
    // A file that starts with dashes is read as PEM, anything else as DER.
    X509 *x = s.startsWith("-----") ? PEM_read_bio_X509(sbio.get(), nullptr, nullptr, nullptr)
                                    : d2i_X509_bio(sbio.get(), nullptr);
    if (!x)
        hata("sertifika okunamadı");
    a.m_sertifika = derYaz(x);
    X509_free(x);
    return a;
}

QByteArray Anahtar::imzala(const QByteArray &girdi) const
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(m_anahtar.get(), nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0)
        hata("imza başlatılamadı");
    // PKCS#1 v1.5 padding goes over girdi as given; no hash is computed here.
    if (m_tur == Tur::rsa && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        hata("RSA dolgusu seçilemedi");
    const auto *veri = reinterpret_cast<const unsigned char *>(girdi.constData());
    size_t n = 0;
    // A null output asks for the largest size first; the second call sets n to the actual length.
    if (EVP_PKEY_sign(ctx.get(), nullptr, &n, veri, size_t(girdi.size())) <= 0)
        hata("imza boyu alınamadı");
    QByteArray imza(qsizetype(n), '\0');
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(imza.data()), &n, veri,
                      size_t(girdi.size())) <= 0)
        hata("imzalanamadı");
    imza.resize(qsizetype(n));
    if (m_tur == Tur::rsa)
        return imza;

    // The card gives r||s, not the DER structure.
    const auto *p = reinterpret_cast<const unsigned char *>(imza.constData());
    ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, long(imza.size()));
    if (!sig)
        hata("ECDSA imzası çözülemedi");
    // Width in bytes of each half: a 256-bit key gives 32, so r||s is 64 bytes, each half
    // left-padded with zeros.
    const int genislik = (EVP_PKEY_get_bits(m_anahtar.get()) + 7) / 8;
    QByteArray rs(2 * genislik, '\0');
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char *>(rs.data()), genislik);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char *>(rs.data()) + genislik,
                 genislik);
    ECDSA_SIG_free(sig);
    return rs;
}

} // namespace sanal
