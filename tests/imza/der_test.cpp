#include "imza/der.h"
#include "ortak/test_veri.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::hataMetni;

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
        const QByteArray b = Der::oktet(QByteArray(d.n, 'x'));
        EXPECT_EQ(hex(b.left(d.bas.size() / 2)), d.bas) << d.n;
        EXPECT_EQ(b.size(), d.n + d.bas.size() / 2) << d.n;
        const DerOge oge = Der::oku(b, 0);
        EXPECT_EQ(oge, (DerOge{0x04, 0, d.bas.size() / 2, b.size()})) << d.n;
    }
}

TEST(Der, OkumaSinirlari)
{
    EXPECT_EQ(Der::oku(hexCoz(u"3080"), 0), (DerOge{0x30, 0, 2, 2}));
    EXPECT_EQ(Der::oku(hexCoz(u"0403AABBCC"), 0).son, 5);
    EXPECT_EQ(Der::cocuklar(hexCoz(u"3000"), Der::oku(hexCoz(u"3000"), 0)).size(), 0);

    const QString tasiyor = u"DER uzunluğu taşıyor"_s;
    for (const QString &bozuk : {u"0404AABBCC"_s, u"04"_s, u""_s, u"0482FF"_s,
                                 u"048AFFFFFFFFFFFFFFFFFFFF00"_s, u"0484FFFFFFFF00"_s}) {
        EXPECT_EQ(hataMetni([&] { Der::oku(hexCoz(bozuk), 0); }), tasiyor) << bozuk.toStdString();
    }
    EXPECT_EQ(hataMetni([] { Der::oku(hexCoz(u"3000"), 5); }), tasiyor);
}

TEST(Der, CocuklarSirayla)
{
    const QByteArray seq = Der::seq({Der::tamsayi(), Der::bos, Der::oktet("ab")});
    EXPECT_EQ(hex(seq), u"3009020101050004026162"_s);
    const auto cocuklar = Der::cocuklar(seq, Der::oku(seq, 0));
    ASSERT_EQ(cocuklar.size(), 3);
    EXPECT_EQ(cocuklar[0].etiket, 0x02);
    EXPECT_EQ(Der::ham(seq, cocuklar[1]), Der::bos);
    EXPECT_EQ(Der::ic(seq, cocuklar[2]), "ab");
    // A child that runs past its parent but not past the buffer is still read.
    const QByteArray tasan = hexCoz(u"3003 0403 AABBCC");
    EXPECT_EQ(Der::cocuklar(tasan, Der::oku(tasan, 0)).size(), 1);
    // SET keeps the order it is given.
    EXPECT_EQ(hex(Der::set({Der::oktet("b"), Der::oktet("a")})), u"3106040162040161"_s);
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
    for (const auto &d : durumlar)
        EXPECT_EQ(hex(Der::oid(d.noktali)), d.beklenen) << d.noktali.toStdString();
    for (const QString &bozuk : {u"1"_s, u"1..2"_s, u"1.x.3"_s, u"1.-2"_s})
        EXPECT_THROW(Der::oid(bozuk), ImzaHatasi) << bozuk.toStdString();
}

TEST(Der, UtcZamani)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    EXPECT_EQ(Der::utc(utc), QByteArray("\x17\x0d"
                                        "240305070809Z"));
    const QDateTime istanbul(QDate(2024, 3, 5), QTime(10, 8, 9), QTimeZone("Europe/Istanbul"));
    EXPECT_EQ(Der::utc(istanbul), Der::utc(utc));
    const QDateTime yuzyil(QDate(2105, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    EXPECT_EQ(Der::utc(yuzyil), QByteArray("\x17\x0d"
                                           "051231235959Z"));
}

TEST(BaytIslevleri, HexVeSayilar)
{
    EXPECT_EQ(hex(QByteArray("\x03\xab", 2)), u"03AB"_s);
    EXPECT_EQ(hexCoz(u"30:82 01"), QByteArray("\x30\x82\x01", 3));
    EXPECT_EQ(hexCoz(u"ABC"), QByteArray("\xab", 1));
    EXPECT_EQ(hexCoz(u"ab\ncd"), QByteArray("\xab\xcd", 2));
    EXPECT_THROW(hexCoz(u"zz"), ImzaHatasi);
    EXPECT_THROW(hexCoz(u"+1"), ImzaHatasi);
    EXPECT_EQ(hexCoz(u"ABz"), QByteArray("\xab", 1));

    EXPECT_EQ(bigint({}), 0);
    EXPECT_EQ(bigint(hexCoz(u"0102")), 0x0102);
    EXPECT_EQ(hex(baytlar(0x0102, 4)), u"00000102"_s);
    EXPECT_EQ(hex(baytlar(0x0102, 1)), u"02"_s);
    const QByteArray buyuk = hexCoz(u"00FFEEDDCCBBAA99887766554433221100FF");
    EXPECT_EQ(baytlar(bigint(buyuk), buyuk.size()), buyuk);

    EXPECT_EQ(birlestir({"ab", {}, "c"}), "abc");
    EXPECT_EQ(hex(sha256("abc")),
              u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"_s);
}
