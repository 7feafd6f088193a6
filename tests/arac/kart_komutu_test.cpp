// mirvane-arac kart against virtual cards in pcscd's vpcd readers.
#include "arac_yardim.h"
#include "ortak/openssl_yardim.h"
#include "sanal_kart_sureci.h"

#include <QFile>
#include <QTemporaryDir>

#include <openssl/pem.h>

using namespace Qt::StringLiterals;
using namespace mirvane::test;

namespace {

class AracKartTesti : public ::testing::Test {
protected:
    // Only checks that pcscd and its vpcd readers are reachable; each test starts its own cards.
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
    }
};

// No VERIFY with data: every VERIFY the card saw is the four-byte query.
void pinGonderilmedi(SanalKart &kart)
{
    for (const QString &k : kart.komutlar()) {
        if (k.startsWith(u"0020")) {
            // A hex command starting with 0020 is VERIFY; eight characters is the four-byte header
            // alone, and anything longer carried data.
            EXPECT_EQ(k.size(), 8) << k.toStdString();
        }
    }
}

// Expected key order for the row of a card whose certificate was read.
const std::vector<std::string> kartAnahtarlari{"okuyucu", "kartVar", "atr",       "kart",
                                               "destek",  "sahip",   "saglayici", "baslangic",
                                               "bitis",   "gecerli", "anahtar",   "kalanHak"};

} // namespace

TEST_F(AracKartTesti, IkiKartPinGondermeden)
{
    SanalKart akis(u"akis2x-pkcs15"_s, {u"--hak"_s, u"2"_s});
    // The second card sits on the next vpcd port, so it shows up as the second reader and the
    // second row.
    SanalKart idprime(u"idprime940-ec"_s, {}, vpcdPortu + 1);
    ASSERT_TRUE(akis.hazir()) << akis.hata().toStdString();
    ASSERT_TRUE(idprime.hazir()) << idprime.hata().toStdString();

    const AracSonucu s = calistir({u"kart"_s});
    EXPECT_EQ(s.kod, 0) << s.hataCiktisi.toStdString();
    ASSERT_EQ(s.satirlar.size(), 2u) << s.cikti.toStdString();
    const Json &a = s.satirlar[0];
    EXPECT_EQ(anahtarlar(a), kartAnahtarlari);
    EXPECT_EQ(a["okuyucu"], "Virtual PCD 00 00");
    EXPECT_EQ(a["kartVar"], true);
    EXPECT_EQ(a["atr"], "3B9F968131FE4580655443D3240231C073F62180810554");
    EXPECT_EQ(a["kart"], "AKİS 2.x — Kamu SM, TÜRKTRUST, e-Tuğra, E-Güven, E-İmzaTR");
    EXPECT_EQ(a["destek"], "uyumlu olmalı, sınanmadı");
    EXPECT_EQ(a["sahip"], "Ayşe Çağlar Sınama");
    EXPECT_EQ(a["saglayici"], "Sanal Kart Sınama SM");
    EXPECT_EQ(a["gecerli"], true);
    EXPECT_EQ(a["anahtar"], "RSA 2048");
    // Matches the two tries the card was started with; the idprime card, started without --hak,
    // reports 3.
    EXPECT_EQ(a["kalanHak"], 2);
    EXPECT_EQ(a["bitis"].get<std::string>().size(), 24u); // 2030-12-31T23:59:59.000Z

    const Json &i = s.satirlar[1];
    EXPECT_EQ(i["kart"], "SafeNet eToken 5110 / IDPrime MD 940");
    EXPECT_EQ(i["anahtar"], "ECC P-256");
    EXPECT_EQ(i["kalanHak"], 3);
    pinGonderilmedi(akis);
    pinGonderilmedi(idprime);
    // The akis card did get a header-only VERIFY, which asks for the remaining tries without
    // sending a PIN.
    EXPECT_TRUE(akis.komutlar().contains(u"00200001"_s));
}

TEST_F(AracKartTesti, HakBildirmeyenDuzenBosOkuyucuVeTaninirKart)
{
    SanalKart akis(u"akis252"_s);
    ASSERT_TRUE(akis.hazir()) << akis.hata().toStdString();
    const AracSonucu s = calistir({u"kart"_s, u"--gunluk"_s});
    EXPECT_EQ(s.kod, 0);
    ASSERT_EQ(s.satirlar.size(), 2u);
    // This card layout reports no try count, so the field is present but null.
    EXPECT_TRUE(s.satirlar[0]["kalanHak"].is_null());
    EXPECT_EQ(s.satirlar[0]["kart"], "AKİS 2.5.2 — e-İmzaTR (NES_EC-AKİS252)");
    // A reader with no card gets only its name and kartVar false.
    EXPECT_EQ(s.satirlar[1], Json::parse(R"({"okuyucu":"Virtual PCD 00 01","kartVar":false})"));
    // The card log went to standard error, without any PIN command.
    EXPECT_TRUE(s.hataCiktisi.contains(u"> 00A4000C022F10"_s));
    pinGonderilmedi(akis);
    // Stopped so that the eToken can start on the first reader.
    akis.durdur();

    SanalKart etoken(u"etoken-java"_s);
    ASSERT_TRUE(etoken.hazir()) << etoken.hata().toStdString();
    const AracSonucu e = calistir({u"kart"_s});
    // Exit code 1 because the recognised card cannot be read, while its row still says what it is.
    EXPECT_EQ(e.kod, 1);
    ASSERT_EQ(e.satirlar.size(), 2u);
    EXPECT_EQ(anahtarlar(e.satirlar[0]), (std::vector<std::string>{"okuyucu", "kartVar", "atr",
                                                                   "kart", "destek", "okunamadi"}));
    EXPECT_EQ(e.satirlar[0]["destek"], "tanınır, bu sürümde imza yok");
    EXPECT_EQ(e.satirlar[0]["okunamadi"],
              "SafeNet eToken Java (2018 öncesi 5110 / PRO 72K Java): Komut seti açık değil. Bu "
              "çubukla bu uygulamada imza atılamaz; sağlayıcınızın programını kullanın.");
    // Recognised without a single command being sent to it.
    EXPECT_TRUE(etoken.komutlar().isEmpty());

    // An unknown option is a usage error with exit code 2.
    EXPECT_EQ(calistir({u"kart"_s, u"--bilinmeyen"_s}).kod, 2);
}

TEST_F(AracKartTesti, SuresiGecmisSertifikaGosterilir)
{
    QTemporaryDir dizin;
    const Anahtar anahtar = rsaAnahtari(2048);
    SertifikaAyari ayar;
    ayar.yayinci = {{u"C"_s, u"TR"_s}, {u"CN"_s, u"Eski SM"_s}};
    // UTCTime strings in YYMMDDHHMMSSZ form; the row reports them back in ISO form with
    // milliseconds, and the past end time makes gecerli false.
    ayar.baslangic = u"200101000000Z"_s;
    ayar.bitis = u"230101000000Z"_s;
    QFile sertifika(dizin.filePath(u"s.der"_s));
    ASSERT_TRUE(sertifika.open(QIODevice::WriteOnly));
    sertifika.write(mirvane::test::sertifika(anahtar, ayar));
    sertifika.close();
    // A local 8-bit path for fopen, because PEM_write_PrivateKey writes to a FILE pointer rather
    // than a QFile.
    const QByteArray pemYolu = dizin.filePath(u"a.pem"_s).toLocal8Bit();
    FILE *f = std::fopen(pemYolu.constData(), "w");
    ASSERT_TRUE(f);
    // No cipher and no password, so the key is written unencrypted for the virtual card to load.
    PEM_write_PrivateKey(f, anahtar.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);

    SanalKart kart(u"akis252"_s, {u"--anahtar"_s, QString::fromLocal8Bit(pemYolu), u"--sertifika"_s,
                                  sertifika.fileName()});
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    const AracSonucu s = calistir({u"kart"_s});
    EXPECT_EQ(s.kod, 0);
    ASSERT_FALSE(s.satirlar.empty());
    const Json &j = s.satirlar[0];
    EXPECT_EQ(j["sahip"], "Ayşe Yılmaz");
    EXPECT_EQ(j["saglayici"], "Eski SM");
    EXPECT_EQ(j["baslangic"], "2020-01-01T00:00:00.000Z");
    EXPECT_EQ(j["bitis"], "2023-01-01T00:00:00.000Z");
    EXPECT_EQ(j["gecerli"], false);
}
