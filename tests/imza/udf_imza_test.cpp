#include "altyapi/zip_arsivi.h"
#include "imza/imza.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::Anahtar;
using test::hataMetni;
using test::SertifikaAyari;

namespace {

const QDateTime imzaZamani(QDate(2025, 6, 1), QTime(9, 30, 0), QTimeZone::utc());
const QByteArray icerik = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><template>dilekçe</template>";

struct Imzaci {
    Anahtar anahtar;
    QByteArray sertifika;
};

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
    const QByteArray oz = Imza::oznitelikler(i.sertifika, sha256(veri), imzaZamani);
    const QByteArray imza = test::imzala(i.anahtar, Der::tlv(0x31, oz), EVP_sha256());
    return Imza::cms(i.sertifika, oz, imza, EVP_PKEY_get_base_id(i.anahtar.get()) == EVP_PKEY_EC);
}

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
    const QByteArray iptal = Der::tlv(0xA1, Der::seq({}));
    ilk.iptalListeleri = iptal;

    const BirlesimSonucu b = Mirvane::birlestir(SignedData::yaz(ilk), imzaDosyasi(bora));
    ASSERT_TRUE(b.eklendi);
    const QList<ImzaciSonucu> sonuclar = Mirvane::dogrula(b.imza, icerik);
    EXPECT_EQ(adlar(sonuclar), (QStringList{u"Ayşe Yılmaz"_s, u"Bora Kaya"_s}));
    for (const ImzaciSonucu &s : sonuclar) {
        EXPECT_TRUE(s.ozetUyumlu);
        EXPECT_TRUE(s.imzaGecerli);
        EXPECT_EQ(s.zaman, imzaZamani);
    }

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
        const BirlesimSonucu b = Mirvane::birlestir(eski, yeni);
        EXPECT_EQ(b.eklendi, d.eklenir);
        if (d.eklenir) {
            EXPECT_EQ(Mirvane::dogrula(b.imza, icerik).size(), 2);
        } else {
            EXPECT_EQ(b.imza, eski);
        }
    }
    // Without a number even the same file is added again.
    const QByteArray numarasiz =
        imzaDosyasi(imzaci(test::ecAnahtari("P-256"), u"Adsız"_s, std::nullopt, 12));
    EXPECT_EQ(Mirvane::dogrula(Mirvane::birlestir(numarasiz, numarasiz).imza, icerik).size(), 2);
}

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
        const QList<ImzaciSonucu> s = Mirvane::dogrula(SignedData::yaz(sd), icerik);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(adlar(s), QStringList{d.ad});
        EXPECT_EQ(s[0].gecerli(), d.gecerli);
    }
}

TEST(UdfImzasi, IcerikVeOznitelikDurumlari)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-384"), u"Ayşe"_s, u"11111111110"_s, 1);
    const QByteArray dosya = imzaDosyasi(ayse);

    QByteArray degisik = icerik;
    degisik[10] = 'X';
    const ImzaciSonucu s = Mirvane::dogrula(dosya, degisik).value(0);
    EXPECT_FALSE(s.ozetUyumlu);
    EXPECT_TRUE(s.imzaGecerli);
    EXPECT_FALSE(s.gecerli());

    // A SignerInfo without signed attributes: signature value is child 4.
    SignedData sd = SignedData::coz(dosya);
    const QByteArray si = sd.imzacilar[0];
    const QList<DerOge> c = Der::cocuklar(si, Der::oku(si, 0));
    sd.imzacilar = {Der::seq({Der::ham(si, c[0]), Der::ham(si, c[1]), Der::ham(si, c[2]),
                              Der::ham(si, c[4]), Der::ham(si, c[5])})};
    const ImzaciSonucu yalin = Mirvane::dogrula(SignedData::yaz(sd), icerik).value(0);
    EXPECT_TRUE(yalin.sertifika);
    EXPECT_FALSE(yalin.ozetUyumlu);
    EXPECT_FALSE(yalin.imzaGecerli);
    EXPECT_FALSE(yalin.zaman);

    // An attribute with an empty value set fails the whole check.
    const QByteArray bosSet = Der::seq({Der::oid(u"1.2.840.113549.1.9.4"_s), Der::set({})});
    sd.imzacilar = {Der::seq({Der::ham(si, c[0]), Der::ham(si, c[1]), Der::ham(si, c[2]),
                              Der::tlv(0xA0, bosSet), Der::ham(si, c[4]), Der::ham(si, c[5])})};
    EXPECT_EQ(hataMetni([&] { Mirvane::dogrula(SignedData::yaz(sd), icerik); }),
              u"DER yapısında beklenen öğe yok"_s);
    EXPECT_EQ(hataMetni([&] { Mirvane::dogrula(hexCoz(u"3000"), icerik); }),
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
    const Imzaci bizim = imzaci(test::ecAnahtari("P-256"), u"Bizim"_s, u"33333333330"_s, 5);
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        const QByteArray sertifika = test::sertifika(d.anahtar);
        const QByteArray dosya = test::cmsImzala(d.anahtar, sertifika, icerik, d.md, true);
        const QList<ImzaciSonucu> s = Mirvane::dogrula(dosya, icerik);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].ozetUyumlu, d.gecerli);
        EXPECT_EQ(s[0].imzaGecerli, d.gecerli);
        EXPECT_TRUE(s[0].zaman);

        // Our SHA-256 signer added to it: both digests listed, both checked.
        const BirlesimSonucu b = Mirvane::birlestir(dosya, imzaDosyasi(bizim));
        ASSERT_TRUE(b.eklendi);
        const QList<ImzaciSonucu> iki = Mirvane::dogrula(b.imza, icerik);
        ASSERT_EQ(iki.size(), 2);
        EXPECT_EQ(iki[0].gecerli(), d.gecerli);
        EXPECT_TRUE(iki[1].gecerli());
        EXPECT_EQ(SignedData::coz(b.imza).ozetAlgoritmalari.size(), d.md == EVP_sha256() ? 1 : 2);
    }
}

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
    EXPECT_TRUE(hataMetni([] { Imza::udfAc("zip değil"); }).startsWith(u"UDF dosyası okunamadı: "));
}

TEST(UdfKabi, DosyaDogrulama)
{
    const Imzaci ayse = imzaci(test::ecAnahtari("P-256"), u"Ayşe"_s, u"11111111110"_s, 1);
    const QList<ZipGirdisi> girdiler{{u"content.xml"_s, icerik}};
    const QByteArray imzaliUdf = Imza::udfYaz(girdiler, imzaDosyasi(ayse));
    const QByteArray imz =
        test::cmsImzala(ayse.anahtar, ayse.sertifika, "rapor", EVP_sha256(), false);
    const struct {
        const char *durum;
        QByteArray dosya;
        int imzaci;
        QString hata;
    } durumlar[] = {
        {"imzalı UDF", imzaliUdf, 1, {}},
        {"gömülü imza kabı", imz, 1, {}},
        {"imzasız UDF", test::veri(u"udf/basit.udf"_s), 0, {}},
        {"ayrık imza kabı", imzaDosyasi(ayse), 0, u"imza kabı içeriği taşımıyor (ayrık imza)"_s},
        {"metin", "merhaba", 0, u"dosya imzalı bir UDF ya da imza kabı değil"_s},
        {"content.xml yok", test::veri(u"udf/icinde-xml-yok.zip"_s), 0,
         u"UDF içinde content.xml yok"_s},
        {"sıfırlarla dolu sign.sgn", test::veri(u"udf/arabuluculuk-basvurusu.udf"_s), 0,
         u"imza kabı SignedData değil"_s},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        QList<ImzaciSonucu> s;
        const QString hata = hataMetni([&] { s = Mirvane::dosyaDogrula(d.dosya); });
        if (d.hata.isEmpty()) {
            EXPECT_EQ(hata, u"(hata yok)"_s);
            ASSERT_EQ(s.size(), d.imzaci);
            for (const ImzaciSonucu &i : s)
                EXPECT_TRUE(i.gecerli());
        } else {
            EXPECT_EQ(hata, d.hata);
        }
    }
}
