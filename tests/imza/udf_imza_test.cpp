/*
 * Tests the UDF signature layer: signature files (sign.sgn, a CMS SignedData) are built the way
 * the signing flow builds them, with an OpenSSL key standing in for the card, then merged with
 * UdfImza::birlestir and checked with UdfImza::dogrula and dosyaDogrula. The cases cover adding a
 * second signer while keeping the other SignedData fields, refusing a second signature from the
 * same identity number, matching the signer to a certificate, digest and attribute faults, the
 * signer's own digest algorithm, the single sign.sgn entry in the zip, containers whose names
 * could hide another text, containers made by the openssl command line, and limits on signer and
 * attribute counts. Where a signature is expected to be valid, OpenSSL's own CMS check is run as
 * well, so both checks must agree.
 */
#include "altyapi/zip_arsivi.h"
#include "cekirdek/imza_bilgi.h"
#include "imza/imza.h"
#include "imza/udf_kabi.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::Anahtar;
using test::hataMetni;
using test::SertifikaAyari;

namespace {

// One fixed signing time for every file, so each signer's read time can be compared with it.
const QDateTime imzaZamani(QDate(2025, 6, 1), QTime(9, 30, 0), QTimeZone::utc());
const QByteArray icerik = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><template>dilekçe</template>";

// A signer's key together with the DER certificate made for that key.
struct Imzaci {
    Anahtar anahtar;
    QByteArray sertifika;
};

// The certificate carries CN = ad, plus a serialNumber attribute only when an identity number is
// given; seriNo sets the certificate serial, so different values give each signer its own sid.
Imzaci imzaci(Anahtar anahtar, const QString &ad, const std::optional<QString> &kimlik, long seriNo)
{
    SertifikaAyari ayar{.konu = {{u"CN"_s, ad}}, .seriNo = seriNo};
    if (kimlik)
        ayar.konu.append({u"serialNumber"_s, *kimlik});
    return {anahtar, test::sertifika(anahtar, ayar)};
}

// A sign.sgn as the signing flow makes it, with OpenSSL in the card's place.
QByteArray imzaDosyasi(const Imzaci &i, const QByteArray &veri = icerik)
{
    // The signed attributes hold the SHA-256 of veri and the fixed time.
    const QByteArray oz = Imza::oznitelikler(i.sertifika, sha256(veri), imzaZamani);
    // CMS signs the attributes encoded as a SET OF, tag 0x31, not as the [0] field they are stored
    // in, so the bytes are re-tagged before signing.
    const QByteArray imza = test::imzala(i.anahtar, Der::tlv(0x31, oz), EVP_sha256());
    // The last argument tells cms whether the key is EC, judged from OpenSSL's base key id.
    return Imza::cms(i.sertifika, oz, imza, EVP_PKEY_get_base_id(i.anahtar.get()) == EVP_PKEY_EC);
}

// Signer names in order; "(yok)" stands for a signer whose certificate was not found.
QStringList adlar(const QList<ImzaciSonucu> &sonuclar)
{
    QStringList a;
    for (const ImzaciSonucu &s : sonuclar)
        a.append(s.sertifika ? s.sertifika->ad : u"(yok)"_s);
    return a;
}

} // namespace

TEST(UdfImzasi, IkiKisiBirDosyada)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-256"), u"Ayşe Yılmaz"_s, u"11111111110"_s, 1);
    const Imzaci bora = imzaci(test::rsaAnahtari(2048), u"Bora Kaya"_s, u"22222222220"_s, 2);
    SignedData ilk = SignedData::coz(imzaDosyasi(ayse));
    // An empty crls field [1] is set in the first file to check that merging keeps it unchanged.
    const QByteArray iptal = Der::tlv(0xA1, Der::seq({}));
    ilk.iptalListeleri = iptal;

    // The second signer's file is merged into the first; eklendi reports whether a signer was
    // added.
    const BirlesimSonucu b = UdfImza::birlestir(SignedData::yaz(ilk), imzaDosyasi(bora));
    ASSERT_TRUE(b.eklendi);
    const QList<ImzaciSonucu> sonuclar = UdfImza::dogrula(b.imza, icerik);
    EXPECT_EQ(adlar(sonuclar), (QStringList{u"Ayşe Yılmaz"_s, u"Bora Kaya"_s}));
    for (const ImzaciSonucu &s : sonuclar) {
        EXPECT_TRUE(s.ozetUyumlu);
        EXPECT_TRUE(s.imzaGecerli);
        EXPECT_EQ(s.zaman, imzaZamani);
    }

    // The merged SignedData must keep the first file's version, content and crls. Both signers use
    // SHA-256, so only one digest algorithm is listed, and the certificates appear in signing
    // order.
    SignedData birlesik = SignedData::coz(b.imza);
    EXPECT_EQ(birlesik.versiyon, ilk.versiyon);
    EXPECT_EQ(birlesik.icerik, ilk.icerik);
    EXPECT_EQ(birlesik.iptalListeleri, iptal);
    EXPECT_EQ(birlesik.ozetAlgoritmalari.size(), 1);
    EXPECT_EQ(birlesik.sertifikalar, (QList<QByteArray>{ayse.sertifika, bora.sertifika}));

    // OpenSSL checks both signers as well (it does not read the crls we put in).
    birlesik.iptalListeleri.reset();
    QString neden;
    EXPECT_TRUE(test::cmsDogrula(SignedData::yaz(birlesik), icerik, &neden)) << neden.toStdString();
}

// Identity numbers are compared by value, not by certificate: a prefixed "TCKN12345678901" matches
// "12345678901", equal values without digits match, and signers without a number never match
// anyone.
TEST(UdfImzasi, AyniKimlikIkinciKezEklenmez)
{
    const struct {
        const char *durum;
        std::optional<QString> eskiKimlik, yeniKimlik;
        bool eklenir;
    } durumlar[] = {
        {"yenilenmiş sertifika, aynı numara", u"12345678901"_s, u"12345678901"_s, false},
        {"önekli numara", u"TCKN12345678901"_s, u"12345678901"_s, false},
        {"başka numara", u"12345678901"_s, u"10987654321"_s, true},
        {"rakamsız aynı değer", u"PASAPORT-A"_s, u"PASAPORT-A"_s, false},
        {"numarasız imzacı hep eklenir", std::nullopt, std::nullopt, true},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const Anahtar anahtar = test::ecAnahtari("P-256");
        const QByteArray eski = imzaDosyasi(imzaci(anahtar, u"Eski"_s, d.eskiKimlik, 10));
        // A new certificate: another key and serial.
        const QByteArray yeni =
            imzaDosyasi(imzaci(test::ecAnahtari("P-256"), u"Yeni"_s, d.yeniKimlik, 11));
        const BirlesimSonucu b = UdfImza::birlestir(eski, yeni);
        EXPECT_EQ(b.eklendi, d.eklenir);
        if (d.eklenir) {
            EXPECT_EQ(UdfImza::dogrula(b.imza, icerik).size(), 2);
        } else {
            // When the signer is not added, the result is the old file byte for byte.
            EXPECT_EQ(b.imza, eski);
        }
    }
    // Without a number even the same file is added again.
    const QByteArray numarasiz =
        imzaDosyasi(imzaci(test::ecAnahtari("P-256"), u"Adsız"_s, std::nullopt, 12));
    // The same file merged with itself still gives two signers, because it carries no number.
    EXPECT_EQ(UdfImza::dogrula(UdfImza::birlestir(numarasiz, numarasiz).imza, icerik).size(), 2);
}

// The sid names Ayşe's original certificate (serial 1), but the certificate list is replaced in
// each row.
TEST(UdfImzasi, ImzaciSertifikasiEslesmesi)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-256"), u"Ayşe"_s, u"11111111110"_s, 1);
    // The same key in a certificate with another serial: sid matches nothing.
    const QByteArray yeniSeri =
        test::sertifika(ayse.anahtar, {.konu = {{u"CN"_s, u"Ayşe (yeni)"_s}}, .seriNo = 99});
    const QByteArray digeri = imzaci(test::ecAnahtari("P-256"), u"Can"_s, {}, 3).sertifika;
    const SignedData asil = SignedData::coz(imzaDosyasi(ayse));

    const struct {
        const char *durum;
        QList<QByteArray> sertifikalar;
        QString ad;
        bool gecerli;
    } durumlar[] = {
        {"eşleşmeyen sid, tek sertifika", {yeniSeri}, u"Ayşe (yeni)"_s, true},
        {"eşleşmeyen sid, iki sertifika", {yeniSeri, digeri}, u"(yok)"_s, false},
        {"bozuk sertifika atlanır", {hexCoz(u"3003020101"), ayse.sertifika}, u"Ayşe"_s, true},
        {"0x30 ile başlamayan atlanır", {hexCoz(u"A000"), digeri, ayse.sertifika}, u"Ayşe"_s, true},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        SignedData sd = asil;
        sd.sertifikalar = d.sertifikalar;
        const QList<ImzaciSonucu> s = UdfImza::dogrula(SignedData::yaz(sd), icerik);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(adlar(s), QStringList{d.ad});
        EXPECT_EQ(s[0].gecerli(), d.gecerli);
    }
}

// Uses P-384 with SHA-256 attributes, so the digest size does not have to match the curve size.
TEST(UdfImzasi, IcerikVeOznitelikDurumlari)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-384"), u"Ayşe"_s, u"11111111110"_s, 1);
    const QByteArray dosya = imzaDosyasi(ayse);

    // One changed byte in the content: the messageDigest no longer matches, while the signature
    // over the unchanged attributes still verifies, and gecerli needs both.
    QByteArray degisik = icerik;
    degisik[10] = 'X';
    const ImzaciSonucu s = UdfImza::dogrula(dosya, degisik).value(0);
    EXPECT_FALSE(s.ozetUyumlu);
    EXPECT_TRUE(s.imzaGecerli);
    EXPECT_FALSE(s.gecerli());

    // A SignerInfo without signed attributes: signature value is child 4.
    SignedData sd = SignedData::coz(dosya);
    const QByteArray si = sd.imzacilar[0];
    // The SignerInfo children are version, sid, digest algorithm, signed attributes, signature
    // algorithm and signature; child 3 is dropped to rebuild it.
    const QList<DerOge> c = Der::cocuklar(si, Der::oku(si, 0));
    sd.imzacilar = {Der::seq({Der::ham(si, c[0]), Der::ham(si, c[1]), Der::ham(si, c[2]),
                              Der::ham(si, c[4]), Der::ham(si, c[5])})};
    // The certificate is still found, but with no attributes there is no digest to match and no
    // time. The signature, made over the attributes, does not verify over the content.
    const ImzaciSonucu yalin = UdfImza::dogrula(SignedData::yaz(sd), icerik).value(0);
    EXPECT_TRUE(yalin.sertifika);
    EXPECT_FALSE(yalin.ozetUyumlu);
    EXPECT_FALSE(yalin.imzaGecerli);
    EXPECT_FALSE(yalin.zaman);

    // An attribute with an empty value set fails the whole check.
    const QByteArray bosSet = Der::seq({Der::oid(u"1.2.840.113549.1.9.4"_s), Der::set({})});
    sd.imzacilar = {Der::seq({Der::ham(si, c[0]), Der::ham(si, c[1]), Der::ham(si, c[2]),
                              Der::tlv(0xA0, bosSet), Der::ham(si, c[4]), Der::ham(si, c[5])})};
    EXPECT_EQ(hataMetni([&] { UdfImza::dogrula(SignedData::yaz(sd), icerik); }),
              u"DER yapısında beklenen öğe yok"_s);
    // An empty SEQUENCE is not a SignedData and is rejected with its own text.
    EXPECT_EQ(hataMetni([&] { UdfImza::dogrula(hexCoz(u"3000"), icerik); }),
              u"imza kabı SignedData değil"_s);
}

// Signers made elsewhere with longer digests: the SignerInfo's digest
// algorithm decides, for the message digest and for the signature.
TEST(UdfImzasi, ImzacininOzetAlgoritmasi)
{
    const struct {
        const char *durum;
        Anahtar anahtar;
        const EVP_MD *md;
        bool gecerli;
    } durumlar[] = {
        {"P-384, SHA-384", test::ecAnahtari("P-384"), EVP_sha384(), true},
        {"P-256, SHA-384", test::ecAnahtari("P-256"), EVP_sha384(), true},
        {"RSA, SHA-512", test::rsaAnahtari(2048), EVP_sha512(), true},
        {"RSA, SHA-256", test::rsaAnahtari(2048), EVP_sha256(), true},
        {"RSA, SHA-1 kabul edilmez", test::rsaAnahtari(2048), EVP_sha1(), false},
    };
    // A SHA-256 signer of this program, merged into each outside file below.
    const Imzaci bizim = imzaci(test::ecAnahtari("P-256"), u"Bizim"_s, u"33333333330"_s, 5);
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const QByteArray sertifika = test::sertifika(d.anahtar);
        // The outside file is signed over the same content with the row's digest algorithm, and
        // its signing time must still be read.
        const QByteArray dosya = test::cmsImzala(d.anahtar, sertifika, icerik, d.md, true);
        const QList<ImzaciSonucu> s = UdfImza::dogrula(dosya, icerik);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].ozetUyumlu, d.gecerli);
        EXPECT_EQ(s[0].imzaGecerli, d.gecerli);
        EXPECT_TRUE(s[0].zaman);

        // Our SHA-256 signer added to it: both digests listed, both checked.
        const BirlesimSonucu b = UdfImza::birlestir(dosya, imzaDosyasi(bizim));
        ASSERT_TRUE(b.eklendi);
        const QList<ImzaciSonucu> iki = UdfImza::dogrula(b.imza, icerik);
        ASSERT_EQ(iki.size(), 2);
        // The outside signer keeps its own result after merging, and ours must verify. A digest
        // algorithm not yet listed is added, so SHA-256 rows stay at one entry and the others grow
        // to two.
        EXPECT_EQ(iki[0].gecerli(), d.gecerli);
        EXPECT_TRUE(iki[1].gecerli());
        EXPECT_EQ(SignedData::coz(b.imza).ozetAlgoritmalari.size(), d.md == EVP_sha256() ? 1 : 2);
    }
}

// udfYaz drops every entry named sign.sgn in any case and under any folder, including backslash
// paths, then writes a single sign.sgn at the end, or first when imzaBasta is set; the other
// entries keep their order.
TEST(UdfKabi, ImzaGirdisiTekVeYerinde)
{
    const QList<ZipGirdisi> girdiler{{u"content.xml"_s, icerik},
                                     {u"SIGN.SGN"_s, "eski"},
                                     {u"klasor/sign.sgn"_s, "eski"},
                                     {u"eski\\Sign.Sgn"_s, "eski"},
                                     {u"documentproperties.xml"_s, "<p/>"}};
    const struct {
        bool imzaBasta;
        QStringList adlar;
    } durumlar[] = {
        {false, {u"content.xml"_s, u"documentproperties.xml"_s, u"sign.sgn"_s}},
        {true, {u"sign.sgn"_s, u"content.xml"_s, u"documentproperties.xml"_s}},
    };
    for (const auto &d : durumlar) {
        const QList<ZipGirdisi> acilan = Imza::udfAc(Imza::udfYaz(girdiler, "yeni", d.imzaBasta));
        QStringList adlar;
        for (const ZipGirdisi &g : acilan) {
            adlar.append(g.ad);
            if (g.ad == u"sign.sgn") {
                EXPECT_EQ(g.veri, "yeni");
            }
        }
        EXPECT_EQ(adlar, d.adlar);
    }
    // A byte string that is not a zip fails with the read error prefix.
    EXPECT_TRUE(hataMetni([] { Imza::udfAc("zip değil"); }).startsWith(u"UDF dosyası okunamadı: "));
}

// dosyaDogrula accepts a signed UDF or a bare signature container. Signer count, error text and
// validity are checked for each kind of input.
TEST(UdfKabi, DosyaDogrulama)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-256"), u"Ayşe"_s, u"11111111110"_s, 1);
    const QList<ZipGirdisi> girdiler{{u"content.xml"_s, icerik}};
    const QByteArray imzaliUdf = Imza::udfYaz(girdiler, imzaDosyasi(ayse));
    // Here the content "rapor" is carried inside the container, so it can be checked without a
    // separate file.
    const QByteArray imz =
        test::cmsImzala(ayse.anahtar, ayse.sertifika, "rapor", EVP_sha256(), false);
    const struct {
        const char *durum;
        QByteArray dosya;
        int imzaci;
        QString hata;
        bool gecerli;
    } durumlar[] = {
        {"imzalı UDF", imzaliUdf, 1, {}, true},
        {"gömülü imza kabı", imz, 1, {}, true},
        {"imzasız UDF", test::veri(u"udf/basit.udf"_s), 0, {}, false},
        {"ayrık imza kabı", imzaDosyasi(ayse), 0, {}, false},
        {"metin", "merhaba", 0, u"dosya imzalı bir UDF ya da imza kabı değil"_s, false},
        {"content.xml yok", test::veri(u"udf/icinde-xml-yok.zip"_s), 0,
         u"UDF içinde content.xml yok"_s, false},
        {"sıfırlarla dolu sign.sgn", test::veri(u"udf/arabuluculuk-basvurusu.udf"_s), 0,
         u"imza kabı SignedData değil"_s, false},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        DosyaDogrulamasi s;
        // hataMetni gives "(hata yok)" when nothing is thrown, which is what rows without an error
        // text expect.
        const QString hata = hataMetni([&] { s = UdfImza::dosyaDogrula(d.dosya); });
        EXPECT_EQ(hata, d.hata.isEmpty() ? u"(hata yok)"_s : d.hata);
        EXPECT_EQ(s.imzacilar.size(), d.imzaci);
        EXPECT_EQ(s.gecerli(), d.gecerli);
    }
    const DosyaDogrulamasi ayrik = UdfImza::dosyaDogrula(imzaDosyasi(ayse));
    EXPECT_EQ(ayrik.denetlenemedi,
              u"imza kabı içeriği taşımıyor (ayrık imza); imzalanan dosya olmadan denetlenemez"_s);
}

// Containers that show one text and sign another: never valid, whatever the
// signature says; the reader shows the same top-level text and the same warning.
TEST(UdfKabi, AldaticiKaplar)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-256"), u"Ayşe"_s, u"11111111110"_s, 1);
    const QByteArray imzali = icerik;
    const QByteArray degisik = "<template>değişmiş</template>";
    const QByteArray sgn = imzaDosyasi(ayse);
    const struct {
        const char *durum;
        QList<ZipGirdisi> girdiler;
        QStringList belirsiz;
    } durumlar[] = {
        {"signed text in a folder",
         {{u"content.xml"_s, degisik}, {u"eski/content.xml"_s, imzali}, {u"sign.sgn"_s, sgn}},
         {u"eski/content.xml"_s}},
        {"signed text in another case",
         {{u"content.xml"_s, degisik}, {u"Content.xml"_s, imzali}, {u"sign.sgn"_s, sgn}},
         {u"Content.xml"_s}},
        {"a text and signature pair in a folder",
         {{u"content.xml"_s, degisik}, {u"x/content.xml"_s, imzali}, {u"x/sign.sgn"_s, sgn}},
         {u"x/content.xml"_s, u"x/sign.sgn"_s}},
        {"backslash folder",
         {{u"content.xml"_s, degisik}, {u"x\\content.xml"_s, imzali}, {u"sign.sgn"_s, sgn}},
         {u"x\\content.xml"_s}},
        {"the same name twice",
         {{u"content.xml"_s, degisik}, {u"content.xmX"_s, imzali}, {u"sign.sgn"_s, sgn}},
         {u"content.xml"_s}},
        {"two signatures",
         {{u"content.xml"_s, imzali}, {u"sign.sgn"_s, sgn}, {u"SIGN.SGN"_s, sgn}},
         {u"SIGN.SGN"_s}},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        // The writer refuses a repeated name: one is renamed in the bytes
        // afterwards (the name is outside the checksum).
        const QByteArray zip = ZipArsivi::yaz(d.girdiler).replace("content.xmX", "content.xml");
        const UdfKabi kap = udfKabi(ZipArsivi::oku(zip));
        EXPECT_EQ(kap.belirsizAdlar, d.belirsiz);
        // The content read is always the first entry's data, the top-level content.xml.
        EXPECT_EQ(kap.icerik, d.girdiler[0].veri);
        const DosyaDogrulamasi s = UdfImza::dosyaDogrula(zip);
        EXPECT_FALSE(s.gecerli());
        // The checker's warning must be the container's own warning text.
        EXPECT_EQ(s.kapUyarisi, kap.uyari());
        EXPECT_TRUE(s.kapUyarisi.startsWith(u"Belgede imzalı metinle karışabilecek"_s));
    }
    // The plain container is unaffected.
    const UdfKabi duz = udfKabi({{u"content.xml"_s, imzali}, {u"sign.sgn"_s, sgn}});
    EXPECT_FALSE(duz.belirsiz());
    EXPECT_TRUE(
        UdfImza::dosyaDogrula(ZipArsivi::yaz({{u"content.xml"_s, imzali}, {u"sign.sgn"_s, sgn}}))
            .gecerli());
}

namespace {

// Runs the openssl command line in `klasor`; its standard output.
QByteArray openssl(const QTemporaryDir &klasor, const QStringList &argumanlar)
{
    QProcess p;
    p.setWorkingDirectory(klasor.path());
    p.start(u"openssl"_s, argumanlar);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << argumanlar.join(u' ').toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

// Containers other programs write, made by the openssl command: streamed BER,
// no signed attributes, the signer named by its key identifier, SHA-1, a
// second certificate before the signer's, an encrypted container. OpenSSL
// and the check agree; the display reads the same signer and content.
TEST(DisKaplar, OpenSslKomutuIleYapilanlar)
{
    // The texts, keys and certificates made here live in a temporary folder that is removed at the
    // end of the test.
    QTemporaryDir k;
    QFile metin(k.filePath(u"m.txt"_s));
    ASSERT_TRUE(metin.open(QIODevice::WriteOnly));
    metin.write("dilekçe metni\n");
    metin.close();
    // The signer's certificate has a UTF-8 subject, so both readers must decode "Ayşe Yılmaz"
    // correctly.
    openssl(k, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                u"ec_paramgen_curve:P-256"_s, u"-nodes"_s, u"-keyout"_s, u"k.pem"_s, u"-out"_s,
                u"c.pem"_s, u"-utf8"_s, u"-subj"_s, u"/CN=Ayşe Yılmaz"_s, u"-days"_s, u"10"_s});
    // A second self-signed certificate, only used to be placed before the signer's certificate
    // with -certfile.
    openssl(k, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                u"ec_paramgen_curve:P-256"_s, u"-nodes"_s, u"-keyout"_s, u"ca.key"_s, u"-out"_s,
                u"ca.pem"_s, u"-subj"_s, u"/CN=Deneme SM"_s, u"-days"_s, u"10"_s});
    // The base command embeds the content with -nodetach, keeps the bytes unchanged with -binary,
    // and writes DER; each row appends its own options.
    const QStringList imzala{u"cms"_s,    u"-sign"_s, u"-binary"_s,  u"-nodetach"_s,
                             u"-in"_s,    u"m.txt"_s, u"-signer"_s,  u"c.pem"_s,
                             u"-inkey"_s, u"k.pem"_s, u"-outform"_s, u"DER"_s};
    const struct {
        const char *durum;
        QStringList ek;
        ImzaDurumu beklenen;
        bool zamanVar;
    } durumlar[] = {
        {"streamed BER", {u"-stream"_s}, ImzaDurumu::gecerli, true},
        {"no signed attributes", {u"-noattr"_s}, ImzaDurumu::gecerli, false},
        {"subject key identifier", {u"-keyid"_s}, ImzaDurumu::gecerli, true},
        {"CA certificate first", {u"-certfile"_s, u"ca.pem"_s}, ImzaDurumu::gecerli, true},
        {"SHA-1", {u"-md"_s, u"sha1"_s}, ImzaDurumu::denetlenemedi, true},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const QByteArray kap = openssl(k, imzala + d.ek);
        ASSERT_FALSE(kap.isEmpty());
        // OpenSSL's check runs only for rows expected to be valid, because the SHA-1 row must come
        // out as denetlenemedi here.
        if (d.beklenen == ImzaDurumu::gecerli) {
            EXPECT_TRUE(test::cmsDogrula(kap, std::nullopt));
        }
        const DosyaDogrulamasi s = UdfImza::dosyaDogrula(kap);
        ASSERT_EQ(s.imzacilar.size(), 1);
        EXPECT_EQ(s.imzacilar[0].durum(), d.beklenen) << s.imzacilar[0].denetlenemedi.toStdString();
        ASSERT_TRUE(s.imzacilar[0].sertifika);
        EXPECT_EQ(s.imzacilar[0].sertifika->ad, u"Ayşe Yılmaz"_s);
        EXPECT_EQ(s.imzacilar[0].zaman.has_value(), d.zamanVar);
        // The display names the same signer and shows the same content.
        const std::optional<ImzIcerik> goruntu = imzCoz(kap);
        ASSERT_TRUE(goruntu);
        EXPECT_EQ(goruntu->imzaci, u"Ayşe Yılmaz"_s);
        EXPECT_EQ(goruntu->icerik, QByteArray("dilekçe metni\n"));
    }
    // A detached container: both say so.
    const QByteArray ayrik = imzaDosyasi(imzaci(test::ecAnahtari("P-256"), u"Ali"_s, {}, 3));
    EXPECT_FALSE(UdfImza::dosyaDogrula(ayrik).denetlenemedi.isEmpty());
    ASSERT_TRUE(imzCoz(ayrik));
    EXPECT_FALSE(imzCoz(ayrik)->icerik);
    // Encrypted, not signed: refused with what it is.
    const QByteArray sifreli =
        openssl(k, {u"cms"_s, u"-encrypt"_s, u"-aes256"_s, u"-binary"_s, u"-in"_s, u"m.txt"_s,
                    u"-outform"_s, u"DER"_s, u"c.pem"_s});
    EXPECT_EQ(hataMetni([&] { UdfImza::dosyaDogrula(sifreli); }),
              u"imza kabı SignedData değil: şifreli bir kap (envelopedData)"_s);
    EXPECT_FALSE(imzCoz(sifreli));
}

// Limits a real card never comes near: refused or marked before any work.
TEST(DisKaplar, SinirlarVeTekrarlananOzet)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-256"), u"Ayşe"_s, u"11111111110"_s, 1);
    SignedData sd = SignedData::coz(imzaDosyasi(ayse));
    const QByteArray tekImzaci = sd.imzacilar[0];
    // One signer more than UdfImza::enFazlaImzaci, so the whole check is refused.
    sd.imzacilar = QList<QByteArray>(UdfImza::enFazlaImzaci + 1, tekImzaci);
    EXPECT_EQ(hataMetni([&] { UdfImza::dogrula(SignedData::yaz(sd), icerik); }),
              u"imza dosyasında çok fazla imzacı var (en çok 64)"_s);

    // A second messageDigest attribute: the signer is invalid, its digest not taken.
    const QByteArray ozetOzniteligi =
        Der::seq({Der::oid(u"1.2.840.113549.1.9.4"_s), Der::set({Der::oktet(sha256(icerik))})});
    // The extra attribute list adds a second messageDigest next to the one that oznitelikler
    // writes itself.
    const QByteArray oz =
        Imza::oznitelikler(ayse.sertifika, sha256(icerik), imzaZamani, {ozetOzniteligi});
    const QByteArray imza = test::imzala(ayse.anahtar, Der::tlv(0x31, oz), EVP_sha256());
    const QList<ImzaciSonucu> s =
        UdfImza::dogrula(Imza::cms(ayse.sertifika, oz, imza, true), icerik);
    ASSERT_EQ(s.size(), 1);
    // The file is still read, but this signer is marked invalid with a reason, and neither digest
    // is used.
    EXPECT_EQ(s[0].durum(), ImzaDurumu::gecersiz);
    EXPECT_EQ(s[0].kusur, u"messageDigest özniteliği birden fazla ya da bozuk"_s);

    // More signed attributes than any signer carries.
    QList<QByteArray> cok;
    // enFazlaOznitelik extra attributes plus the ones oznitelikler adds go past the limit. The
    // signature made for oz is reused, because the count must be refused whatever the signature
    // is.
    for (int i = 0; i < UdfImza::enFazlaOznitelik; ++i)
        cok.append(Der::seq({Der::oid(u"1.2.3.%1"_s.arg(i)), Der::set({Der::bos})}));
    const QByteArray cokOz = Imza::oznitelikler(ayse.sertifika, sha256(icerik), imzaZamani, cok);
    EXPECT_EQ(
        hataMetni([&] { UdfImza::dogrula(Imza::cms(ayse.sertifika, cokOz, imza, true), icerik); }),
        u"imzacının öznitelikleri çok fazla (en çok 32)"_s);
}
