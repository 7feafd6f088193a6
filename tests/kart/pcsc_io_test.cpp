// Sessions over the real stack: pcscd, its vpcd reader and the virtual card.
#include "kart/kart.h"
#include "kart_test_yardim.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <winscard.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

const QString okuyucu0 = okuyucuAdi(vpcdPortu);
const QString okuyucu1 = okuyucuAdi(vpcdPortu + 1);
const QByteArray akisAtr = hexCoz(u"3B9F978131FE4580655443D3230231C073F62180810552");

class PcscOturumTesti : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
    }
};

std::shared_ptr<PcscOturumu> ac(const QString &okuyucu)
{
    auto r = bitir(PcscOturumu::ac(okuyucu));
    EXPECT_TRUE(r.deger) << r.hata.value_or(QString()).toStdString();
    return r.deger.value_or(nullptr);
}

// "reader=ATR" or "reader=-" for each reader of a scan.
QStringList tarama()
{
    QStringList s;
    for (const OkuyucuBilgisi &o : okuyucuTara())
        s.append(o.okuyucu + u"="_s + (o.atr ? hex(*o.atr) : u"-"_s));
    return s;
}

QString yanit(const std::shared_ptr<PcscOturumu> &o, const char *komut)
{
    const auto r = bitir(o->apdu(hexCoz(QString::fromLatin1(komut))));
    return r.deger ? hex(*r.deger) : u"hata: "_s + *r.hata;
}

QCoro::Task<> bekle(std::chrono::milliseconds sure)
{
    co_await QCoro::sleepFor(sure);
}

// The sessions opened by `ikinciAc` report here when they are through.
struct Bekleyen {
    bool bitti = false;
    std::shared_ptr<PcscOturumu> oturum;
};

QCoro::Task<> ikinciAc(QString okuyucu, std::shared_ptr<Bekleyen> b)
{
    try {
        b->oturum = co_await PcscOturumu::ac(okuyucu);
    } catch (const Hata &) {
    }
    b->bitti = true;
}

} // namespace

TEST_F(PcscOturumTesti, OkuyucularKartliKartsiz)
{
    const QString akis = u"="_s + hex(akisAtr);
    EXPECT_EQ(tarama(), (QStringList{okuyucu0 + u"=-"_s, okuyucu1 + u"=-"_s}));

    SanalKart akis252(u"akis252"_s);
    ASSERT_TRUE(akis252.hazir()) << akis252.hata().toStdString();
    EXPECT_EQ(tarama(), (QStringList{okuyucu0 + akis, okuyucu1 + u"=-"_s}));

    SanalKart idprime(u"idprime940-ec"_s, {}, vpcdPortu + 1);
    ASSERT_TRUE(idprime.hazir()) << idprime.hata().toStdString();
    const QList<OkuyucuBilgisi> iki = okuyucuTara();
    ASSERT_EQ(iki.size(), 2);
    EXPECT_EQ(iki[0].atr, akisAtr);
    ASSERT_TRUE(iki[1].atr);
    EXPECT_EQ(Uyum::kartBul(*iki[1].atr).kimlik, u"idprime940"_s);

    // The scan does not wait for a session that holds its card.
    auto o = ac(okuyucu0);
    ASSERT_TRUE(o);
    QElapsedTimer sure;
    sure.start();
    EXPECT_EQ(tarama().value(0), okuyucu0 + akis);
    EXPECT_LT(sure.elapsed(), 2000);
    EXPECT_FALSE(bitirBos(o->kapat()));
}

TEST_F(PcscOturumTesti, OturumIslemiVeKapatma)
{
    SanalKart kart(u"akis252"_s);
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    auto o = ac(okuyucu0);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->atr(), akisAtr);
    EXPECT_EQ(o->okuyucu(), okuyucu0);
    EXPECT_EQ(o->protokol(), 2u); // T=1
    EXPECT_EQ(yanit(o, "00A4000C023D01"), u"9000"_s);
    EXPECT_EQ(yanit(o, "00200081"), u"63C3"_s);

    // Another session on the card waits for this one's transaction.
    auto ikinci = std::make_shared<Bekleyen>();
    QCoro::Task<> gorev = ikinciAc(okuyucu0, ikinci);
    QCoro::waitFor(bekle(600ms));
    EXPECT_FALSE(ikinci->bitti);

    EXPECT_FALSE(bitirBos(o->kapat()));
    EXPECT_FALSE(o->acik());
    EXPECT_FALSE(bitirBos(o->kapat())); // the second close does nothing
    EXPECT_EQ(yanit(o, "00A4000C023D01"), u"hata: kart oturumu kapalı"_s);

    QElapsedTimer sure;
    sure.start();
    while (!ikinci->bitti && sure.elapsed() < 10000)
        QCoro::waitFor(bekle(20ms));
    ASSERT_TRUE(ikinci->bitti);
    ASSERT_TRUE(ikinci->oturum);
    // The first session closed with a reset: the DF selection is gone.
    EXPECT_TRUE(kart.gunluk().contains(u"# sıfırlandı"_s));
    EXPECT_EQ(yanit(ikinci->oturum, "00B0000000"), u"6986"_s);
    EXPECT_FALSE(bitirBos(ikinci->oturum->kapat()));
    QCoro::waitFor(std::move(gorev));
}

TEST_F(PcscOturumTesti, AcilamayanOkuyucular)
{
    const auto bos = bitir(PcscOturumu::ac(okuyucu1));
    EXPECT_EQ(bos.hata, u"karta bağlanılamadı: okuyucuda kart yok"_s);
    const auto yok = bitir(KartErisim::ac(u"Böyle Bir Okuyucu Yok"_s));
    EXPECT_EQ(yok.hata, u"karta bağlanılamadı: PC/SC hatası 0x80100009"_s);
}

TEST_F(PcscOturumTesti, ZincirlemeVeUzunlukDuzeltme)
{
    SanalKart kart(u"zincirleme"_s);
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    const auto a = bitir(KartErisim::ac(okuyucu0));
    ASSERT_TRUE(a.deger) << a.hata->toStdString();
    auto acik = std::make_shared<AcikKart>(*a.deger);
    EXPECT_EQ(acik->atr(), akisAtr);
    Kart k(acik, Uyum::akis252());
    ASSERT_EQ(bitir(k.uygulamaSec()).deger, true);

    // Le 00 gets 6C80; the resent command gets 16 bytes and 61 70, then
    // GET RESPONSE brings the rest. The certificate arrives whole.
    const auto s = bitir(k.sertifikaOku());
    ASSERT_TRUE(s.deger) << s.hata->toStdString();
    EXPECT_EQ(*s.deger, kart.sertifika());
    const QStringList c = kart.komutlar();
    const qsizetype i = c.indexOf(u"00B0000000"_s);
    ASSERT_GE(i, 0);
    EXPECT_EQ(c.mid(i, 3), (QStringList{u"00B0000000"_s, u"00B0000080"_s, u"00C0000070"_s}));
    EXPECT_TRUE(kart.gunluk().contains(u"< 6C80"_s));

    // The same status to a four-byte command comes back as it is.
    EXPECT_EQ(yanit(acik->oturum(), "00B00000"), u"6C80"_s);

    // A chain that never ends stops after 40 GET RESPONSE commands.
    const int once = int(kart.komutlar().size());
    const QString sonsuz = yanit(acik->oturum(), "00CA00FF00");
    EXPECT_EQ(sonsuz, QString(80, u'A') + u"6101"_s);
    const QStringList sonra = kart.komutlar().mid(once);
    EXPECT_EQ(sonra.size(), 41);
    EXPECT_EQ(sonra.count(u"00C0000001"_s), 40);
    EXPECT_FALSE(bitirBos(acik->kapat()));
}

TEST_F(PcscOturumTesti, SifirlanmisKartBirKezYenidenBaglanir)
{
    SanalKart kart(u"akis252"_s);
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    auto o = ac(okuyucu0);
    ASSERT_TRUE(o);
    EXPECT_EQ(yanit(o, "00A4000C023D01"), u"9000"_s);

    // Another party resets the card. pcsc-lite lets no other program do that
    // during a transaction, so it is done with the session's own handle, the
    // way pcscd itself resets a card: every handle then gets "card was reset".
    ASSERT_EQ(SCardEndTransaction(SCARDHANDLE(o->kartTutamaci()), SCARD_RESET_CARD),
              SCARD_S_SUCCESS);
    const int once = int(kart.komutlar().size());
    EXPECT_EQ(yanit(o, "00A4000C023F00"), u"9000"_s);
    EXPECT_TRUE(kart.gunluk().contains(u"# sıfırlandı"_s));
    EXPECT_EQ(kart.komutlar().mid(once), QStringList{u"00A4000C023F00"_s});
    // The session goes on, under a transaction again.
    EXPECT_EQ(yanit(o, "00A4000C023D01"), u"9000"_s);
    auto ikinci = std::make_shared<Bekleyen>();
    QCoro::Task<> gorev = ikinciAc(okuyucu0, ikinci);
    QCoro::waitFor(bekle(400ms));
    EXPECT_FALSE(ikinci->bitti);
    EXPECT_FALSE(bitirBos(o->kapat()));
    QCoro::waitFor(std::move(gorev));
    ASSERT_TRUE(ikinci->oturum);
    EXPECT_FALSE(bitirBos(ikinci->oturum->kapat()));
}

TEST_F(PcscOturumTesti, CikarilanKart)
{
    SanalKart kart(u"akis252"_s, {u"--cikar"_s, u"3"_s});
    ASSERT_TRUE(kart.hazir()) << kart.hata().toStdString();
    const auto a = bitir(KartErisim::ac(okuyucu0));
    ASSERT_TRUE(a.deger);
    auto acik = std::make_shared<AcikKart>(*a.deger);
    Kart k(acik, Uyum::akis252());
    EXPECT_EQ(bitir(k.uygulamaSec()).deger, true); // commands 1 and 2
    // The card leaves while the third command is under way. The reader
    // answers it with nothing; that is reported as the removal it is.
    const auto giden = bitir(k.gonder(hexCoz(u"00A4000C022F10")));
    EXPECT_EQ(giden.hata, u"karta komut gönderilemedi: kart çıkarıldı"_s);
    EXPECT_EQ(giden.pcscKodu, 0x80100069u);
    ASSERT_TRUE(kartBekle(okuyucu0, false));
    const auto r = bitir(acik->apdu(hexCoz(u"00A4000C022F10")));
    EXPECT_EQ(r.hata, u"karta komut gönderilemedi: kart çıkarıldı"_s);
    EXPECT_EQ(r.pcscKodu, 0x80100069u);
    EXPECT_EQ(bitirBos(k.yokla()), u"karta komut gönderilemedi: kart çıkarıldı"_s);
    // Closing a session whose card is gone reports nothing.
    EXPECT_FALSE(bitirBos(acik->kapat()));
    EXPECT_FALSE(bitirBos(acik->kapat()));
}
