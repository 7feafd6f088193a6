#include "arac_yardim.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane::test;

TEST(AracUdf, HerDosyaIcinSiraliAnahtarlarlaBirSatir)
{
    const QString imzali = mirvane::test::veriYolu(u"udf/arabuluculuk-basvurusu.udf"_s);
    const QString word = mirvane::test::veriYolu(u"udf/word.docx"_s);
    const AracSonucu s = calistir({u"udf"_s, imzali, word, u"/yok/böyle.udf"_s});
    EXPECT_EQ(s.kod, 1);
    ASSERT_EQ(s.satirlar.size(), 3u) << s.cikti.toStdString();

    const Json &iyi = s.satirlar[0];
    EXPECT_EQ(anahtarlar(iyi),
              (std::vector<std::string>{"dosya", "tamam", "duzenlenebilir", "duzenlemeEngeli",
                                        "imzali", "girdiler", "metinUzunlugu", "jetonSayisi"}));
    EXPECT_EQ(iyi["dosya"], imzali.toStdString());
    EXPECT_EQ(iyi["tamam"], true);
    EXPECT_EQ(iyi["imzali"], true);
    EXPECT_TRUE(iyi["duzenlemeEngeli"].is_null());
    EXPECT_EQ(iyi["girdiler"], Json::parse(R"(["content.xml","sign.sgn"])"));
    EXPECT_GT(iyi["metinUzunlugu"].get<int>(), 1000);
    EXPECT_GT(iyi["jetonSayisi"].get<int>(), 10);

    EXPECT_EQ(anahtarlar(s.satirlar[1]), (std::vector<std::string>{"dosya", "tamam", "hata"}));
    EXPECT_EQ(s.satirlar[1]["hata"], "Bu bir Word dosyası; UDF değil.");
    EXPECT_EQ(s.satirlar[2]["hata"], "Dosya bulunamadı: /yok/böyle.udf");
}

TEST(AracUdf, CikisKodlariVeYardim)
{
    EXPECT_EQ(calistir({u"udf"_s, mirvane::test::veriYolu(u"udf/basit.udf"_s)}).kod, 0);
    EXPECT_EQ(calistir({}).kod, 2);
    EXPECT_EQ(calistir({u"udf"_s}).kod, 2);
    EXPECT_EQ(calistir({u"uçur"_s, u"a"_s}).kod, 2);
    const AracSonucu yardim = calistir({u"--help"_s});
    EXPECT_EQ(yardim.kod, 0);
    EXPECT_TRUE(yardim.cikti.contains(u"Kullanım: mirvane-arac"_s));
}
