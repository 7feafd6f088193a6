/*
 * Checks the CMS signing pieces against DER written out by hand and against OpenSSL: the
 * signed-attribute set from Imza::oznitelikler and its element order, the CmsEk policy attribute,
 * Imza::ecDer's raw-to-DER conversion, DigestInfo prefixes, and the SignedData reader and writer.
 * cmsUret plays the card: it builds the attributes, signs them with OpenSSL, optionally turns an
 * EC signature into raw r‖s and back through Imza::ecDer, and wraps the result with Imza::cms.
 * Each result is then judged by test::cmsDogrula and read back through SignedData::coz, and
 * SignedData::yaz must give back the same bytes. A fixed signing time keeps every encoding
 * predictable.
 */
#include "imza/cms_ek.h"
#include "imza/imza.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::Anahtar;
using test::hataMetni;

namespace {

// A fixed UTC instant, so that the signingTime attribute always encodes as the literal
// "240305070809Z" checked in IcerikleriDogru.
const QDateTime imzaZamani(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());

// The OIDs (as hex of their content) of the attributes, in encoded order.
QStringList oznitelikOidleri(const QByteArray &oznitelikler)
{
    // The attributes come as the SET's content with no tag; wrapping them in 0x31 gives one whole
    // element that Der::oku can read at offset 0. Each child is an attribute SEQUENCE whose first
    // child is the OID, and Der::ic returns only that OID's content bytes.
    const QByteArray set = Der::tlv(0x31, oznitelikler);
    QStringList sonuc;
    for (const DerOge &o : Der::cocuklar(set, Der::oku(set, 0)))
        sonuc.append(hex(Der::ic(set, Der::cocuklar(set, o)[0])));
    return sonuc;
}

// OID content bytes in hex, in the same form oznitelikOidleri returns, so expected orders can be
// written as lists of these names.
const QString contentType = u"2A864886F70D010903"_s;
const QString messageDigest = u"2A864886F70D010904"_s;
const QString signingTime = u"2A864886F70D010905"_s;
const QString signingCertV2 = u"2A864886F70D010910022F"_s;
const QString politika = u"2A864886F70D010910020F"_s;

// Signs the attributes the way a card would, with OpenSSL in the card's place.
QByteArray cmsUret(const Anahtar &anahtar, const QByteArray &sertifika, const QByteArray &icerik,
                   bool ayrik, bool hamEc = false, const QList<QByteArray> &ekler = {})
{
    // The attributes are built over the content's SHA-256, and the signature covers them re-tagged
    // as a SET (0x31), as CMS requires for signed attributes.
    const QByteArray oz = Imza::oznitelikler(sertifika, sha256(icerik), imzaZamani, ekler);
    QByteArray imza = test::imzala(anahtar, Der::tlv(0x31, oz), EVP_sha256());
    const bool ec = EVP_PKEY_get_base_id(anahtar.get()) == EVP_PKEY_EC;
    // For EC keys with hamEc, the DER signature is cut down to raw r‖s of key bits / 8 bytes each
    // (32 for P-256, 48 for P-384) and rebuilt by Imza::ecDer, so the card's conversion path is
    // the one that ends up inside the CMS.
    if (ec && hamEc)
        imza = Imza::ecDer(test::hamImza(imza, EVP_PKEY_get_bits(anahtar.get()) / 8));
    return Imza::cms(sertifika, oz, imza, ec,
                     ayrik ? std::nullopt : std::optional<QByteArray>(icerik));
}

} // namespace

// DER sorts a SET OF by the encoded bytes of its elements, so the order follows lengths. With a
// short issuer, signingCertificateV2 begins 30 81 followed by a byte that sorts before the
// policy's 30 81 A5. With a long issuer it needs a 0x82 length and moves after the policy.
TEST(CmsOznitelikler, SiraKodlamayaGore)
{
    const Anahtar anahtar = test::ecAnahtari("P-256");
    const QByteArray p4 = CmsEk::p4_1Politika();
    // Five OU values of 60 characters each, enough to push the signingCertificateV2 attribute past
    // 255 bytes.
    const QList<QPair<QString, QString>> uzunYayinci(5, {u"OU"_s, QString(60, u'Y')});
    const struct {
        const char *durum;
        QList<QPair<QString, QString>> yayinci;
        bool zamanEkle;
        QList<QByteArray> ekler;
        QStringList beklenen;
    } durumlar[] = {
        {"zamansız: üç öznitelik",
         {{u"CN"_s, u"K"_s}},
         false,
         {},
         {contentType, messageDigest, signingCertV2}},
        {"kısa yayıncı: signingCertificateV2 81'den önce",
         {{u"CN"_s, u"K"_s}},
         true,
         {p4},
         {contentType, signingTime, messageDigest, signingCertV2, politika}},
        {"uzun yayıncı: 82 uzunluk politikadan sonra",
         uzunYayinci,
         true,
         {p4},
         {contentType, signingTime, messageDigest, politika, signingCertV2}},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const QByteArray sertifika = test::sertifika(anahtar, {.yayinci = d.yayinci});
        // With zamanEkle false no signingTime is added, which leaves the three attributes of the
        // first case.
        const QByteArray oz =
            Imza::oznitelikler(sertifika, QByteArray(32, 'x'), imzaZamani, d.ekler, d.zamanEkle);
        EXPECT_EQ(oznitelikOidleri(oz), d.beklenen);
        // Every case starts with contentType, whose short encoding 30 18 sorts before all the
        // others.
        EXPECT_TRUE(oz.startsWith(hexCoz(u"3018")));
    }
}

TEST(CmsOznitelikler, IcerikleriDogru)
{
    const Anahtar anahtar = test::rsaAnahtari(2048);
    // Serial 0x80 has its top bit set, so the minimal INTEGER needs a 00 pad: 02 02 00 80, which
    // ys.seri holds whole, tag and length included.
    const QByteArray sertifika = test::sertifika(anahtar, {.seriNo = 0x80});
    const QByteArray ozet = sha256("belge");
    const QByteArray oz = Imza::oznitelikler(sertifika, ozet, imzaZamani);
    const YayinciVeSeri ys = Imza::yayinciVeSeri(sertifika);
    EXPECT_EQ(hex(ys.seri), u"02020080"_s);
    // Each attribute exactly as written out by hand.
    const QByteArray beklenen = birlestir({
        hexCoz(u"301806092A864886F70D010903310B06092A864886F70D010701"),
        hexCoz(u"301C06092A864886F70D010905310F170D") + "240305070809Z",
        hexCoz(u"302F06092A864886F70D01090431220420") + ozet,
        Der::seq({Der::oid(u"1.2.840.113549.1.9.16.2.47"_s),
                  Der::set({Der::seq({Der::seq({Der::seq(
                      {Der::oktet(sha256(sertifika)),
                       Der::seq({Der::seq({Der::tlv(0xA4, ys.yayinci)}), ys.seri})})})})})}),
    });
    // Comparing as hex makes a failure print the differing bytes rather than only report a
    // mismatch.
    EXPECT_EQ(hex(oz), hex(beklenen));
}

TEST(CmsEk, P4Politikasi)
{
    // The expected bytes use the default policy host. The URL's length sits inside the hex, so a
    // different host changes more than the trailing text.
    const QByteArray p4 = CmsEk::p4_1Politika();
    const QByteArray adres = "http://www.eimza.gov.tr/EimzaPolitikalari/216792161015070321.pdf";
    const QByteArray beklenen = birlestir({
        hexCoz(u"3081A5 060B2A864886F70D010910020F 318195 308192"
               u"060C 608618013D0001A74E030301"
               u"302F 300B0609608648016503040201"
               u"0420FF39BD29463383F69B2052AC47439E06CE7C3B8646E888B6E5AE3E46BA08117A"
               u"3051 304F 060B2A864886F70D0109100501 1640"),
        adres,
    });
    EXPECT_EQ(hex(p4), hex(beklenen));
    // The policy OID inside the expected bytes must match what Der::oid makes from the dotted
    // form, arcs above 127 included.
    EXPECT_EQ(Der::oid(u"2.16.792.1.61.0.1.5070.3.3.1"_s), hexCoz(u"060C608618013D0001A74E030301"));

    // p4_1Politika reads the variable at each call, as the changed URL right after qputenv shows.
    qputenv("MIRVANE_POLITIKA_SUNUCUSU", "politika.test");
    EXPECT_TRUE(CmsEk::p4_1Politika().contains(
        "http://politika.test/EimzaPolitikalari/216792161015070321.pdf"));
    // Unset before checking the default so that later tests in this process see the default host
    // again.
    qunsetenv("MIRVANE_POLITIKA_SUNUCUSU");
    EXPECT_EQ(CmsEk::politikaSunucusu(), u"www.eimza.gov.tr"_s);
}

TEST(Imza, EcDer)
{
    // r starts with 0x11, so its top bit is clear and it needs no pad. That keeps each INTEGER at
    // exactly 2 + 32 bytes.
    const QByteArray r = QByteArray(31, '\x11') + '\x22';
    const struct {
        const char *durum;
        QByteArray giris;
        QByteArray beklenen;
    } durumlar[] = {
        {"64 bayt r‖s", r + r, Der::seq({Der::tlv(2, r), Der::tlv(2, r)})},
        {"yüksek bitli r 00 alır", QByteArray(32, '\x80') + r,
         Der::seq({Der::tlv(2, '\0' + QByteArray(32, '\x80')), Der::tlv(2, r)})},
        {"00 00 7F ile başlayan r iki sıfırını kaybeder",
         hexCoz(u"00007F") + QByteArray(29, '\x01') + r,
         Der::seq({Der::tlv(2, '\x7f' + QByteArray(29, '\x01')), Der::tlv(2, r)})},
        {"sıfır r tek bayt kalır", QByteArray(32, '\0') + r,
         Der::seq({Der::tlv(2, QByteArray(1, '\0')), Der::tlv(2, r)})},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(hex(Imza::ecDer(d.giris)), hex(d.beklenen)) << d.durum;

    // A card's answer is raw whatever its bytes look like: DER-looking input
    // is split in halves like any other, and an odd length is no answer.
    const QByteArray der = Imza::ecDer(r + r);
    // 70 = 2 for the SEQUENCE header + 2 × (2 + 32) for the two INTEGERs.
    ASSERT_EQ(der.size(), 70);
    // The 70 DER bytes are not recognised as DER: they are split into two 35-byte halves like any
    // raw answer.
    EXPECT_EQ(hex(Imza::ecDer(der)),
              hex(Der::seq({Der::tlv(2, der.left(35)), Der::tlv(2, der.mid(35))})));
    // 69 bytes cannot be split into equal r and s, so the call throws instead.
    EXPECT_EQ(hataMetni([&] { Imza::ecDer(der.left(69)); }),
              u"kartın ECDSA imzası r ‖ s biçiminde değil"_s);
}

TEST(Imza, DigestInfo)
{
    const QByteArray h = sha256("x");
    // 51 = a 19-byte DigestInfo prefix + the 32-byte SHA-256 digest. For SHA-512 it is 19 + 64 =
    // 83.
    const QByteArray di = Imza::digestInfo(h);
    EXPECT_EQ(di.size(), 51);
    EXPECT_EQ(di, hexCoz(u"3031300D060960864801650304020105000420") + h);
    EXPECT_EQ(Imza::digestInfo(QByteArray(48, 'a'), OzetTuru::sha384).left(19),
              hexCoz(u"3041300D060960864801650304020205000430"));
    EXPECT_EQ(Imza::digestInfo(QByteArray(64, 'a'), OzetTuru::sha512).size(), 83);
}

// What the system builds must verify in OpenSSL, which must also read the
// four signed attributes.
TEST(Cms, OpenSslDogrular)
{
    // Each key kind is signed in both detached and embedded form, and the raw EC cases also pass
    // through Imza::ecDer.
    const QByteArray icerik = "<?xml version=\"1.0\"?><template>içerik</template>";
    const struct {
        const char *durum;
        Anahtar anahtar;
        bool hamEc;
    } anahtarlar[] = {
        {"RSA 2048", test::rsaAnahtari(2048), false},
        {"P-256 DER", test::ecAnahtari("P-256"), false},
        {"P-256 kartın r‖s biçimi", test::ecAnahtari("P-256"), true},
        {"P-384 kartın r‖s biçimi", test::ecAnahtari("P-384"), true},
    };
    for (const auto &a : anahtarlar) {
        const QByteArray sertifika = test::sertifika(a.anahtar);
        for (const bool ayrik : {true, false}) {
            SCOPED_TRACE(std::string(a.durum) + (ayrik ? " ayrık" : " gömülü"));
            const QByteArray cms = cmsUret(a.anahtar, sertifika, icerik, ayrik, a.hamEc);
            QString neden;
            EXPECT_TRUE(test::cmsDogrula(cms, ayrik ? std::optional(icerik) : std::nullopt, &neden))
                << neden.toStdString();
            // OpenSSL must read exactly these four signed attributes, as NIDs, in the encoded
            // order.
            EXPECT_EQ(test::imzaliOznitelikler(cms),
                      (QList<int>{NID_pkcs9_contentType, NID_pkcs9_signingTime,
                                  NID_pkcs9_messageDigest, NID_id_smime_aa_signingCertificateV2}));
            if (ayrik) {
                // In detached form the content comes from outside, so one extra byte must make
                // verification fail.
                EXPECT_FALSE(test::cmsDogrula(cms, icerik + ' '));
            }

            const SignedData sd = SignedData::coz(cms);
            // Decoding and rewriting must give the same bytes, so SignedData keeps every field as
            // it was encoded.
            EXPECT_EQ(SignedData::yaz(sd), cms);
            EXPECT_EQ(sd.sertifikalar, QList<QByteArray>{sertifika});
            EXPECT_EQ(sd.imzacilar.size(), 1);
            EXPECT_EQ(sd.gomuluIcerik(), ayrik ? std::nullopt : std::optional(icerik));
        }
    }
}

TEST(Cms, P4PolitikasiOpenSslIleDogrulanir)
{
    const Anahtar anahtar = test::ecAnahtari("P-256");
    const QByteArray icerik = "EYP paketi";
    const QByteArray cms =
        cmsUret(anahtar, test::sertifika(anahtar), icerik, false, true, {CmsEk::p4_1Politika()});
    EXPECT_TRUE(test::cmsDogrula(cms, std::nullopt));
    EXPECT_EQ(test::imzaliOznitelikler(cms).size(), 5);
}

TEST(SignedData, OpenSslDosyalariAyniBaytlaraYazilir)
{
    const Anahtar anahtar = test::rsaAnahtari(2048);
    const QByteArray sertifika = test::sertifika(anahtar);
    for (const bool ayrik : {true, false}) {
        // Files OpenSSL builds itself must also round-trip byte for byte through coz and yaz.
        const QByteArray cms = test::cmsImzala(anahtar, sertifika, "veri", EVP_sha256(), ayrik);
        const SignedData sd = SignedData::coz(cms);
        EXPECT_EQ(SignedData::yaz(sd), cms);
        // versiyon keeps the whole INTEGER TLV, here version 1.
        EXPECT_EQ(hex(sd.versiyon), u"020101"_s);
        EXPECT_EQ(sd.ozetAlgoritmalari.size(), 1);
        EXPECT_EQ(sd.gomuluIcerik(), ayrik ? std::nullopt : std::optional(QByteArray("veri")));
    }
}

TEST(SignedData, AlanlarVeHatalar)
{
    const QByteArray oid = Der::oid(u"1.2.840.113549.1.7.2"_s);
    const QByteArray ozetAlg = Der::seq({Der::oid(u"2.16.840.1.101.3.4.2.1"_s)});
    const QByteArray kapsanan = Der::seq({Der::oid(u"1.2.840.113549.1.7.1"_s)});
    const QByteArray iptal = Der::tlv(0xA1, Der::seq({}));
    // A signer needs only to be an element here: the reader keeps signers as opaque bytes.
    const QByteArray imzaci = Der::seq({Der::tamsayi()});
    // No certificates, a crls field before the signers.
    const QByteArray sertifikasiz =
        Der::seq({oid, Der::tlv(0xA0, Der::seq({Der::tamsayi(), Der::set({ozetAlg}), kapsanan,
                                                iptal, Der::set({imzaci, imzaci})}))});
    // There is no certificates [0] and there is a crls [1], so the reader has to tell the optional
    // fields apart by tag.
    const SignedData sd = SignedData::coz(sertifikasiz);
    EXPECT_TRUE(sd.sertifikalar.isEmpty());
    EXPECT_EQ(sd.iptalListeleri, iptal);
    EXPECT_EQ(sd.imzacilar, (QList<QByteArray>{imzaci, imzaci}));
    const QByteArray yazilan = SignedData::yaz(sd);
    EXPECT_EQ(SignedData::coz(yazilan).iptalListeleri, iptal);
    // Written without an empty [0].
    EXPECT_EQ(yazilan, sertifikasiz);
    // The search starts at 15, which skips the outer SEQUENCE header (2 bytes), the OID (11) and
    // the content wrapper's own [0] header (2). No later 0xA0 means no empty certificates field
    // was written.
    EXPECT_EQ(yazilan.indexOf(char(0xA0), 15), -1);

    // A well-formed envelopedData container, which the reader names in its message instead of only
    // rejecting.
    const QByteArray zarfli =
        Der::seq({Der::oid(u"1.2.840.113549.1.7.3"_s), Der::tlv(0xA0, Der::seq({Der::tamsayi()}))});
    const struct {
        const char *durum;
        QByteArray veri;
        QString hata;
    } hatalar[] = {
        {"envelopedData", zarfli, u"imza kabı SignedData değil: şifreli bir kap (envelopedData)"_s},
        {"signers not last",
         Der::seq({oid, Der::tlv(0xA0, Der::seq({Der::tamsayi(), Der::set({ozetAlg}), kapsanan,
                                                 Der::set({imzaci}), Der::tlv(0x82, "?")}))}),
         u"imza kabında imzacı listesi yok"_s},
        {"boş SEQUENCE", hexCoz(u"3000"), u"imza kabı SignedData değil"_s},
        {"kesik", sertifikasiz.left(sertifikasiz.size() - 1), u"DER uzunluğu taşıyor"_s},
        {"sarmalsız", Der::seq({oid}), u"imza kabı bozuk"_s},
    };
    // Each malformed container throws with its own message. Truncation is caught by the DER length
    // check before any SignedData rule.
    for (const auto &h : hatalar)
        EXPECT_EQ(hataMetni([&] { SignedData::coz(h.veri); }), h.hata) << h.durum;
}

// OpenSSL's own encoding of the signing-certificate reference is the same.
TEST(CmsOznitelikler, SigningCertificateV2OpenSslIleAyni)
{
    for (const QByteArray &sertifika :
         {test::sertifika(test::ecAnahtari("P-256")),
          test::sertifika(test::rsaAnahtari(2048), {.seriNo = 0xFF, .surumYok = true})}) {
        const QByteArray oz = Imza::oznitelikler(sertifika, QByteArray(32, 'x'), imzaZamani);
        const QByteArray set = Der::tlv(0x31, oz);
        const QList<DerOge> hepsi = Der::cocuklar(set, Der::oku(set, 0));
        // Without signingTime excluded and without a policy, exactly four attributes. Index 3 is
        // checked to be signingCertificateV2 before its value is compared.
        ASSERT_EQ(hepsi.size(), 4);
        const QList<DerOge> parca = Der::cocuklar(set, hepsi[3]);
        ASSERT_EQ(hex(Der::ic(set, parca[0])), signingCertV2);
        const QByteArray deger = Der::ic(set, parca[1]);
        EXPECT_EQ(hex(deger), hex(test::signingCertificateV2(sertifika)));
    }
}
