/*
 * Tests the DER reader and writer in imza/der.h and the byte helpers beside them. The cases cover
 * length forms at each size boundary, every rule the strict reader rejects input by, INTEGER
 * checks, string types turned into text, BER normalised to DER, OID encoding, UTCTime and
 * hex/bigint conversions. Errors arrive as ImzaHatasi exceptions whose text hataMetni captures, so
 * each case pins the exact message as well as the failure.
 */
#include "imza/der.h"
#include "ortak/test_veri.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::hataMetni;

// Each size is the edge of a length form: 127 is the last short form, 128 the first 0x81, 256 the
// first two-byte form. The sizes go up to a four-byte length at 16777216.
TEST(Der, UzunlukBicimleri)
{
    const struct {
        qsizetype n;
        QString bas;
    } durumlar[] = {
        {0, u"0400"_s},           {127, u"047F"_s},
        {128, u"048180"_s},       {255, u"0481FF"_s},
        {256, u"04820100"_s},     {65535, u"0482FFFF"_s},
        {65536, u"0483010000"_s}, {16777216, u"048401000000"_s},
    };
    for (const auto &d : durumlar) {
        // The n content bytes follow the header, so the total is n plus the header's byte count,
        // which is half the expected hex prefix.
        const QByteArray b = Der::oktet(QByteArray(d.n, 'x'));
        EXPECT_EQ(hex(b.left(d.bas.size() / 2)), d.bas) << d.n;
        EXPECT_EQ(b.size(), d.n + d.bas.size() / 2) << d.n;
        const DerOge oge = Der::oku(b, 0);
        // DerOge holds tag, start, content start and end. For n = 128 that is {0x04, 0, 3, 131}.
        EXPECT_EQ(oge, (DerOge{0x04, 0, d.bas.size() / 2, b.size()})) << d.n;
    }
}

// Every X.690 DER rule the reader enforces, each with its exact message.
TEST(Der, KatiOkumaKurallari)
{
    const QString tasiyor = u"DER uzunluğu taşıyor"_s;
    const struct {
        const char *durum;
        QString bayt;
        QString hata;
    } durumlar[] = {
        {"content past the buffer", u"0404AABBCC"_s, tasiyor},
        {"header cut short", u"04"_s, tasiyor},
        {"empty buffer", u""_s, tasiyor},
        {"length bytes cut short", u"0482FF"_s, tasiyor},
        {"ten length bytes", u"048AFFFFFFFFFFFFFFFFFFFF00"_s, tasiyor},
        {"four-byte length past the buffer", u"0484FFFFFFFF00"_s, tasiyor},
        {"indefinite length", u"30800000"_s, u"DER belirsiz uzunluk kullanmaz"_s},
        {"long form for a short length", u"04810141"_s,
         u"DER uzunluğu en kısa biçimde yazılmamış"_s},
        {"leading zero length byte", u"0482008041"_s, u"DER uzunluğu en kısa biçimde yazılmamış"_s},
        {"high tag number", u"1F2A0100"_s, u"DER çok baytlı etiketleri desteklenmiyor"_s},
        {"child past its parent", u"3005 0404 AABBCC"_s, tasiyor},
        {"child header past its parent", u"3001 04"_s, tasiyor},
        {"bytes after the element", u"3000 00"_s, u"DER yapısının sonunda fazladan bayt var"_s},
        {"children of a primitive", u"0402 0400"_s, u"DER öğesi yapılı değil"_s},
        {"split OCTET STRING", u"2403 0401 41"_s, u"DER parçalı OCTET STRING kullanmaz"_s},
        {"split OCTET STRING inside", u"3005 2403 0401 41"_s,
         u"DER parçalı OCTET STRING kullanmaz"_s},
    };
    for (const auto &d : durumlar) {
        const QByteArray b = hexCoz(d.bayt);
        // Der::tek reads the whole buffer as one element and Der::cocuklar reads its children, so
        // rules on both the outer element and its children are reached.
        EXPECT_EQ(hataMetni([&] { Der::cocuklar(b, Der::tek(b)); }), d.hata) << d.durum;
    }
    // An offset past the buffer's end is reported as an overflowing length.
    EXPECT_EQ(hataMetni([] { Der::oku(hexCoz(u"3000"), 5); }), tasiyor);
    // A well-formed nesting reads, and the bound is the parent, not the buffer.
    const QByteArray iyi = hexCoz(u"3005 0403 AABBCC");
    // The child 04 03 AABBCC starts at 2, its content at 4, and it ends at 7, the parent's end.
    EXPECT_EQ(Der::cocuklar(iyi, Der::tek(iyi)), (QList<DerOge>{{0x04, 2, 4, 7}}));
    // Der::oku reads only the element at the offset and ignores the bytes after it. Trailing bytes
    // are an error only where the whole buffer is read.
    EXPECT_EQ(Der::oku(hexCoz(u"3000 0400"), 0).son, 2);
}

TEST(Der, Tamsayilar)
{
    const struct {
        QString bayt;
        QString hata; // empty: reads, as the value below
        long deger;
    } durumlar[] = {
        {u"020100"_s, {}, 0},
        {u"02017F"_s, {}, 127},
        {u"02020080"_s, {}, 128},
        {u"0200"_s, u"DER tamsayısı boş"_s, 0},
        {u"0202007F"_s, u"DER tamsayısı en kısa biçimde yazılmamış"_s, 0},
        {u"02020000"_s, u"DER tamsayısı en kısa biçimde yazılmamış"_s, 0},
        {u"0202FF80"_s, u"DER tamsayısı en kısa biçimde yazılmamış"_s, 0},
        {u"020180"_s, u"DER tamsayısı negatif"_s, 0},
        {u"040100"_s, u"DER öğesi tamsayı değil"_s, 0},
    };
    for (const auto &d : durumlar) {
        // dogalSayi takes only minimal non-negative INTEGERs: 00 80 is valid for 128 because 80
        // alone would be negative, while 00 7F and FF 80 have a redundant leading byte.
        const QByteArray b = hexCoz(d.bayt);
        if (d.hata.isEmpty())
            EXPECT_EQ(Der::dogalSayi(b, Der::tek(b)), d.deger) << d.bayt.toStdString();
        else
            EXPECT_EQ(hataMetni([&] { Der::dogalSayi(b, Der::tek(b)); }), d.hata)
                << d.bayt.toStdString();
    }
    // A negative value is still a minimal INTEGER where the sign is allowed.
    EXPECT_EQ(hex(Der::tamsayiOku(hexCoz(u"0201FF"), Der::tek(hexCoz(u"0201FF")))), u"FF"_s);
}

TEST(Der, DizgiTurleri)
{
    const struct {
        QString bayt;
        QString metin;
    } durumlar[] = {
        {u"0C07 C59F C4B0 C59E 41"_s, u"şİŞA"_s}, // UTF8String
        {u"1303 414243"_s, u"ABC"_s},             // PrintableString
        {u"1E06 015F 0130 0041"_s, u"şİA"_s},     // BMPString
        {u"1C08 0000015F 0001F600"_s, u"ş😀"_s},   // UniversalString
        {u"1402 E7FC"_s, u"çü"_s},                // T61String, as Latin-1
    };
    // Each string type is decoded by its own encoding: UTF-8, two-byte big-endian BMP, four-byte
    // UniversalString, and T61 read as Latin-1.
    for (const auto &d : durumlar) {
        const QByteArray b = hexCoz(d.bayt);
        EXPECT_EQ(derMetni(b, Der::tek(b)), d.metin) << d.bayt.toStdString();
    }
}

TEST(Der, BerdenDer)
{
    const struct {
        const char *durum;
        QString ber;
        QString der;
    } durumlar[] = {
        {"DER unchanged", u"3006 0201 01 0401 41"_s, u"3006020101040141"_s},
        {"indefinite lengths", u"3080 3080 0201 01 0000 0000"_s, u"30053003020101"_s},
        {"long-form lengths", u"3081 04 0481 0141"_s, u"3003040141"_s},
        {"segmented OCTET STRING", u"2480 0402 4142 0401 43 0000"_s, u"0403414243"_s},
    };
    // For example, 3080 3080 020101 0000 0000 loses both end marks and gets definite lengths: 30
    // 05 30 03 02 01 01.
    for (const auto &d : durumlar)
        EXPECT_EQ(hex(berdenDer(hexCoz(d.ber))), d.der) << d.durum;
    // Still refused: content past its parent, a missing end mark, trailing bytes,
    // nesting deeper than any real container.
    EXPECT_EQ(hataMetni([] { berdenDer(hexCoz(u"3003 0403 AABBCC")); }), u"DER uzunluğu taşıyor"_s);
    EXPECT_EQ(hataMetni([] { berdenDer(hexCoz(u"3080 0201 01")); }), u"DER uzunluğu taşıyor"_s);
    EXPECT_EQ(hataMetni([] { berdenDer(hexCoz(u"3000 00")); }),
              u"DER yapısının sonunda fazladan bayt var"_s);
    // Indefinite length is allowed only on constructed elements, so a primitive OCTET STRING using
    // it is refused.
    EXPECT_EQ(hataMetni([] { berdenDer(hexCoz(u"0480 0000")); }),
              u"BER belirsiz uzunluk yalnız yapılı öğelerde olur"_s);
    // One hundred nested indefinite-length headers and no end marks: the depth limit is reported
    // before the missing end marks are.
    QByteArray derin;
    for (int i = 0; i < 100; ++i)
        derin += hexCoz(u"3080");
    EXPECT_EQ(hataMetni([&] { berdenDer(derin); }), u"BER yapısı çok derin"_s);
}

TEST(Der, NesneTanimlayicilari)
{
    const struct {
        QString noktali;
        QString beklenen;
    } durumlar[] = {
        {u"1.2.840.113549.1.7.2"_s, u"06092A864886F70D010702"_s},
        {u"2.16.840.1.101.3.4.2.1"_s, u"0609608648016503040201"_s},
        {u"1.2.840.10045.4.3.2"_s, u"06082A8648CE3D040302"_s},
        {u"1.0.0"_s, u"06022800"_s},
        {u"2.999.1"_s, u"0603883701"_s},
    };
    // The first two arcs combine as 40 × a + b and each arc is written in base 128. For 2.999,
    // 1079 = 8 × 128 + 55 gives 88 37.
    for (const auto &d : durumlar)
        EXPECT_EQ(hex(Der::oid(d.noktali)), d.beklenen) << d.noktali.toStdString();
    // A single arc, an empty arc, a non-digit and a negative arc each throw.
    for (const QString &bozuk : {u"1"_s, u"1..2"_s, u"1.x.3"_s, u"1.-2"_s})
        EXPECT_THROW(Der::oid(bozuk), ImzaHatasi) << bozuk.toStdString();
}

TEST(Der, UtcZamani)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    EXPECT_EQ(Der::utc(utc), QByteArray("\x17\x0d"
                                        "240305070809Z"));
    const QDateTime istanbul(QDate(2024, 3, 5), QTime(10, 8, 9), QTimeZone("Europe/Istanbul"));
    // Istanbul 10:08:09 is the same instant as 07:08:09 UTC, so the encoding is converted to UTC
    // first.
    EXPECT_EQ(Der::utc(istanbul), Der::utc(utc));
    // UTCTime has a two-digit year, so 2105 is written as 05, and the milliseconds are dropped.
    const QDateTime yuzyil(QDate(2105, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    EXPECT_EQ(Der::utc(yuzyil), QByteArray("\x17\x0d"
                                           "051231235959Z"));
}

TEST(BaytIslevleri, HexVeSayilar)
{
    EXPECT_EQ(hex(QByteArray("\x03\xab", 2)), u"03AB"_s);
    // Colons, spaces and newlines between hex digits are skipped.
    EXPECT_EQ(hexCoz(u"30:82 01"), QByteArray("\x30\x82\x01", 3));
    // A trailing half byte is dropped, as is the trailing 'z' in "ABz", while "zz" and "+1" throw.
    EXPECT_EQ(hexCoz(u"ABC"), QByteArray("\xab", 1));
    EXPECT_EQ(hexCoz(u"ab\ncd"), QByteArray("\xab\xcd", 2));
    EXPECT_THROW(hexCoz(u"zz"), ImzaHatasi);
    EXPECT_THROW(hexCoz(u"+1"), ImzaHatasi);
    EXPECT_EQ(hexCoz(u"ABz"), QByteArray("\xab", 1));

    EXPECT_EQ(bigint({}), 0);
    EXPECT_EQ(bigint(hexCoz(u"0102")), 0x0102);
    EXPECT_EQ(hex(baytlar(0x0102, 4)), u"00000102"_s);
    // A width smaller than the value keeps only the low bytes: 0x0102 in one byte is 02.
    EXPECT_EQ(hex(baytlar(0x0102, 1)), u"02"_s);
    const QByteArray buyuk = hexCoz(u"00FFEEDDCCBBAA99887766554433221100FF");
    // The leading 00 survives the round trip only because baytlar is given the original width.
    EXPECT_EQ(baytlar(bigint(buyuk), buyuk.size()), buyuk);

    EXPECT_EQ(birlestir({"ab", {}, "c"}), "abc");
    EXPECT_EQ(hex(sha256("abc")),
              u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"_s);
}
