/*
 * Tests the certificate reader: certificates made by the test helpers with OpenSSL keys are
 * decoded with Sertifika::coz, and the name, identity number, validity bounds, key description and
 * public key numbers are compared with what was put in or what OpenSSL reports for the key.
 * Further tests cover a time field that cannot be read, inclusive validity bounds across time
 * zones, recovery of the raw RSA signature block, the error texts for malformed DER, and the
 * refusal of RSA moduli above 4096 bits.
 */
#include "imza/sertifika.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::Anahtar;
using test::hataMetni;
using test::SertifikaAyari;

namespace {

// Builds a UTC instant, so expectations compare instants and not local wall-clock times; the time
// of day defaults to midnight.
QDateTime utc(int yil, int ay, int gun, int saat = 0, int dakika = 0, int saniye = 0)
{
    return QDateTime(QDate(yil, ay, gun), QTime(saat, dakika, saniye), QTimeZone::utc());
}

// Reads one big-number parameter of the key from OpenSSL and returns -1 when the key has no such
// parameter, so the result can be compared directly with the decoder's mpz_class fields.
mpz_class acikAnahtarSayisi(const Anahtar &k, const char *parametre)
{
    BIGNUM *bn = nullptr;
    if (!EVP_PKEY_get_bn_param(k.get(), parametre, &bn))
        return -1;
    // The number goes through a hex string: BN_bn2hex writes it in base 16, mpz_class parses it in
    // base 16, and both OpenSSL buffers are freed before returning.
    char *h = BN_bn2hex(bn);
    const mpz_class sonuc(h, 16);
    OPENSSL_free(h);
    BN_free(bn);
    return sonuc;
}

// 04 ‖ x ‖ y as OpenSSL encodes the public point.
QByteArray noktaBaytlari(const Anahtar &k)
{
    // 200 bytes holds an uncompressed point for the curves used here; for P-384 that is 1 + 2 × 48
    // = 97 bytes.
    unsigned char tampon[200];
    size_t n = 0;
    EVP_PKEY_get_octet_string_param(k.get(), OSSL_PKEY_PARAM_PUB_KEY, tampon, sizeof tampon, &n);
    return QByteArray(reinterpret_cast<const char *>(tampon), qsizetype(n));
}

} // namespace

// Each row builds one certificate shape and states what the decoder must read from it; noktaVar
// says whether the EC coordinates must come out, which is false for RSA and for the compressed
// point.
TEST(Sertifika, OpenSslSertifikalariniOkur)
{
    const struct {
        const char *durum;
        Anahtar anahtar;
        SertifikaAyari ayar;
        QString ad;
        std::optional<QString> kimlikNo;
        std::optional<QDateTime> baslangic;
        std::optional<QDateTime> bitis;
        QString anahtarTanimi;
        bool noktaVar;
    } durumlar[] = {
        {"v3, RSA, GeneralizedTime 2049",
         test::rsaAnahtari(2048),
         {},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"RSA 2048"_s,
         false},
        {"sürüm alanı yok (v1)",
         test::ecAnahtari("P-256"),
         {.surumYok = true},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"ECC P-256"_s,
         true},
        {"UTCTime 49 → 2049, 50 → 1950",
         test::ecAnahtari("P-256"),
         {.baslangic = u"500101000000Z"_s, .bitis = u"491231235959Z"_s},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(1950, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"ECC P-256"_s,
         true},
        {"GeneralizedTime 2051",
         test::ecAnahtari("P-384"),
         {.bitis = u"20510101000000Z"_s},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(2024, 1, 1),
         utc(2051, 1, 1),
         u"ECC P-384"_s,
         true},
        {"iki CN, serialNumber yok",
         test::ecAnahtari("P-256"),
         {.konu = {{u"CN"_s, u"Birinci"_s}, {u"O"_s, u"Kurum"_s}, {u"CN"_s, u"İkinci Şahıs"_s}}},
         u"İkinci Şahıs"_s,
         std::nullopt,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"ECC P-256"_s,
         true},
        {"harfli serialNumber olduğu gibi",
         test::ecAnahtari("P-256"),
         {.konu = {{u"serialNumber"_s, u"TCKN12345678901"_s}, {u"CN"_s, u"Ali Veli"_s}}},
         u"Ali Veli"_s,
         u"TCKN12345678901"_s,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"ECC P-256"_s,
         true},
        {"secp256k1",
         test::ecAnahtari("secp256k1"),
         {},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"bilinmeyen anahtar"_s,
         true},
        {"brainpoolP256r1",
         test::ecAnahtari("brainpoolP256r1"),
         {},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"bilinmeyen anahtar"_s,
         true},
        {"sıkıştırılmış nokta",
         test::ecAnahtari("P-256", true),
         {},
         u"Ayşe Yılmaz"_s,
         u"12345678901"_s,
         utc(2024, 1, 1),
         utc(2049, 12, 31, 23, 59, 59),
         u"ECC P-256"_s,
         false},
    };
    // SCOPED_TRACE tags every failure with the row's description, because the loop otherwise
    // reports the same source position for every row.
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const QByteArray der = test::sertifika(d.anahtar, d.ayar);
        const Sertifika s = Sertifika::coz(der);
        EXPECT_EQ(s.der, der);
        // The shapes under test really are in the bytes.
        const DerOge tbs = Der::cocuklar(der, Der::oku(der, 0))[0];
        EXPECT_EQ(Der::cocuklar(der, tbs)[0].etiket == 0xA0, !d.ayar.surumYok);
        // A 13-character time is a UTCTime (tag 0x17), a 15-character one a GeneralizedTime
        // (0x18); for example, "491231235959Z" must appear as 17 0D followed by its 13 ASCII
        // bytes.
        for (const QString &zaman : {d.ayar.baslangic, d.ayar.bitis})
            EXPECT_TRUE(der.contains(char(zaman.size() == 13 ? 0x17 : 0x18) +
                                     QByteArray(1, char(zaman.size())) + zaman.toLatin1()));
        EXPECT_EQ(s.ad, d.ad);
        EXPECT_EQ(s.kimlikNo, d.kimlikNo);
        EXPECT_EQ(s.baslangic, d.baslangic);
        EXPECT_EQ(s.bitis, d.bitis);
        EXPECT_EQ(s.anahtarTanimi(), d.anahtarTanimi);
        // For RSA the modulus and exponent must equal OpenSSL's own numbers for the key, and the
        // certificate must count as RSA only.
        if (d.anahtarTanimi.startsWith(u"RSA")) {
            EXPECT_EQ(s.modul, acikAnahtarSayisi(d.anahtar, OSSL_PKEY_PARAM_RSA_N));
            EXPECT_EQ(s.us, acikAnahtarSayisi(d.anahtar, OSSL_PKEY_PARAM_RSA_E));
            EXPECT_TRUE(s.rsaMi());
            EXPECT_FALSE(s.ecMi());
        } else {
            // For EC there is no modulus; ecMi may be false only in the row where no point is
            // expected.
            EXPECT_FALSE(s.modul);
            EXPECT_TRUE(s.ecMi() || !d.noktaVar);
            ASSERT_EQ(s.noktaX.has_value(), d.noktaVar);
            ASSERT_EQ(s.noktaY.has_value(), d.noktaVar);
            if (d.noktaVar) {
                const QByteArray nokta = noktaBaytlari(d.anahtar);
                // The point is 04 ‖ x ‖ y with equal halves: for P-256, 65 bytes give n = 32, x
                // from byte 1 and y from byte 33.
                const qsizetype n = (nokta.size() - 1) / 2;
                EXPECT_EQ(*s.noktaX, bigint(nokta.mid(1, n)));
                EXPECT_EQ(*s.noktaY, bigint(nokta.mid(1 + n)));
            }
        }
    }
}

// Only notAfter is spoiled, so notBefore must still be read, and the missing end bound lets even
// the year 2999 count as valid.
TEST(Sertifika, OkunamayanZamanYalnizcaOSiniriBosBirakir)
{
    QByteArray der = test::sertifika(test::ecAnahtari("P-256"), {.bitis = u"491231235959Z"_s});
    const qsizetype i = der.indexOf("491231235959Z");
    ASSERT_GT(i, 0);
    // The replacement has the same 13 bytes, so no DER length changes and only the date text
    // itself becomes unreadable.
    der.replace(i, 13, "4912XX235959Z");
    const Sertifika s = Sertifika::coz(der);
    EXPECT_EQ(s.baslangic, utc(2024, 1, 1));
    EXPECT_FALSE(s.bitis);
    EXPECT_TRUE(s.gecerli(utc(2999, 1, 1)));

    // Month 13 is no date either.
    der.replace(i, 13, "491331235959Z");
    EXPECT_FALSE(Sertifika::coz(der).bitis);
}

// Both ends of the validity period count as valid, checked one second either side.
TEST(Sertifika, GecerlilikSinirlariDahil)
{
    const Sertifika s = Sertifika::coz(test::sertifika(
        test::ecAnahtari("P-256"), {.baslangic = u"240101000000Z"_s, .bitis = u"251231235959Z"_s}));
    const QDateTime son = utc(2025, 12, 31, 23, 59, 59);
    const struct {
        QDateTime an;
        bool gecerli;
    } durumlar[] = {
        {utc(2023, 12, 31, 23, 59, 59), false},
        {utc(2024, 1, 1), true},
        {son, true},
        {son.addSecs(1), false},
        // Another zone, same instant: 02:59:59 in Istanbul is 23:59:59 UTC.
        {QDateTime(QDate(2026, 1, 1), QTime(2, 59, 59), QTimeZone("Europe/Istanbul")), true},
    };
    // The instant is printed on failure to tell rows apart.
    for (const auto &d : durumlar)
        EXPECT_EQ(s.gecerli(d.an), d.gecerli) << d.an.toString(Qt::ISODate).toStdString();

    // With neither bound set, any instant is valid, even 1900.
    Sertifika sinirsiz = s;
    sinirsiz.baslangic.reset();
    sinirsiz.bitis.reset();
    EXPECT_TRUE(sinirsiz.gecerli(utc(1900, 1, 1)));
}

// blokCoz shows the RSA-recovered signature block as hex, shortening the long FF run with "…",
// returns "EC" for an EC certificate and "çözülemedi" when it cannot compute.
TEST(Sertifika, BlokCoz)
{
    const Anahtar rsa = test::rsaAnahtari(2048);
    const Sertifika s = Sertifika::coz(test::sertifika(rsa));
    const QByteArray mesaj = "blok";
    // Signed with the same RSA key and SHA-256, so the recovered block must end in the SHA-256
    // DigestInfo of the message.
    const QByteArray imza = test::imzala(rsa, mesaj, EVP_sha256());
    // The PKCS#1 frame: 00 01 FF…, and at the end FF FF FF FF 00 ‖ DigestInfo.
    EXPECT_EQ(s.blokCoz(imza), u"0001FFFFFFFFFFFF…FFFFFFFF00"
                               u"3031300D060960864801650304020105000420"_s +
                                   hex(sha256(mesaj)));

    const Sertifika ec = Sertifika::coz(test::sertifika(test::ecAnahtari("P-256")));
    EXPECT_EQ(ec.blokCoz(imza), u"EC"_s);

    // A zero modulus cannot recover anything and must give the failure text, not crash.
    Sertifika sifirModul = s;
    sifirModul.modul = 0;
    EXPECT_EQ(sifirModul.blokCoz(imza), u"çözülemedi"_s);
}

// Each malformed input must raise exactly the stated error text.
TEST(Sertifika, BozukYapilarHataVerir)
{
    const QByteArray iyi = test::sertifika(test::ecAnahtari("P-256"));
    const struct {
        const char *durum;
        QByteArray der;
        QString hata;
    } durumlar[] = {
        {"kesik", iyi.left(iyi.size() - 10), u"DER uzunluğu taşıyor"_s},
        {"boş", QByteArray(), u"DER uzunluğu taşıyor"_s},
        {"boş SEQUENCE", hexCoz(u"3000"), u"sertifika yapısı bozuk"_s},
        {"eksik alanlar", hexCoz(u"3007 3005 020101 3000"), u"sertifika yapısı bozuk"_s},
        {"eksik tbs alanları", hexCoz(u"300B 3005 020101 3000 3000 0300"),
         u"DER yapısında beklenen öğe yok"_s},
        {"sonunda fazladan bayt", iyi + '\0', u"DER yapısının sonunda fazladan bayt var"_s},
    };
    // hataMetni runs the lambda and returns the text of the error it throws.
    for (const auto &d : durumlar)
        EXPECT_EQ(hataMetni([&] { Sertifika::coz(d.der); }), d.hata) << d.durum;
}

// Builds a minimal v3 certificate with an RSA key whose modulus is modulBaytlari bytes of 0xC3;
// the top bit is set, so 512 bytes give exactly 4096 bits and 513 give 4104.
TEST(Sertifika, DevRsaAnahtariKabulEdilmez)
{
    // Built by hand: no tool makes such keys in reasonable time.
    const auto sertifika = [](int modulBaytlari) {
        const QByteArray ad =
            Der::seq({Der::set({Der::seq({Der::oid(u"2.5.4.3"), Der::tlv(0x0C, "Dev")})})});
        const QByteArray algoritma = Der::seq({Der::oid(u"1.2.840.113549.1.1.1"), Der::bos});
        // The leading zero byte keeps the INTEGER positive, since 0xC3 has its high bit set.
        const QByteArray modul =
            Der::tlv(0x02, QByteArray(1, '\0') + QByteArray(modulBaytlari, '\xC3'));
        // The public exponent is 01 00 01, that is 65537.
        const QByteArray anahtar = Der::seq({modul, Der::tlv(0x02, QByteArray("\x01\x00\x01", 3))});
        const QByteArray spki =
            Der::seq({algoritma, Der::tlv(0x03, QByteArray(1, '\0') + anahtar)});
        const QByteArray sure = Der::seq({Der::utc(utc(2024, 1, 1)), Der::utc(utc(2034, 1, 1))});
        // Version [0] INTEGER 2 marks v3, the serial is 5, and issuer and subject are the same
        // "Dev" name.
        const QByteArray tbs = Der::seq({Der::tlv(0xA0, Der::tlv(0x02, "\x02")),
                                         Der::tlv(0x02, "\x05"), algoritma, ad, sure, ad, spki});
        return Der::seq({tbs, algoritma, Der::tlv(0x03, QByteArray(2, '\0'))});
    };
    // 512 bytes is the largest accepted size: no refusal text, RSA, described as RSA 4096, and the
    // issuer name is read.
    const Sertifika olagan = Sertifika::coz(sertifika(512));
    EXPECT_EQ(olagan.anahtarEngeli, QString());
    EXPECT_TRUE(olagan.rsaMi());
    EXPECT_EQ(olagan.anahtarTanimi(), u"RSA 4096"_s);
    EXPECT_EQ(olagan.yayinciAdi, u"Dev"_s);
    // Past what any card makes: refused with the reason, never computed.
    const Sertifika dev = Sertifika::coz(sertifika(513));
    EXPECT_FALSE(dev.rsaMi());
    EXPECT_EQ(dev.anahtarEngeli,
              u"RSA anahtarı 4104 bit; en çok 4096 bitlik anahtarlar denetlenir"_s);
    // The refused key also makes dogrula return false, even for a 2049-byte signature.
    EXPECT_FALSE(dev.dogrula("ileti", QByteArray(2049, '\1')));
}
