/*
 * Wraps OpenSSL for the tests. It generates keys and certificates, signs and verifies raw data,
 * converts ECDSA signatures between DER and fixed-width r ‖ s, and builds and checks CMS
 * signatures, either in-process or through the openssl command. Every OpenSSL object is held in a
 * unique_ptr whose deleter is the matching free function. Keys are the exception: they are
 * shared_ptrs so callers can copy them freely. Building steps that fail throw std::runtime_error
 * with OpenSSL's error text through basarisiz, while the verify functions return false and clear
 * the error queue so a failed check leaves nothing behind for the next message.
 */
#include "openssl_yardim.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdexcept>
#include <string>

namespace mirvane::test {
namespace {

// ERR_get_error removes the oldest queued error and returns it, so the message names the first
// thing that went wrong in the failing call.
[[noreturn]] void basarisiz(const char *ne)
{
    // ERR_error_string_n cuts the text to fit these 256 bytes and terminates it.
    char metin[256];
    ERR_error_string_n(ERR_get_error(), metin, sizeof metin);
    throw std::runtime_error(std::string(ne) + ": " + metin);
}

// Makes a plain free function into a stateless deleter type, so each unique_ptr alias below frees
// its object with the matching OpenSSL call and stores no function pointer.
template <typename T, void (*Sil)(T *)> struct Silici {
    void operator()(T *p) const { Sil(p); }
};
using X509Tut = std::unique_ptr<X509, Silici<X509, X509_free>>;
using BioTut = std::unique_ptr<BIO, Silici<BIO, BIO_free_all>>;
using CmsTut = std::unique_ptr<CMS_ContentInfo, Silici<CMS_ContentInfo, CMS_ContentInfo_free>>;
using MdCtxTut = std::unique_ptr<EVP_MD_CTX, Silici<EVP_MD_CTX, EVP_MD_CTX_free>>;
using SigTut = std::unique_ptr<ECDSA_SIG, Silici<ECDSA_SIG, ECDSA_SIG_free>>;

// Takes ownership of a newly generated key, or throws labelled `ne` when generation returned null.
// The deleter is EVP_PKEY_free, so the key lives until the last Anahtar copy is gone.
Anahtar tut(EVP_PKEY *k, const char *ne)
{
    if (!k)
        basarisiz(ne);
    return Anahtar(k, EVP_PKEY_free);
}

// A read-only memory BIO that reads `b`'s buffer in place without copying it, so `b` must outlive
// the BIO. The explicit size means embedded zero bytes are kept.
BioTut bellek(const QByteArray &b)
{
    return BioTut(BIO_new_mem_buf(b.constData(), int(b.size())));
}

// BIO_get_mem_data returns the length and a pointer into the BIO's own storage, so the QByteArray
// built here is an owned copy.
QByteArray bioOku(BIO *bio)
{
    char *veri = nullptr;
    const long n = BIO_get_mem_data(bio, &veri);
    return QByteArray(veri, n);
}

// Location -1 appends the entry and set 0 opens a new RDN, so the entries keep SertifikaAyari's
// order with one attribute per RDN. An attribute name OpenSSL doesn't know makes the add fail, and
// the function throws.
void adEkle(X509_NAME *ad, const QString &tur, const QString &deger)
{
    const QByteArray d = deger.toUtf8();
    if (!X509_NAME_add_entry_by_txt(ad, tur.toUtf8().constData(), MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char *>(d.constData()),
                                    int(d.size()), -1, 0))
        basarisiz("X509_NAME_add_entry_by_txt");
}

// ASN1_TIME_set_string chooses UTCTime or GeneralizedTime from the text's form and rejects
// malformed text, which throws here.
void zamanKoy(ASN1_TIME *t, const QString &metin)
{
    if (!ASN1_TIME_set_string(t, metin.toLatin1().constData()))
        basarisiz("ASN1_TIME_set_string");
}

// d2i_X509 advances `p` past what it parsed. Here it is only a scratch cursor.
X509Tut x509(const QByteArray &der)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    X509Tut x(d2i_X509(nullptr, &p, long(der.size())));
    if (!x)
        basarisiz("d2i_X509");
    return x;
}

// Reads big-endian unsigned bytes into a new BIGNUM that the caller owns; an empty array gives
// zero.
BIGNUM *bn(const QByteArray &b)
{
    return BN_bin2bn(reinterpret_cast<const unsigned char *>(b.constData()), int(b.size()),
                     nullptr);
}

} // namespace

Anahtar rsaAnahtari(int bit)
{
    return tut(EVP_RSA_gen(unsigned(bit)), "EVP_RSA_gen");
}

Anahtar ecAnahtari(const char *egri, bool sikistirilmis)
{
    Anahtar k = tut(EVP_EC_gen(egri), "EVP_EC_gen");
    // The conversion format is a parameter of the key, so it changes how the public point is
    // encoded wherever the key is written, for example in a certificate, while the key value stays
    // the same.
    if (sikistirilmis &&
        !EVP_PKEY_set_utf8_string_param(k.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                        OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_COMPRESSED))
        basarisiz("point conversion");
    return k;
}

// Every field is set before X509_sign, because signing fixes the encoded TBS part and later
// changes would not be covered by the signature.
QByteArray sertifika(const Anahtar &anahtar, const SertifikaAyari &ayar, const Anahtar &imzalayan)
{
    X509Tut x(X509_new());
    // X509_new leaves the version at v1, whose default encoding omits the [0] element, so skipping
    // this call gives a version-less certificate.
    if (!ayar.surumYok)
        X509_set_version(x.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), ayar.seriNo);
    X509_NAME *konu = X509_get_subject_name(x.get());
    for (const auto &[tur, deger] : ayar.konu)
        adEkle(konu, tur, deger);
    for (const auto &[tur, deger] : ayar.yayinci)
        adEkle(X509_get_issuer_name(x.get()), tur, deger);
    zamanKoy(X509_getm_notBefore(x.get()), ayar.baslangic);
    zamanKoy(X509_getm_notAfter(x.get()), ayar.bitis);
    if (!X509_set_pubkey(x.get(), anahtar.get()))
        basarisiz("X509_set_pubkey");
    // A null `imzalayan` makes the certificate self-signed with its own key. Otherwise the given
    // key signs, whatever names `yayinci` holds.
    if (!X509_sign(x.get(), (imzalayan ? imzalayan : anahtar).get(), EVP_sha256()))
        basarisiz("X509_sign");
    // Passing a null output pointer makes i2d_X509 allocate the DER buffer itself; the buffer is
    // released with OPENSSL_free once it has been copied.
    unsigned char *der = nullptr;
    const int n = i2d_X509(x.get(), &der);
    if (n <= 0)
        basarisiz("i2d_X509");
    QByteArray sonuc(reinterpret_cast<const char *>(der), n);
    OPENSSL_free(der);
    return sonuc;
}

// This is two-pass EVP_DigestSign. The first call, with no buffer, reports the largest possible
// length; the second call writes the signature and sets `n` to the real length.
QByteArray imzala(const Anahtar &anahtar, const QByteArray &veri, const EVP_MD *md)
{
    MdCtxTut ctx(EVP_MD_CTX_new());
    size_t n = 0;
    const auto *v = reinterpret_cast<const unsigned char *>(veri.constData());
    if (EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, anahtar.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, v, size_t(veri.size())) != 1)
        basarisiz("EVP_DigestSign");
    QByteArray imza(qsizetype(n), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(imza.data()), &n, v,
                       size_t(veri.size())) != 1)
        basarisiz("EVP_DigestSign");
    // DER ECDSA signatures vary in length, so the buffer is trimmed to the bytes actually written.
    imza.resize(qsizetype(n));
    return imza;
}

// Only a result of 1 counts as valid: 0 for a wrong signature and a negative value for malformed
// input both give false. The error queue is cleared either way.
bool dogrula(const Anahtar &anahtar, const QByteArray &veri, const QByteArray &imza,
             const EVP_MD *md)
{
    MdCtxTut ctx(EVP_MD_CTX_new());
    // An init failure, such as a digest the key cannot be used with, throws instead of returning
    // false.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, anahtar.get()) != 1)
        basarisiz("EVP_DigestVerifyInit");
    const int sonuc = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char *>(imza.constData()), size_t(imza.size()),
        reinterpret_cast<const unsigned char *>(veri.constData()), size_t(veri.size()));
    ERR_clear_error();
    return sonuc == 1;
}

// Each of r and s is left-padded with zeros to `genislik` bytes; for P-256, a width of 32 gives 64
// bytes. A value longer than the width makes BN_bn2binpad return -1, and the function throws.
QByteArray hamImza(const QByteArray &der, int genislik)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    SigTut sig(d2i_ECDSA_SIG(nullptr, &p, long(der.size())));
    if (!sig)
        basarisiz("d2i_ECDSA_SIG");
    QByteArray ham(2 * genislik, '\0');
    auto *h = reinterpret_cast<unsigned char *>(ham.data());
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), h, genislik) != genislik ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), h + genislik, genislik) != genislik)
        basarisiz("BN_bn2binpad");
    return ham;
}

QByteArray ecdsaDer(const QByteArray &r, const QByteArray &s)
{
    SigTut sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes ownership of both BIGNUMs, so they are freed together with `sig`.
    // Leading zero bytes in r or s are lost in the BIGNUM, and DER adds a 0x00 byte wherever the
    // high bit is set.
    ECDSA_SIG_set0(sig.get(), bn(r), bn(s));
    unsigned char *der = nullptr;
    const int n = i2d_ECDSA_SIG(sig.get(), &der);
    if (n <= 0)
        basarisiz("i2d_ECDSA_SIG");
    QByteArray sonuc(reinterpret_cast<const char *>(der), n);
    OPENSSL_free(der);
    return sonuc;
}

QByteArray signingCertificateV2(const QByteArray &sertifikaDer)
{
    const X509Tut x = x509(sertifikaDer);
    // The last argument 1 includes the issuer and serial alongside the certificate's SHA-256 hash.
    // The ESS structure is freed before the length check so that it goes on both paths.
    ESS_SIGNING_CERT_V2 *ess = OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), x.get(), nullptr, 1);
    if (!ess)
        basarisiz("OSSL_ESS_signing_cert_v2_new_init");
    unsigned char *der = nullptr;
    const int n = i2d_ESS_SIGNING_CERT_V2(ess, &der);
    ESS_SIGNING_CERT_V2_free(ess);
    if (n <= 0)
        basarisiz("i2d_ESS_SIGNING_CERT_V2");
    QByteArray sonuc(reinterpret_cast<const char *>(der), n);
    OPENSSL_free(der);
    return sonuc;
}

QByteArray cmsImzala(const Anahtar &anahtar, const QByteArray &sertifikaDer,
                     const QByteArray &icerik, const EVP_MD *md, bool ayrik)
{
    const X509Tut x = x509(sertifikaDer);
    // CMS_PARTIAL creates an empty SignedData so that a signer with the chosen digest can be added
    // before CMS_final signs `icerik`. CMS_BINARY keeps the bytes untranslated, and CMS_DETACHED
    // hashes the content without embedding it.
    const unsigned bayrak = CMS_BINARY | CMS_PARTIAL | (ayrik ? CMS_DETACHED : 0u);
    CmsTut cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, bayrak));
    if (!cms || !CMS_add1_signer(cms.get(), x.get(), anahtar.get(), md, bayrak))
        basarisiz("CMS_add1_signer");
    BioTut veri = bellek(icerik);
    if (!CMS_final(cms.get(), veri.get(), nullptr, bayrak))
        basarisiz("CMS_final");
    BioTut cikti(BIO_new(BIO_s_mem()));
    if (!i2d_CMS_bio(cikti.get(), cms.get()))
        basarisiz("i2d_CMS_bio");
    return bioOku(cikti.get());
}

bool cmsDogrula(const QByteArray &cmsDer, const std::optional<QByteArray> &icerik, QString *hata)
{
    BioTut giris = bellek(cmsDer);
    CmsTut cms(d2i_CMS_bio(giris.get(), nullptr));
    bool tamam = false;
    if (cms) {
        // Without `icerik`, a null BIO is passed and CMS_verify uses the embedded content.
        BioTut veri = icerik ? bellek(*icerik) : BioTut();
        BioTut cikti(BIO_new(BIO_s_mem()));
        tamam = CMS_verify(cms.get(), nullptr, nullptr, veri.get(), cikti.get(),
                           CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
        // The content that came out must be the content that went in.
        if (tamam && icerik)
            tamam = bioOku(cikti.get()) == *icerik;
    }
    if (!tamam && hata) {
        char metin[256];
        // ERR_peek_last_error reads the newest error without removing it. The clear that follows
        // leaves an empty queue for the next call.
        ERR_error_string_n(ERR_peek_last_error(), metin, sizeof metin);
        *hata = QString::fromLatin1(metin);
    }
    ERR_clear_error();
    return tamam;
}

std::optional<QByteArray> opensslCmsKomutu(const QByteArray &cms,
                                           const std::optional<QByteArray> &ayrik, QString *hata)
{
    // The temporary directory and its files are deleted when `dizin` goes out of scope on return.
    QTemporaryDir dizin;
    const auto yaz = [&dizin](const char *ad, const QByteArray &b) {
        QFile f(dizin.filePath(QString::fromLatin1(ad)));
        // A short write counts as a failure, just like a failed open.
        return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
    };
    QStringList argumanlar{QStringLiteral("cms"),     QStringLiteral("-verify"),
                           QStringLiteral("-binary"), QStringLiteral("-noverify"),
                           QStringLiteral("-inform"), QStringLiteral("DER"),
                           QStringLiteral("-in"),     dizin.filePath(QStringLiteral("imza")),
                           QStringLiteral("-out"),    dizin.filePath(QStringLiteral("cikti"))};
    if (!yaz("imza", cms) || (ayrik && !yaz("icerik", *ayrik))) {
        if (hata)
            *hata = QStringLiteral("geçici dosya yazılamadı");
        return std::nullopt;
    }
    // Only a detached signature needs -content; otherwise openssl takes the content embedded in
    // the CMS.
    if (ayrik)
        argumanlar << QStringLiteral("-content") << dizin.filePath(QStringLiteral("icerik"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), argumanlar);
    // A start failure, a 30-second timeout, a crash or a nonzero exit each give nullopt, with
    // stderr followed by QProcess's error text.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        if (hata)
            *hata = QString::fromUtf8(openssl.readAllStandardError()) + openssl.errorString();
        return std::nullopt;
    }
    QFile cikti(dizin.filePath(QStringLiteral("cikti")));
    // An unreadable output file gives nullopt and leaves `hata` untouched.
    if (!cikti.open(QIODevice::ReadOnly))
        return std::nullopt;
    return cikti.readAll();
}

QList<int> imzaliOznitelikler(const QByteArray &cmsDer)
{
    BioTut giris = bellek(cmsDer);
    CmsTut cms(d2i_CMS_bio(giris.get(), nullptr));
    if (!cms)
        basarisiz("d2i_CMS_bio");
    STACK_OF(CMS_SignerInfo) *imzacilar = CMS_get0_SignerInfos(cms.get());
    QList<int> sonuc;
    // A CMS with no SignerInfo gives an empty list; only the first signer is ever read.
    if (sk_CMS_SignerInfo_num(imzacilar) < 1)
        return sonuc;
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(imzacilar, 0);
    for (int i = 0; i < CMS_signed_get_attr_count(si); ++i)
        sonuc.append(OBJ_obj2nid(X509_ATTRIBUTE_get0_object(CMS_signed_get_attr(si, i))));
    return sonuc;
}

} // namespace mirvane::test
