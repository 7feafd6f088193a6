// The signing-command search against scripted cards: the attempt order, the
// exact commands, the PIN resend, and that only a verified answer comes out.
#include "kart/kart.h"
#include "kart_test_yardim.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

const QByteArray ornekOzet = QByteArray(32, '\x11');
const QByteArray digestInfo = hexCoz(u"3031300D060960864801650304020105000420") + ornekOzet;
const QByteArray dogruImza(256, 'S');

// Answers: MSEs by `mseKabul`, signing commands by `imzala`; the last MSE
// accepted is passed along.
struct ImzaKarti {
    std::function<bool(const QByteArray &)> mseKabul = [](const QByteArray &) { return false; };
    std::function<QByteArray(const QByteArray &, const QByteArray &)> imzala =
        [](const QByteArray &, const QByteArray &) { return sw("6985"); };
    QByteArray sonMse;
    int kopmaSirasi = 0; // no answer to this command (1-based) ...
    bool cikar = true;   // ... because the card has left the reader
    int sira = 0;

    QByteArray yanitla(const QByteArray &k)
    {
        if (++sira == kopmaSirasi) {
            if (cikar)
                throw cikarildi();
            throw KartHatasi(u"karttan kısa yanıt"_s);
        }
        if (quint8(k[1]) == 0x22) {
            if (!mseKabul(k))
                return sw("6A80");
            sonMse = k;
            return sw("9000");
        }
        return imzala(k, sonMse);
    }
};

struct Arama {
    ImzaKarti kart;
    std::shared_ptr<SahteKanal> kanal;
    QStringList gunluk;
    std::unique_ptr<Kart> k;
    int dogrulamaSayisi = 0;
    int pinSayisi = 0;
    bool pinSonucu = true;

    Arama(ImzaKarti imzaKarti, KartDuzeni duzen = Uyum::akis252()) : kart(std::move(imzaKarti))
    {
        kanal =
            std::make_shared<SahteKanal>([this](const QByteArray &c) { return kart.yanitla(c); });
        k = std::make_unique<Kart>(kanal, std::move(duzen),
                                   [this](const QString &s) { gunluk.append(s); });
    }

    Bitti<std::optional<QByteArray>> calistir()
    {
        return bitir(k->imzaBul(
            digestInfo, ornekOzet, [](const QByteArray &) { return u"BLOK"_s; },
            [this](const QByteArray &imza) {
                ++dogrulamaSayisi;
                return imza == dogruImza;
            },
            [this]() -> QCoro::Task<bool> {
                ++pinSayisi;
                co_return pinSonucu;
            }));
    }

    QStringList denemeler() const { return test::denemeler(gunluk); }
};

QString psoCds(const QByteArray &veri)
{
    return u"002A9E9A"_s + hex(QByteArray(1, char(veri.size())) + veri) + u"00"_s;
}

} // namespace

TEST(ImzaBul, Mse41B6SonrasiDigestInfo)
{
    ImzaKarti kart;
    kart.mseKabul = [](const QByteArray &m) { return hex(m) == u"002241B603840101"_s; };
    kart.imzala = [](const QByteArray &c, const QByteArray &mse) {
        if (!mse.isEmpty() && hex(c) == psoCds(digestInfo))
            return dogruImza + sw("9000");
        return sw("6985");
    };
    Arama a(kart);
    const auto r = a.calistir();
    ASSERT_TRUE(r.deger) << r.hata->toStdString();
    EXPECT_EQ(*r.deger, dogruImza);
    EXPECT_EQ(a.denemeler(),
              (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s, u"MSE yok · anahtar 01 · özet"_s,
                           u"MSE yok · anahtar 01 · PSO:HASH+CDS"_s,
                           u"MSE 41B6/84 · anahtar 01 · DigestInfo"_s}));
    // A refused PSO HASH stops its form before the CDS.
    EXPECT_EQ(a.kanal->komutlar, (QStringList{psoCds(digestInfo), psoCds(ornekOzet),
                                              u"002A90A0229020"_s + hex(ornekOzet),
                                              u"002241B603840101"_s, psoCds(digestInfo)}));
    EXPECT_EQ(a.gunluk.last(), u"  ✓ imza doğrulandı (MSE 41B6/84 · anahtar 01 · DigestInfo)"_s);
}

TEST(ImzaBul, SiraVeSessizTarama)
{
    KartDuzeni d = Uyum::akis252();
    d.anahtarRef = 0x81;
    Arama a(ImzaKarti{}, d);
    const auto r = a.calistir();
    ASSERT_TRUE(r.deger);
    EXPECT_FALSE(*r.deger);

    QStringList beklenen;
    for (const int k : {0x81, 0x01}) {
        const QString ks = k == 0x81 ? u"81"_s : u"01"_s;
        QStringList mseler{u"MSE 41B6/84"_s, u"MSE 41B6/83"_s, u"MSE C3"_s, u"MSE 81B6/84"_s,
                           u"MSE F1B6/84"_s};
        if (k == 0x81)
            mseler.prepend(u"MSE yok"_s); // only for the first key
        for (const QString &m : mseler) {
            for (const QString &f : {u"DigestInfo"_s, u"özet"_s, u"PSO:HASH+CDS"_s})
                beklenen.append(m + u" · anahtar "_s + ks + u" · "_s + f);
        }
        beklenen.append(u"iç doğrulama · anahtar "_s + ks);
    }
    EXPECT_EQ(a.denemeler(), beklenen);

    // The scan: 2 keys × 2 tags × 256 algorithm references, none logged.
    EXPECT_EQ(a.gunluk.last(), u"· algoritma referansı taraması"_s);
    QStringList tarama;
    for (const QString &c : a.kanal->komutlar) {
        if (c.startsWith(u"002241B6068001"))
            tarama.append(c);
    }
    ASSERT_EQ(tarama.size(), 1024);
    EXPECT_EQ(tarama.first(), u"002241B606800100840181"_s);
    EXPECT_EQ(tarama[256], u"002241B606800100830181"_s);
    EXPECT_EQ(tarama.last(), u"002241B6068001FF830101"_s);
    EXPECT_EQ(a.kanal->komutlar.last(), tarama.last());
    // The MSE forms of the fixed attempts.
    for (const QString &m : {u"002241B603840181"_s, u"002241B603830181"_s, u"0022C381"_s,
                             u"002281B603840181"_s, u"0022F1B603840181"_s})
        EXPECT_TRUE(a.kanal->komutlar.contains(m)) << m.toStdString();
    EXPECT_TRUE(a.kanal->komutlar.contains(u"0088008133"_s + hex(digestInfo) + u"00"_s));
}

TEST(ImzaBul, Pin6982TekYenileme)
{
    // The first PSO is refused with 6982; after one PIN resend the same attempt signs.
    ImzaKarti bir;
    bir.imzala = [n = 0](const QByteArray &, const QByteArray &) mutable {
        return ++n == 1 ? sw("6982") : dogruImza + sw("9000");
    };
    Arama a(bir);
    const auto r = a.calistir();
    ASSERT_TRUE(r.deger && *r.deger);
    EXPECT_EQ(a.pinSayisi, 1);
    EXPECT_EQ(a.denemeler(), (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s,
                                          u"MSE yok · anahtar 01 · DigestInfo"_s}));

    // A second 6982 within the attempt moves on; each attempt resends once.
    ImzaKarti hep;
    hep.mseKabul = [](const QByteArray &m) { return m.startsWith(hexCoz(u"002241B6038401")); };
    hep.imzala = [](const QByteArray &c, const QByteArray &) {
        return hex(c) == psoCds(digestInfo) ? sw("6982") : sw("6A80");
    };
    Arama b(hep);
    const auto rb = b.calistir();
    ASSERT_TRUE(rb.deger);
    EXPECT_FALSE(*rb.deger);
    const QStringList db = b.denemeler();
    EXPECT_EQ(db.mid(0, 3), (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s,
                                         u"MSE yok · anahtar 01 · DigestInfo"_s,
                                         u"MSE yok · anahtar 01 · özet"_s}));
    // Once for each DigestInfo attempt that reached the card: "MSE yok" and
    // "MSE 41B6/84" with key 01, "MSE 41B6/84" with key 81.
    EXPECT_EQ(b.pinSayisi, 3);

    // A failed resend stops the whole search at once.
    Arama c(hep);
    c.pinSonucu = false;
    const auto rc = c.calistir();
    ASSERT_TRUE(rc.deger);
    EXPECT_FALSE(*rc.deger);
    EXPECT_EQ(c.pinSayisi, 1);
    EXPECT_EQ(c.kanal->komutlar.size(), 1);
    EXPECT_EQ(c.gunluk.last(), u"  PIN yeniden doğrulanamadı; denemeler durduruldu."_s);
}

TEST(ImzaBul, DogrulanmayanYanitlar)
{
    // 32 bytes (a hash echo) is not even shown to the verifier; a wrong
    // signature is logged with its decoded block and the search goes on.
    ImzaKarti kart;
    kart.imzala = [](const QByteArray &c, const QByteArray &) {
        if (hex(c) == psoCds(digestInfo))
            return ornekOzet + sw("9000");
        if (hex(c) == psoCds(ornekOzet))
            return QByteArray(256, 'Y') + sw("9000");
        if (c.startsWith(hexCoz(u"002A9E9A00")))
            return dogruImza + sw("9000");
        return sw("9000");
    };
    Arama a(kart);
    const auto r = a.calistir();
    ASSERT_TRUE(r.deger && *r.deger);
    EXPECT_EQ(a.dogrulamaSayisi, 2);
    EXPECT_TRUE(a.gunluk.contains(u"  imza doğrulanmadı; çözülen blok: BLOK"_s));
    EXPECT_EQ(a.denemeler().last(), u"MSE yok · anahtar 01 · PSO:HASH+CDS"_s);
}

TEST(ImzaBul, IdprimeEvresiSonraGenelAnahtarlar)
{
    KartDuzeni d = Uyum::idprimeSablon(u"940"_s);
    d.anahtarRef = 0xF7;
    d.anahtarAdaylari = {0x11, 0x57};
    ImzaKarti kart;
    kart.mseKabul = [](const QByteArray &m) { return m.size() == 11; };
    kart.imzala = [](const QByteArray &c, const QByteArray &) {
        return quint8(c[2]) == 0x90 ? sw("9000") : sw("6A80");
    };
    Arama a(kart, d);
    const auto r = a.calistir();
    ASSERT_TRUE(r.deger);
    EXPECT_FALSE(*r.deger);

    const QStringList dn = a.denemeler();
    EXPECT_EQ(dn.mid(0, 7),
              (QStringList{u"IDPrime · alg 42 · anahtar F7"_s, u"IDPrime · alg 44 · anahtar F7"_s,
                           u"IDPrime · alg 42 · anahtar 11"_s, u"IDPrime · alg 44 · anahtar 11"_s,
                           u"IDPrime · alg 42 · anahtar 57"_s, u"IDPrime · alg 44 · anahtar 57"_s,
                           u"MSE yok · anahtar F7 · DigestInfo"_s}));
    EXPECT_TRUE(a.gunluk.contains(u"IDPrime yolu imza vermedi; genel biçimler deneniyor."_s));
    QStringList ic;
    for (const QString &s : dn) {
        if (s.startsWith(u"iç doğrulama"))
            ic.append(s.right(2));
    }
    EXPECT_EQ(ic, (QStringList{u"F7"_s, u"01"_s, u"81"_s, u"11"_s, u"57"_s}));
    EXPECT_EQ(a.kanal->komutlar.mid(0, 3),
              (QStringList{u"002241B6068001428401F7"_s,
                           u"002A90A0229020"_s + hex(ornekOzet) + u"20"_s, u"002A9E9A00"_s}));
}

TEST(ImzaBul, TaramadaKabulVeKopma)
{
    // The scan finds the one MSE the card takes and sends it again, logged.
    ImzaKarti kart;
    kart.mseKabul = [](const QByteArray &m) { return hex(m) == u"002241B6068001F0830101"_s; };
    kart.imzala = [](const QByteArray &c, const QByteArray &mse) {
        return !mse.isEmpty() && hex(c) == psoCds(digestInfo) ? dogruImza + sw("9000") : sw("6985");
    };
    Arama a(kart);
    const auto r = a.calistir();
    ASSERT_TRUE(r.deger && *r.deger);
    EXPECT_TRUE(a.gunluk.contains(u"  MSE kabul: alg F0 etiket 83 anahtar 01"_s));
    EXPECT_EQ(a.denemeler().last(), u"alg F0/83 · anahtar 01 · DigestInfo"_s);
    const QStringList &c = a.kanal->komutlar;
    EXPECT_EQ(c.mid(c.size() - 3), (QStringList{u"002241B6068001F0830101"_s,
                                                u"002241B6068001F0830101"_s, psoCds(digestInfo)}));

    // A failed exchange during the quiet scan ends it with nothing; a card
    // pulled out then is reported as such.
    Arama fixed(ImzaKarti{});
    ASSERT_TRUE(fixed.calistir().deger);
    const int sabitler = int(fixed.kanal->komutlar.size()) - 1024;
    ImzaKarti kopan;
    kopan.kopmaSirasi = sabitler + 10;
    kopan.cikar = false;
    Arama b(kopan);
    const auto rb = b.calistir();
    ASSERT_TRUE(rb.deger) << rb.hata->toStdString();
    EXPECT_FALSE(*rb.deger);
    kopan.cikar = true;
    Arama cikan(kopan);
    EXPECT_EQ(cikan.calistir().hata, cikarildi().mesaj());

    // Removed during a logged attempt: the failure goes on to the caller.
    ImzaKarti erken;
    erken.kopmaSirasi = 2;
    Arama e(erken);
    EXPECT_EQ(e.calistir().hata, u"karta komut gönderilemedi: kart çıkarıldı"_s);
}
