/*
 * Checks imzCoz and imzaBilgisi against OpenSSL-made fixtures and against containers assembled
 * byte by byte. tlv, seq, oid and ad write DER elements, and kap nests them into a minimal
 * signed-data structure whose single signer carries one time attribute. veriBilgisi gives a
 * content info with no content. imzCoz yields signer, time and embedded content, and imzaBilgisi
 * yields signer, issuer and time; both return nothing for input they cannot walk.
 */
#include "cekirdek/imza_bilgi.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

QByteArray tlv(uchar etiket, const QByteArray &icerik)
{
    // Tag byte first, then the length, then the body.
    QByteArray sonuc(1, char(etiket));
    const qsizetype n = icerik.size();
    // Short form for lengths under 128; otherwise 0x82 and two big-endian length bytes, so a
    // 300-byte body gets 82 01 2C. Bodies above 65535 bytes do not fit this helper.
    if (n < 0x80) {
        sonuc += char(n);
    } else {
        sonuc += char(0x82);
        sonuc += char(n >> 8);
        sonuc += char(n & 0xFF);
    }
    return sonuc + icerik;
}

QByteArray seq(const QByteArray &a)
{
    return tlv(0x30, a);
}

QByteArray oid(const char *hex)
{
    return tlv(0x06, QByteArray::fromHex(hex));
}

// A name sequence: one set holding the "TR" value, then one set per given name, in order.
QByteArray ad(const QList<QByteArray> &cnler)
{
    QByteArray rdnler = tlv(0x31, seq(oid("550406") + tlv(0x13, "TR")));
    for (const QByteArray &cn : cnler)
        rdnler += tlv(0x31, seq(oid("550403") + tlv(0x0C, cn)));
    return seq(rdnler);
}

// A minimal SignedData: a certificate without version, one signer whose
// signed attributes hold the given time element.
QByteArray kap(const QByteArray &zamanOgesi, const QByteArray &icerikBilgisi)
{
    // The to-be-signed part opens with an INTEGER and has no [0] version element; the issuer is
    // Kök, an empty sequence sits between issuer and subject, and the subject is Ali Veli.
    const QByteArray tbs = seq(tlv(0x02, "\x05") + seq(oid("2A8648CE3D040302")) + ad({"Kök"}) +
                               seq(QByteArray()) + ad({"Ali Veli"}));
    const QByteArray sertifika = seq(tbs + seq(oid("2A8648CE3D040302")) + tlv(0x03, "\0"));
    const QByteArray nitelik = seq(oid("2A864886F70D010905") + tlv(0x31, zamanOgesi));
    const QByteArray imzaci = seq(tlv(0x02, "\x01") + tlv(0xA0, nitelik));
    // Version 1, an empty set, the given content info, the certificate under [0], then the one
    // signer in a set.
    const QByteArray sd = seq(tlv(0x02, "\x01") + tlv(0x31, {}) + icerikBilgisi +
                              tlv(0xA0, sertifika) + tlv(0x31, imzaci));
    return seq(oid("2A864886F70D010702") + tlv(0xA0, sd));
}

QByteArray veriBilgisi()
{
    return seq(oid("2A864886F70D010701"));
}

} // namespace

TEST(ImzaBilgisi, OpenSslKaplari)
{
    const QByteArray icerik = "Mahkemeye sunulan belge.\nİkinci satır.\n";
    const QDateTime zaman(QDate(2026, 12, 15), QTime(12, 48, 9), Qt::UTC);

    const auto ekli = imzCoz(test::veri(u"imza/ekli.p7s"_s));
    ASSERT_TRUE(ekli);
    EXPECT_EQ(ekli->imzaci, u"Ayşe Çelik"_s);
    EXPECT_EQ(ekli->zaman, zaman);
    EXPECT_EQ(ekli->icerik, icerik);
    const auto bilgi = imzaBilgisi(test::veri(u"imza/ekli.p7s"_s));
    ASSERT_TRUE(bilgi);
    EXPECT_EQ(bilgi->yayinci, u"Deneme Kök SM"_s); // the signer's certificate has no version

    const auto ayrik = imzCoz(test::veri(u"imza/ayrik.p7s"_s));
    ASSERT_TRUE(ayrik);
    EXPECT_EQ(ayrik->imzaci, u"Ayşe Çelik"_s);
    // A detached signature has no content: icerik is an empty optional, not an empty array.
    EXPECT_FALSE(ayrik->icerik);

    const QByteArray sertifikasiz = test::veri(u"imza/sertifikasiz.p7s"_s);
    // Without a certificate imzaBilgisi has nothing to report, but imzCoz still returns the
    // content, with an empty signer and no time.
    EXPECT_FALSE(imzaBilgisi(sertifikasiz));
    const auto yalnizIcerik = imzCoz(sertifikasiz);
    ASSERT_TRUE(yalnizIcerik);
    EXPECT_EQ(yalnizIcerik->imzaci, u""_s);
    EXPECT_FALSE(yalnizIcerik->zaman);
    EXPECT_EQ(yalnizIcerik->icerik, icerik);

    const auto parcali = imzCoz(test::veri(u"imza/parcali.p7s"_s));
    ASSERT_TRUE(parcali);
    EXPECT_EQ(parcali->icerik, icerik);

    // Version 3 certificate, two CN attributes: the last one counts.
    const auto ikiCn = imzaBilgisi(test::veri(u"imza/iki-cn.p7s"_s));
    ASSERT_TRUE(ikiCn);
    EXPECT_EQ(ikiCn->imzaci, u"İkinci Ad"_s);
    EXPECT_EQ(ikiCn->yayinci, u"İkinci Ad"_s);
}

TEST(ImzaBilgisi, ImzaZamanlari)
{
    const struct {
        QByteArray oge;
        std::optional<QDateTime> beklenen;
    } durumlar[] = {
        {tlv(0x17, "240131140500Z"), QDateTime(QDate(2024, 1, 31), QTime(14, 5), Qt::UTC)},
        {tlv(0x17, "491231235959Z"), QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {tlv(0x17, "500101000000Z"), QDateTime(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC)},
        {tlv(0x18, "20510101000000Z"), QDateTime(QDate(2051, 1, 1), QTime(0, 0), Qt::UTC)},
        {tlv(0x17, "2401311405Z"), std::nullopt},
        {tlv(0x17, "241331140500Z"), std::nullopt},
    };
    // Two-digit years split at 50: 24 and 49 land in the 2000s and 50 in the 1900s, while the
    // four-digit form reads 2051 as written. A time that lacks its seconds or gives month 13
    // leaves zaman empty, yet the signer and issuer are still read.
    for (const auto &d : durumlar) {
        const auto bilgi = imzaBilgisi(kap(d.oge, veriBilgisi()));
        ASSERT_TRUE(bilgi) << d.oge.toStdString();
        EXPECT_EQ(bilgi->imzaci, u"Ali Veli"_s);
        EXPECT_EQ(bilgi->yayinci, u"Kök"_s);
        EXPECT_EQ(bilgi->zaman, d.beklenen) << d.oge.toStdString();
    }
}

TEST(ImzaBilgisi, YurunemeyenGirdilerYok)
{
    const QByteArray iyi = test::veri(u"imza/ekli.p7s"_s);
    // Replacing the fixture's first 6 bytes with 30 84 FFFFFFFF claims a four-byte length far
    // beyond the data that follows.
    const QByteArray tasan = QByteArray::fromHex("3084FFFFFFFF") + iyi.mid(6);
    // 30 80 asks for an indefinite length, which both readers refuse here.
    const QByteArray belirsiz = QByteArray::fromHex("3080") + iyi.mid(4);
    const QList<std::pair<const char *, QByteArray>> durumlar = {
        {"boş", {}},
        {"15 bayt", iyi.left(15)},
        {"yarım", iyi.left(iyi.size() / 2)},
        {"uzunluk taşıyor", tasan},
        {"belirsiz uzunluk", belirsiz},
        {"dokuz baytlık uzunluk", QByteArray::fromHex("3089") + QByteArray(30, '\x01')},
        {"DER değil", QByteArray(64, 'x')},
    };
    for (const auto &[ne, veri] : durumlar) {
        EXPECT_FALSE(imzaBilgisi(veri)) << ne;
        EXPECT_FALSE(imzCoz(veri)) << ne;
    }
    // imzaBilgisi also takes an optional; no value gives no result.
    EXPECT_FALSE(imzaBilgisi(std::nullopt));
    // 15 bytes are too short for signer details whatever they hold.
    EXPECT_FALSE(imzaBilgisi(kap(tlv(0x17, "240131140500Z"), veriBilgisi()).left(15)));
}

TEST(ImzaBilgisi, IcerikBicimleri)
{
    // A content info of another shape is no readable container.
    for (const QByteArray &bozuk : {seq(oid("2A864886F70D010701") + tlv(0xA0, tlv(0x0C, "x"))),
                                    seq(oid("2A864886F70D010701") + tlv(0xA1, tlv(0x04, "x")))})
        EXPECT_FALSE(imzCoz(kap(tlv(0x17, "240131140500Z"), bozuk)));
    // A valid time element, shared by every row below.
    const QByteArray zaman = tlv(0x17, "240131140500Z");
    // A constructed string of three OCTET STRING pieces; imzCoz joins them in order into bir iki
    // üç.
    const QByteArray ucParca = tlv(0x24, tlv(0x04, "bir ") + tlv(0x04, "iki ") + tlv(0x04, "üç"));
    const struct {
        const char *ne;
        QByteArray icerikBilgisi;
        std::optional<QByteArray> beklenen;
    } durumlar[] = {
        {"ayrık", veriBilgisi(), std::nullopt},
        {"OCTET STRING", seq(oid("2A864886F70D010701") + tlv(0xA0, tlv(0x04, "metin"))),
         QByteArray("metin")},
        {"üç parçalı", seq(oid("2A864886F70D010701") + tlv(0xA0, ucParca)),
         QByteArray("bir iki üç")},
    };
    for (const auto &d : durumlar) {
        const auto sonuc = imzCoz(kap(zaman, d.icerikBilgisi));
        ASSERT_TRUE(sonuc) << d.ne;
        EXPECT_EQ(sonuc->icerik, d.beklenen) << d.ne;
        EXPECT_EQ(sonuc->imzaci, u"Ali Veli"_s) << d.ne;
    }
    // No encapsulated content info at all: nothing to show.
    EXPECT_FALSE(imzCoz(kap(zaman, tlv(0x02, "\x01"))));
}
