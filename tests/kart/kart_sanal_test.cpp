// The whole card layer against the virtual cards over the real PC/SC stack:
// profile by ATR, layout or discovery, certificate, PIN, and a signature that
// OpenSSL verifies with the card's certificate.
#include "kart/kart.h"
#include "kart_test_yardim.h"
#include "openssl_dogrula.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

const QByteArray imzalanan = QStringLiteral("imzalanacak öznitelikler").toUtf8();

class SanalKartTesti : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
    }

    // Puts the card in the first reader and opens it; the profile comes from its ATR.
    void ac(const QString &profilAdi, const QStringList &ekler = {})
    {
        m_sanal = std::make_unique<SanalKart>(profilAdi, ekler);
        ASSERT_TRUE(m_sanal->hazir()) << m_sanal->hata().toStdString();
        auto a = bitir(KartErisim::ac(m_sanal->okuyucu()));
        ASSERT_TRUE(a.deger) << a.hata->toStdString();
        acik = std::make_shared<AcikKart>(std::move(*a.deger));
        profil = Uyum::kartBul(acik->atr());
        kart = std::make_unique<Kart>(acik, profil.duzen.value_or(Uyum::akis252()),
                                      [this](const QString &s) { gunluk.append(s); });
    }

    void TearDown() override
    {
        if (acik) {
            EXPECT_FALSE(bitirBos(acik->kapat()));
        }
        m_sanal.reset();
    }

    SanalKart &sanal() { return *m_sanal; }

    quint16 pin(const QString &metin)
    {
        const PinBaytlari b = kart->duzen().pinKodla(metin);
        return bitir(kart->pinGonder(b)).deger.value_or(0);
    }

    // The search with OpenSSL as the verifier and the PIN resent on request.
    std::optional<QByteArray> imzala(const QString &pinMetni = u"123456"_s)
    {
        const QByteArray sertifika = m_sanal->sertifika();
        const QByteArray ozet = sha256(imzalanan);
        const QByteArray digestInfo = hexCoz(u"3031300D060960864801650304020105000420") + ozet;
        auto r = bitir(kart->imzaBul(
            digestInfo, ozet,
            [sertifika](const QByteArray &i) { return opensslBlok(sertifika, i); },
            [sertifika](const QByteArray &i) { return opensslDogrula(sertifika, imzalanan, i); },
            [this, pinMetni]() -> QCoro::Task<bool> {
                ++pinYenileme;
                const PinBaytlari b = kart->duzen().pinKodla(pinMetni);
                const quint16 sw = co_await kart->pinGonder(b);
                co_return sw == 0x9000;
            }));
        EXPECT_FALSE(r.hata) << r.hata->toStdString();
        return r.deger.value_or(std::nullopt);
    }

    QStringList denemeler() const { return test::denemeler(gunluk); }

    std::unique_ptr<SanalKart> m_sanal;
    std::shared_ptr<AcikKart> acik;
    KartProfili profil;
    std::unique_ptr<Kart> kart;
    QStringList gunluk;
    int pinYenileme = 0;
};

} // namespace

TEST_F(SanalKartTesti, Akis252SabitDuzenleImza)
{
    ac(u"akis252"_s);
    EXPECT_EQ(profil.kimlik, u"akis252-eimzatr"_s);
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    const int once = int(sanal().komutlar().size());
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), std::nullopt);
    EXPECT_EQ(sanal().komutlar().size(), once); // the layout cannot report tries
    EXPECT_EQ(pin(u"123456"_s), 0x9000);

    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_TRUE(opensslDogrula(sanal().sertifika(), imzalanan, *imza));
    EXPECT_EQ(denemeler(),
              (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s, u"MSE yok · anahtar 01 · özet"_s,
                           u"MSE yok · anahtar 01 · PSO:HASH+CDS"_s,
                           u"MSE 41B6/84 · anahtar 01 · DigestInfo"_s}));
    // No PIN byte in the card layer's log.
    EXPECT_FALSE(gunluk.join(u'\n').contains(u"313233343536"_s));
}

TEST_F(SanalKartTesti, Akis2xKesifMf5015)
{
    ac(u"akis2x-pkcs15"_s);
    EXPECT_EQ(profil.kimlik, u"akis2x"_s);
    EXPECT_EQ(bitir(kart->uygulamaSec()).deger, false); // the fixed layout does not fit

    const auto d = bitir(kart->kesfet());
    ASSERT_TRUE(d.deger && *d.deger);
    const KartDuzeni &k = **d.deger;
    EXPECT_EQ(k.ad, u"PKCS#15 (MF/5015)"_s);
    EXPECT_EQ(hex(k.sertifikaYolu), u"3F0050154302"_s);
    EXPECT_EQ(k.pinRef, 0x01);
    EXPECT_EQ(k.pinBicimi, PinBicimi::asciiFF);
    EXPECT_EQ(k.pinUzunluk, 8);
    EXPECT_EQ(k.anahtarRef, 0x02);
    EXPECT_TRUE(gunluk.contains(u"CDF: 2 sertifika · AODF: 3 PIN · PrKDF: 2 · PuKDF: 0"_s));
    EXPECT_TRUE(gunluk.contains(
        u"Keşif sonucu: sertifika 3F0050154302 · PIN ref 01 (asciiFF, 8) · anahtar 02"_s));

    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 3);
    EXPECT_EQ(pin(u"000000"_s), 0x63C2);
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 2);
    EXPECT_EQ(pin(u"123456"_s), 0x9000);
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 99);

    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(denemeler().last(), u"MSE 41B6/84 · anahtar 02 · DigestInfo"_s);
}

TEST_F(SanalKartTesti, Idprime940EcKesifVeImza)
{
    ac(u"idprime940-ec"_s);
    EXPECT_EQ(profil.kimlik, u"idprime940"_s);
    const QString model = profil.duzen->ad.mid(QStringLiteral("IDPrime ").size());
    const auto d = bitir(kart->idprimeKesfet(model));
    ASSERT_TRUE(d.deger && *d.deger);
    EXPECT_TRUE(gunluk.contains(u"Anahtar eşlemesi: 1→04"_s));
    EXPECT_TRUE(gunluk.contains(u"IDPrime dizini: 5 girdi · cardid@0201, cmapfile@0202, "
                                u"ksc00@0210, kxc01@0211, msroots@0212"_s));
    EXPECT_TRUE(gunluk.contains(u"IDPrime sonucu: sertifika 0211 (kxc01) · PIN ref 11 · anahtar "
                                u"adayları 04, F8, 13, 12, 42, 32, 57"_s));

    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika()); // inflated
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 3);
    EXPECT_EQ(pin(u"123456"_s), 0x9000);

    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(imza->size(), 64); // r||s
    EXPECT_EQ(denemeler(), (QStringList{u"IDPrime · alg 42 · anahtar 04"_s,
                                        u"IDPrime · alg 44 · anahtar 04"_s}));
    EXPECT_TRUE(opensslDogrula(sanal().sertifika(), imzalanan, *imza));
}

TEST_F(SanalKartTesti, TaninmayanKartAidKesfiVeIkiHak)
{
    ac(u"iki-hak"_s);
    EXPECT_EQ(profil.kimlik, u"genel"_s);
    EXPECT_EQ(bitir(kart->uygulamaSec()).deger, false);
    const auto d = bitir(kart->kesfet());
    ASSERT_TRUE(d.deger && *d.deger);
    EXPECT_EQ((*d.deger)->ad, u"PKCS#15 (AID PKCS#15)"_s);
    EXPECT_EQ(hex((*d.deger)->sertifikaYolu), u"4345"_s);
    EXPECT_EQ((*d.deger)->pinRef, 0x81);
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 2);
}

TEST_F(SanalKartTesti, ZincirlemeKartlaImza)
{
    ac(u"zincirleme"_s);
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    EXPECT_EQ(pin(u"123456"_s), 0x9000);
    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(imza->size(), 256); // 16 bytes, then the rest by GET RESPONSE
    EXPECT_TRUE(sanal().komutlar().contains(u"00C00000F0"_s));
}

TEST_F(SanalKartTesti, GuvenlikDurumuKaybolursaPinBirKezYenilenir)
{
    // The card forgets the verified PIN right before the first signing command.
    ac(u"akis252"_s, {u"--sifirla"_s, u"2"_s});
    EXPECT_EQ(pin(u"123456"_s), 0x9000);
    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(pinYenileme, 1);
    const QStringList d = denemeler();
    EXPECT_EQ(d.mid(0, 2), (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s,
                                        u"MSE yok · anahtar 01 · DigestInfo"_s}));
    EXPECT_EQ(d.last(), u"MSE 41B6/84 · anahtar 01 · DigestInfo"_s);
    const QStringList c = sanal().komutlar();
    EXPECT_EQ(c.count(u"0020008106313233343536"_s), 2);
}
