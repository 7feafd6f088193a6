/*
 * Builds the DER pieces of a single-signer CMS SignedData. yayinciVeSeri pulls the issuer and
 * serial out of a certificate. oznitelikler makes the sorted signed attributes whose SET encoding
 * is what gets signed. ecDer and digestInfo shape the card's output and input, and cms wraps
 * certificate, attributes and signature into a ContentInfo. Everything is written through the Der
 * helpers, and a malformed certificate surfaces as ImzaHatasi from them.
 */
#include "imza/cms.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString oidSignedData = u"1.2.840.113549.1.7.2"_s;
const QString oidData = u"1.2.840.113549.1.7.1"_s;
const QString oidSha256 = u"2.16.840.1.101.3.4.2.1"_s;
const QString oidSha256Rsa = u"1.2.840.113549.1.1.11"_s;
const QString oidEcdsaSha256 = u"1.2.840.10045.4.3.2"_s;
const QString oidContentType = u"1.2.840.113549.1.9.3"_s;
const QString oidMessageDigest = u"1.2.840.113549.1.9.4"_s;
const QString oidSigningTime = u"1.2.840.113549.1.9.5"_s;
const QString oidSigningCertificateV2 = u"1.2.840.113549.1.9.16.2.47"_s;

// One Attribute: the type OID and a SET holding exactly the given value.
QByteArray oznitelik(const QString &oid, const QByteArray &deger)
{
    return Der::seq({Der::oid(oid), Der::set({deger})});
}

// One INTEGER from unsigned big-endian bytes: leading zeros dropped (one
// kept), a 00 in front when the top bit would read as a sign.
QByteArray tamsayi(const QByteArray &yarim)
{
    // Example: 00 00 85 skips two zeros, then gains a 00 because the top bit is set, giving 02 02
    // 00 85. 00 00 keeps one zero, and empty input becomes a single 00.
    qsizetype i = 0;
    while (i + 1 < yarim.size() && yarim[i] == 0)
        ++i;
    QByteArray ic = yarim.mid(i);
    if (ic.isEmpty())
        ic = QByteArray(1, '\0');
    if (quint8(ic[0]) & 0x80)
        ic.prepend('\0');
    return Der::tlv(0x02, ic);
}

} // namespace

YayinciVeSeri Imza::yayinciVeSeri(const QByteArray &sertifika)
{
    // tbsCertificate is the first child of the outer certificate SEQUENCE.
    const DerOge tbs = sirada(Der::cocuklar(sertifika, Der::tek(sertifika)), 0);
    const QList<DerOge> alanlar = Der::cocuklar(sertifika, tbs);
    // An explicit [0] version shifts the fields by one. In a v3 certificate the serial is field 1
    // and the issuer field 3, with the signature algorithm between them.
    const qsizetype k = !alanlar.isEmpty() && alanlar[0].etiket == 0xA0 ? 1 : 0;
    return {Der::ham(sertifika, sirada(alanlar, k + 2)), Der::ham(sertifika, sirada(alanlar, k))};
}

QByteArray Imza::oznitelikler(const QByteArray &sertifika, const QByteArray &ozet,
                              const QDateTime &zaman, const QList<QByteArray> &ekler,
                              bool zamanEkle)
{
    const YayinciVeSeri ys = yayinciVeSeri(sertifika);
    QList<QByteArray> liste;
    liste.append(oznitelik(oidContentType, Der::oid(oidData)));
    if (zamanEkle)
        liste.append(oznitelik(oidSigningTime, Der::utc(zaman)));
    liste.append(oznitelik(oidMessageDigest, Der::oktet(ozet)));
    // ESSCertIDv2 without hashAlgorithm (SHA-256 is the default), issuer as
    // a directoryName [4].
    const QByteArray essCertIdV2 =
        Der::seq({Der::oktet(sha256(sertifika)),
                  Der::seq({Der::seq({Der::tlv(0xA4, ys.yayinci)}), ys.seri})});
    liste.append(oznitelik(oidSigningCertificateV2, Der::seq({Der::seq({essCertIdV2})})));
    // The extras are sorted together with the built attributes, so their place in the SET depends
    // only on their bytes.
    liste += ekler;
    // DER orders SET OF members by their encodings, unsigned byte by byte.
    std::sort(liste.begin(), liste.end(), [](const QByteArray &a, const QByteArray &b) {
        // A string that is a prefix of another sorts first.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return quint8(x) < quint8(y); });
    });
    return birlestir(liste);
}

QByteArray Imza::cms(const QByteArray &sertifika, const QByteArray &oznitelikler,
                     const QByteArray &imza, bool ec, const std::optional<QByteArray> &icerik)
{
    const YayinciVeSeri ys = yayinciVeSeri(sertifika);
    // RSA carries an explicit NULL parameter (Der::bos); the ECDSA identifier has none.
    const QByteArray imzaAlgoritmasi =
        ec ? Der::seq({Der::oid(oidEcdsaSha256)}) : Der::seq({Der::oid(oidSha256Rsa), Der::bos});
    const QByteArray ozetAlgoritmasi = Der::seq({Der::oid(oidSha256)});
    // SignerInfo version 1 from Der::tamsayi, then issuerAndSerialNumber. The attributes go under
    // implicit [0] in place of the SET tag they were signed with.
    const QByteArray imzaci =
        Der::seq({Der::tamsayi(), Der::seq({ys.yayinci, ys.seri}), ozetAlgoritmasi,
                  Der::tlv(0xA0, oznitelikler), imzaAlgoritmasi, Der::oktet(imza)});
    // The attached form puts the content under explicit [0] as an OCTET STRING; the detached form
    // keeps only the data content type.
    const QByteArray kapsanan =
        icerik ? Der::seq({Der::oid(oidData), Der::tlv(0xA0, Der::oktet(*icerik))})
               : Der::seq({Der::oid(oidData)});
    // The one certificate goes under [0] as it is, and the digest algorithm set holds only
    // SHA-256.
    const QByteArray signedData = Der::seq({Der::tamsayi(), Der::set({ozetAlgoritmasi}), kapsanan,
                                            Der::tlv(0xA0, sertifika), Der::set({imzaci})});
    return Der::seq({Der::oid(oidSignedData), Der::tlv(0xA0, signedData)});
}

QByteArray Imza::ecDer(const QByteArray &imza)
{
    const qsizetype n = imza.size();
    if (n == 0 || n % 2 != 0)
        throw ImzaHatasi(u"kartın ECDSA imzası r ‖ s biçiminde değil"_s);
    // A 64-byte answer splits into a 32-byte r and a 32-byte s, each made a minimal positive
    // INTEGER.
    return Der::seq({tamsayi(imza.left(n / 2)), tamsayi(imza.mid(n / 2))});
}

QByteArray Imza::digestInfo(const QByteArray &ozet, OzetTuru tur)
{
    // The DER prefixes RFC 8017 lists (section 9.2, note 1).
    const char *onek = "3031300D060960864801650304020105000420";
    // The SHA-256 prefix is the starting value, so the sha256 case only breaks out.
    switch (tur) {
    case OzetTuru::sha384:
        onek = "3041300D060960864801650304020205000430";
        break;
    case OzetTuru::sha512:
        onek = "3051300D060960864801650304020305000440";
        break;
    case OzetTuru::sha256:
        break;
    }
    return QByteArray::fromHex(onek) + ozet;
}

} // namespace mirvane
