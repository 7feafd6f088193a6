#include "altyapi/zip_arsivi.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using mirvane::ZipArsivi;
using mirvane::ZipGirdisi;
using mirvane::ZipHatasi;

namespace {

QByteArray rastgele(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &c : b) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return b;
}

} // namespace

TEST(ZipArsivi, YazilanGirdilerAyniSiraVeBaytlarlaOkunur)
{
    const QList<ZipGirdisi> girdiler = {
        {u"content.xml"_s, "<template/>"},
        {u"belgeler/şikâyet dilekçesi.txt"_s, "Türkçe ad"},
        {u"bos"_s, {}},
        {u"ikili.bin"_s, rastgele(200000)},
    };
    const QList<ZipGirdisi> okunan = ZipArsivi::oku(ZipArsivi::yaz(girdiler));
    ASSERT_EQ(okunan.size(), girdiler.size());
    for (qsizetype i = 0; i < girdiler.size(); ++i) {
        EXPECT_EQ(okunan[i].ad, girdiler[i].ad);
        EXPECT_EQ(okunan[i].veri, girdiler[i].veri) << girdiler[i].ad.toStdString();
    }
}

TEST(ZipArsivi, KlasorGirdileriOkunmazListelenir)
{
    const QByteArray arsiv = mirvane::test::veri(u"udf/yalniz-klasor.zip"_s);
    EXPECT_TRUE(ZipArsivi::oku(arsiv).isEmpty());
    const auto liste = ZipArsivi::listele(arsiv);
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(liste[0].ad, u"belgeler/"_s);
    EXPECT_TRUE(liste[0].klasor);
}

TEST(ZipArsivi, ListeAcmadanBoyutlariVerir)
{
    const QByteArray arsiv = ZipArsivi::yaz({{u"a.txt"_s, QByteArray(5000, 'a')}});
    const auto liste = ZipArsivi::listele(arsiv);
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].boyut, 5000);
    EXPECT_FALSE(liste[0].klasor);
}

TEST(ZipArsivi, BosListeGecerliBosArsivOlur)
{
    EXPECT_TRUE(ZipArsivi::oku(ZipArsivi::yaz({})).isEmpty());
}

TEST(ZipArsivi, ArsivOlmayanVeriHataVerir)
{
    const QByteArray tam = ZipArsivi::yaz({{u"content.xml"_s, rastgele(4000)}});
    const QList<QByteArray> bozuklar = {
        {}, "PK\x03\x04 bozuk", tam.left(tam.size() / 2), QByteArray(100, 'x')};
    for (const QByteArray &bozuk : bozuklar) {
        EXPECT_THROW(ZipArsivi::oku(bozuk), ZipHatasi) << bozuk.size();
        EXPECT_THROW(ZipArsivi::listele(bozuk), ZipHatasi) << bozuk.size();
    }
}

TEST(ZipArsivi, AcilmaSiniriToplamaUygulanir)
{
    const QByteArray arsiv =
        ZipArsivi::yaz({{u"a"_s, QByteArray(600, 'a')}, {u"b"_s, QByteArray(600, 'b')}});
    EXPECT_EQ(ZipArsivi::oku(arsiv, 1200).size(), 2);
    try {
        ZipArsivi::oku(arsiv, 1199);
        FAIL() << "sınır aşıldı ama hata yok";
    } catch (const ZipHatasi &h) {
        EXPECT_TRUE(h.mesaj().contains(u"sınırını aşıyor"_s)) << h.what();
    }
}
