/*
 * Tests card recognition and card layouts. It covers ATR lookup against the table in row order,
 * the pattern and mask matchers behind it, and table rows and IDPrime templates. It also covers
 * key references by model, PIN encoding in each format with its limits and error messages, and
 * that PinBaytlari leaves zeros behind when it ends or is moved from. Most cases are tables of
 * inputs and expected results walked in a loop, each failure tagged with its input.
 */
#include "imza/der.h"
#include "kart/kart_hatasi.h"
#include "kart/uyum.h"
#include "ortak/test_veri.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

// Each ATR goes through hexCoz and kartBul; an ATR that fits no row gets the profile whose kimlik
// is "genel".
TEST(Uyum, KartBulAtrTablosu)
{
    const struct {
        const char *atr;
        QString kimlik;
    } durumlar[] = {
        // Row 1 comes before the looser AKİS 2.x row.
        {"3B9F978131FE4580655443D3230231C073F62180810552", u"akis252-eimzatr"_s},
        // Differs only in the X nibbles: AKİS 2.x.
        {"3B9F968131FE4580655443D3240331C073F62180810599", u"akis2x"_s},
        // One byte shorter: the second pattern of the row.
        {"3B9F968131FE4580655443D3240331C073F621808105", u"akis2x"_s},
        // A fixed digit outside the wildcards differs: no AKİS row.
        {"3B9F968131FE4580655443D3240331C073F62180810699", u"genel"_s},
        {"3B9F158131FE45806755454B41451221318073B3A1805A", u"akis1x"_s},
        {"3BBA11008131FE4D55454B41452056312E30AE", u"akis10"_s},
        // IDPrime 3810 before the looser generic mask; the twelfth byte differing only
        // fits the generic one.
        {"3B7F96000080318065B084413DF6120FFE829000", u"idprime3810"_s},
        {"3B7FAA000080318065B084413DF6120FFE829000", u"idprime3810"_s},
        {"3B7F96000080318065B084423DF6120FFE829000", u"idprime"_s},
        {"3BFF9600008131FE4380318065B0855956FB120FFE82900000", u"idprime940"_s},
        {"3BFF9600008131FE4380318065B0846566FB12017882900085", u"idprime930p"_s},
        {"3B7F96000080318065B0850300EF120FFE829000", u"idprime840"_s},
        {"3BD518008131FE7D8073C82110F4", u"etokenjava"_s},
        {"3BE200FFC11031FE55C8029C", u"cardos"_s},
        // A masked pattern never matches an ATR of another length.
        {"3B7F96000080318065B084413DF6120FFE82900000", u"genel"_s},
        {"", u"genel"_s},
    };
    for (const auto &d : durumlar) {
        // The empty string decodes to an empty ATR, which fits no row.
        const KartProfili p = Uyum::kartBul(hexCoz(QString::fromLatin1(d.atr)));
        EXPECT_EQ(p.kimlik, d.kimlik) << d.atr;
    }

    // The fallback profile has no duzen and is marked experimental, with its own name and note.
    const KartProfili genel = Uyum::kartBul({});
    EXPECT_EQ(genel.ad, u"Tanınmayan kart (genel PKCS#15)"_s);
    EXPECT_EQ(genel.destek, Destek::deneysel);
    EXPECT_FALSE(genel.duzen);
    EXPECT_EQ(genel.notlar, u"ATR tabloda yok; standart PKCS#15 dizini aranır."_s);
}

// Fixes the table at 13 rows and checks rows by index, so inserting or reordering rows changes
// these expectations.
TEST(Uyum, TabloSatirlari)
{
    const QList<KartProfili> &t = Uyum::kartlar();
    ASSERT_EQ(t.size(), 13);
    // Row 0 carries the AKİS 2.5 layout and the tested support level.
    EXPECT_EQ(t[0].duzen, Uyum::akis252());
    EXPECT_EQ(t[0].destek, Destek::sinandi);
    EXPECT_EQ(t[11].destek, Destek::taninir);
    EXPECT_EQ(t[11].notlar, u"Komut seti açık değil. Bu çubukla bu uygulamada imza atılamaz; "
                            u"sağlayıcınızın programını kullanın."_s);
    EXPECT_EQ(destekEtiketi(t[1].destek), u"uyumlu olmalı, sınanmadı"_s);
    EXPECT_EQ(destekEtiketi(Destek::taninir), u"tanınır, bu sürümde imza yok"_s);
    // Row 2 is recognised with no layout, while rows 5 and 6 carry IDPrime layouts with different
    // PIN formats.
    EXPECT_FALSE(t[2].duzen);
    ASSERT_TRUE(t[6].duzen);
    EXPECT_EQ(t[6].duzen->ad, u"IDPrime 940"_s);
    EXPECT_EQ(t[6].duzen->pinBicimi, PinBicimi::ascii00);
    EXPECT_EQ(t[5].duzen->pinBicimi, PinBicimi::ascii); // "930+" starts with 930

    // The AKİS 2.5 layout selects DF 3D01 under the MF and reads the certificate from 2F10.
    const KartDuzeni &a = Uyum::akis252();
    EXPECT_EQ(a.ad, u"AKİS 2.5.x (MF/3D01)"_s);
    EXPECT_EQ(a.dfYolu, QList<quint16>{0x3D01});
    EXPECT_EQ(hex(a.sertifikaYolu), u"2F10"_s);
    EXPECT_FALSE(a.hakOkunur);

    // idprimeSablon builds a layout from a model string; the 840 gets an AID, certificate path
    // 3F00 and the IDPrime signing path.
    const KartDuzeni s = Uyum::idprimeSablon(u"840"_s);
    EXPECT_EQ(hex(*s.aid), u"A000000018800000000662"_s);
    EXPECT_EQ(hex(s.sertifikaYolu), u"3F00"_s);
    EXPECT_EQ(s.pinRef, 0x11);
    EXPECT_EQ(s.anahtarRef, 0xF7);
    EXPECT_EQ(s.secP1, 0x08);
    EXPECT_EQ(s.pinUzunluk, 16);
    EXPECT_EQ(s.imzaYolu, ImzaYolu::idprime);
}

TEST(Uyum, KarakterDeseni)
{
    // Matches a 7-byte ATR against character patterns. Case, spaces and colons are ignored, X
    // stands for one hex digit and ".." for a whole byte. A trailing '*' allows any further bytes.
    const QByteArray atr = hexCoz(u"3B9F978131FE45");
    EXPECT_TRUE(Uyum::atrUyar(atr, u"3b9f97 81:31:fe 45"));
    EXPECT_TRUE(Uyum::atrUyar(atr, u"3B9F9X..31FE45"));
    EXPECT_TRUE(Uyum::atrUyar(atr, u"3B9F97*"));
    EXPECT_TRUE(Uyum::atrUyar(atr, u"3B9F978131FE45*"));
    // Everything before '*' must still match, so a pattern longer than the ATR fails. Without '*'
    // the lengths must be equal, so the 3-byte "3B9F97" fails.
    EXPECT_FALSE(Uyum::atrUyar(atr, u"3B9F978131FE4500*"));
    EXPECT_FALSE(Uyum::atrUyar(atr, u"3B9F97"));
    EXPECT_FALSE(Uyum::atrUyar(atr, u"3B9F978131FE46"));

    // Masks take the same notation, and bytes are compared only where the mask has bits set. So 00
    // against 96 under mask 00 passes, 7E against 7F under FF fails, and an ATR one byte longer
    // than the pattern fails.
    EXPECT_TRUE(Uyum::atrMaskeli(hexCoz(u"3B7F00"), u"3B 7F 96", u"FF FF 00"));
    EXPECT_FALSE(Uyum::atrMaskeli(hexCoz(u"3B7E00"), u"3B7F96", u"FFFF00"));
    EXPECT_FALSE(Uyum::atrMaskeli(hexCoz(u"3B7F0000"), u"3B7F96", u"FFFF00"));
}

TEST(Uyum, IdprimeAnahtarlari)
{
    const struct {
        QString model;
        int kap;
        QList<int> beklenen;
    } durumlar[] = {
        {u"930+"_s, 2, {0x14}}, {u"930"_s, 2, {0x15}},   {u"3840"_s, 1, {0x57}},
        {u"940"_s, 1, {}},      {u"840"_s, 1, {0xF8}},   {u"3810"_s, 1, {0x32}},
        {u"830"_s, 1, {0x42}},  {u"genel"_s, 0, {0x56}},
    };
    // The 940 with kap 1 gives an empty list, and the generic model with kap 0 gives 0x56.
    for (const auto &d : durumlar)
        EXPECT_EQ(Uyum::idprimeAnahtar(d.model, d.kap), d.beklenen) << d.model.toStdString();
}

TEST(Uyum, PinKodlama)
{
    // Copies the AKİS 2.5 layout and changes only format and length, so each case exercises
    // pinKodla alone.
    const auto duzen = [](PinBicimi b, int uzunluk) {
        KartDuzeni d = Uyum::akis252();
        d.pinBicimi = b;
        d.pinUzunluk = uzunluk;
        return d;
    };
    const struct {
        PinBicimi bicim;
        int uzunluk;
        QString pin;
        QString beklenen;
    } durumlar[] = {
        {PinBicimi::ascii, 8, u"1234"_s, u"31323334"_s},
        {PinBicimi::asciiFF, 8, u"1234"_s, u"31323334FFFFFFFF"_s},
        {PinBicimi::ascii00, 16, u"1234"_s, u"31323334000000000000000000000000"_s},
        {PinBicimi::bcd, 8, u"1234"_s, u"1234FFFFFFFFFFFF"_s},
        {PinBicimi::bcd, 0, u"12345"_s, u"12345F"_s},
        // Never cut to the padded length.
        {PinBicimi::asciiFF, 4, u"123456"_s, u"313233343536"_s},
        {PinBicimi::bcd, 2, u"123456"_s, u"123456"_s},
    };
    // asciiFF pads "1234" with FF up to 8 bytes, and ascii00 with 00 up to 16, while plain ascii
    // adds no padding. bcd packs two digits per byte and fills with F: "1234" becomes 12 34 plus
    // six FF bytes, and odd "12345" with length 0 becomes 12 34 5F.
    for (const auto &d : durumlar) {
        const PinBaytlari b = duzen(d.bicim, d.uzunluk).pinKodla(d.pin);
        EXPECT_EQ(hex(b.gorunum()), d.beklenen) << d.pin.toStdString();
    }
    // The largest a PIN format carries: 64 bytes, padded or as written.
    EXPECT_EQ(duzen(PinBicimi::ascii00, 64).pinKodla(u"1234").size(), 64);
    EXPECT_EQ(duzen(PinBicimi::ascii, 0).pinKodla(QString(64, u'7')).size(), 64);
    EXPECT_EQ(duzen(PinBicimi::bcd, 0).pinKodla(QString(128, u'7')).size(), 64);

    // Returns the KartHatasi message, or an empty string when encoding succeeds.
    const auto hata = [](const KartDuzeni &d, const QString &pin) {
        try {
            d.pinKodla(pin);
        } catch (const KartHatasi &h) {
            return h.mesaj();
        }
        return QString();
    };
    const struct {
        KartDuzeni duzen;
        QString pin;
        QString mesaj;
    } hatalar[] = {
        {duzen(PinBicimi::ascii, 0), u"12ş4"_s, u"PIN yalnızca ASCII karakterlerden oluşabilir"_s},
        {duzen(PinBicimi::bcd, 8), u"12a4"_s,
         u"BCD biçimindeki PIN yalnızca rakamlardan oluşabilir"_s},
        // A length read from a card's directory: refused, nothing allocated for it.
        {duzen(PinBicimi::asciiFF, 0x7FFFFFFF), u"1234"_s,
         u"kartın istediği PIN uzunluğu (2147483647 bayt) PIN biçimlerinin sınırı dışında"_s},
        {duzen(PinBicimi::bcd, 65), u"1234"_s,
         u"kartın istediği PIN uzunluğu (65 bayt) PIN biçimlerinin sınırı dışında"_s},
        {duzen(PinBicimi::ascii, -1), u"1234"_s,
         u"kartın istediği PIN uzunluğu (-1 bayt) PIN biçimlerinin sınırı dışında"_s},
        {duzen(PinBicimi::ascii, 0), QString(65, u'7'), u"PIN çok uzun (en çok 64 bayt)"_s},
        {duzen(PinBicimi::bcd, 0), QString(129, u'7'), u"PIN çok uzun (en çok 64 bayt)"_s},
    };
    // Lengths of 2147483647, 65 and -1 are all refused with the requested length in the message.
    // So are PIN texts past 64 bytes: 65 ASCII characters, or 129 BCD digits.
    for (const auto &d : hatalar)
        EXPECT_EQ(hata(d.duzen, d.pin), d.mesaj) << d.mesaj.toStdString();
}

// Zero bytes in storage whose object has ended; read through volatile so
// that the compiler does not take the ended object's bytes as undefined.
qsizetype sifirlar(const unsigned char *alan, std::size_t boy)
{
    const volatile unsigned char *v = alan;
    qsizetype n = 0;
    // A fully wiped storage gives a count equal to boy.
    for (std::size_t i = 0; i < boy; ++i)
        n += v[i] == 0;
    return n;
}

TEST(Uyum, PinBaytlariSahibiBitinceSifirlanir)
{
    // The bytes live inside the object: when its owner ends, the storage it
    // stood in holds nothing but zeros. A move hands the bytes over and
    // wipes the source.
    alignas(PinBaytlari) unsigned char alan[sizeof(PinBaytlari)];
    // Both raw buffers are filled with 0xAA first, so any byte the object leaves unwiped stays
    // nonzero and lowers the count.
    alignas(PinBaytlari) unsigned char hedefAlan[sizeof(PinBaytlari)];
    std::fill(std::begin(alan), std::end(alan), 0xAA);
    std::fill(std::begin(hedefAlan), std::end(hedefAlan), 0xAA);
    // Placement new builds the PIN inside alan; with no padding, "123456" encodes as 313233343536.
    auto *pin = new (alan) PinBaytlari(Uyum::akis252().pinKodla(u"123456"));
    EXPECT_EQ(hex(pin->gorunum()), u"313233343536"_s);
    // The move into the second buffer must leave the source empty. The source's storage must be
    // all zeros before its destructor runs, as checked next.
    auto *tasinan = new (hedefAlan) PinBaytlari(std::move(*pin));
    EXPECT_TRUE(pin->isEmpty());
    EXPECT_EQ(sifirlar(alan, sizeof alan), qsizetype(sizeof alan));
    EXPECT_EQ(hex(tasinan->gorunum()), u"313233343536"_s);
    // Destructors are called by hand because placement new was used; afterwards hedefAlan must
    // hold only zeros too.
    pin->~PinBaytlari();
    tasinan->~PinBaytlari();
    EXPECT_EQ(sifirlar(hedefAlan, sizeof hedefAlan), qsizetype(sizeof hedefAlan));

    // Copying is forbidden, so the PIN bytes live in one object at a time.
    static_assert(!std::is_copy_constructible_v<PinBaytlari>);
    static_assert(!std::is_copy_assignable_v<PinBaytlari>);
}
