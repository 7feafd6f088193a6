/*
 * Tests ZipArsivi reading, writing, listing, single-entry extraction, size limits and
 * duplicate-name merging. Byte-level checks go around the class: hamGirdiler walks the central and
 * local headers of the standard ZIP layout directly, and unzipDenetimi asks the unzip program for
 * an outside opinion, which requires unzip to be on PATH. rastgele gives the same varied bytes on
 * every run, so the tests are repeatable.
 */
#include "altyapi/zip_arsivi.h"
#include "ortak/test_veri.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using mirvane::ZipArsivi;
using mirvane::ZipGirdisi;
using mirvane::ZipHatasi;
namespace test = mirvane::test;

namespace {

QByteArray rastgele(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    // An xorshift generator with a fixed seed, so every call yields the same sequence.
    quint32 x = 2463534242u;
    for (char &c : b) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return b;
}

// Reads n bytes at offset k as a little-endian number. Example: the bytes 0x34 0x12 give 0x1234.
quint32 le(const QByteArray &b, qsizetype k, int n)
{
    quint32 x = 0;
    for (int i = n - 1; i >= 0; --i)
        x = x << 8 | quint8(b.at(k + i));
    return x;
}

struct HamGirdi {
    // The compression method as stored in the local header, where 0 means stored and 8 means
    // deflate.
    quint16 yontem = 0;
    QByteArray sikistirilmis;
};

// Each entry's method and compressed bytes as they stand, found through the
// central directory and read at its local header.
QMap<QString, HamGirdi> hamGirdiler(const QByteArray &zip)
{
    QMap<QString, HamGirdi> sonuc;
    // Finds the end-of-central-directory record by its signature, searching from the end. Its
    // offset 16 holds where the central directory starts, and its offset 10 holds the total number
    // of entries.
    const qsizetype son = zip.lastIndexOf("PK\x05\x06");
    qsizetype k = le(zip, son + 16, 4);
    for (quint32 n = le(zip, son + 10, 2); n > 0; --n) {
        EXPECT_EQ(zip.mid(k, 4), QByteArray("PK\x01\x02"));
        // In a central record, the name length is at offset 28 and the name itself begins at
        // offset 46.
        const QString ad = QString::fromUtf8(zip.mid(k + 46, le(zip, k + 28, 2)));
        const qsizetype yerel = le(zip, k + 42, 4);
        EXPECT_EQ(zip.mid(yerel, 4), QByteArray("PK\x03\x04"));
        // The data follows the 30-byte local header plus the local name and extra-field lengths
        // found at offsets 26 and 28. These lengths may differ from the central ones, so they are
        // read from the local header.
        const qsizetype veri = yerel + 30 + le(zip, yerel + 26, 2) + le(zip, yerel + 28, 2);
        // The method comes from local offset 8 and the compressed size from central offset 20.
        sonuc.insert(ad, {quint16(le(zip, yerel + 8, 2)), zip.mid(veri, le(zip, k + 20, 4))});
        // Moves to the next central record: 46 fixed bytes plus the name, extra-field and comment
        // lengths.
        k += 46 + le(zip, k + 28, 2) + le(zip, k + 30, 2) + le(zip, k + 32, 2);
    }
    return sonuc;
}

// What `unzip -t` says of the archive; empty when it finds no fault.
QString unzipDenetimi(const QByteArray &zip)
{
    QTemporaryDir klasor;
    QFile dosya(klasor.filePath(u"a.zip"_s));
    if (!dosya.open(QIODevice::WriteOnly) || dosya.write(zip) != zip.size())
        return u"yazılamadı"_s;
    dosya.close();
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-tq"_s, dosya.fileName()});
    if (!unzip.waitForFinished() || unzip.exitStatus() != QProcess::NormalExit)
        return u"unzip çalışmadı"_s;
    // -tq tests the archive quietly. Any nonzero exit returns unzip's output, so a failing check
    // shows what unzip reported.
    return unzip.exitCode() == 0 ? QString() : QString::fromUtf8(unzip.readAll());
}

} // namespace

TEST(ZipArsivi, YazilanGirdilerAyniSiraVeBaytlarlaOkunur)
{
    // Covers a non-ASCII name that contains a space, an empty entry and 200000 bytes of generated
    // data; order and bytes must both survive.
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
    // Folder entries are left out of what oku returns, but listele shows both entries and flags
    // the folder.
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
    // The limit covers the total of all entries: 600+600 = 1200 fits a limit of 1200 but not 1199,
    // even though each entry alone would fit.
    EXPECT_EQ(ZipArsivi::oku(arsiv, 1200).size(), 2);
    try {
        ZipArsivi::oku(arsiv, 1199);
        FAIL() << "sınır aşıldı ama hata yok";
    } catch (const ZipHatasi &h) {
        EXPECT_TRUE(h.mesaj().contains(u"sınırını aşıyor"_s)) << h.what();
    }
}

TEST(ZipArsivi, HatalarTurkce)
{
    const QByteArray tam = ZipArsivi::yaz({{u"a.xml"_s, rastgele(4000)}});
    QByteArray crcBozuk = tam;
    crcBozuk[crcBozuk.indexOf("PK\x03\x04") + 14] ^= 0x55; // the local CRC
    crcBozuk[crcBozuk.indexOf("PK\x01\x02") + 16] ^= 0x55; // and the central one
    QByteArray veriBozuk = tam;
    veriBozuk[40] ^= 0x55; // inside the deflated data
    QByteArray yontem = tam;
    // Setting method 99 in both headers gives a method that is not supported. Each case accepts a
    // list of messages, because the same damage may be caught by more than one check.
    yontem[yontem.indexOf("PK\x03\x04") + 8] = 99;
    yontem[yontem.indexOf("PK\x01\x02") + 10] = 99;
    const struct {
        const char *ne;
        QByteArray veri;
        QStringList olasi;
    } durumlar[] = {
        {"zip değil", QByteArray(100, 'x'), {u"zip arşivi değil"_s}},
        {"yarım", tam.left(tam.size() / 2), {u"zip arşivi değil"_s}},
        {"CRC", crcBozuk, {u"CRC denetimi tutmadı (veri bozuk)"_s}},
        {"veri",
         veriBozuk,
         {u"sıkıştırılmış veri bozuk"_s, u"CRC denetimi tutmadı (veri bozuk)"_s}},
        {"yöntem", yontem, {u"sıkıştırma yöntemi desteklenmiyor"_s, u"zip arşivi tutarsız"_s}},
    };
    for (const auto &d : durumlar) {
        const QString mesaj = test::hataMetni([&] { ZipArsivi::oku(d.veri); });
        EXPECT_TRUE(d.olasi.contains(mesaj)) << d.ne << ": " << mesaj.toStdString();
    }
}

TEST(ZipArsivi, TekGirdiSinirIleAcilir)
{
    const QByteArray arsiv =
        ZipArsivi::yaz({{u"a"_s, "son"}, {u"b/"_s, {}}, {u"buyuk"_s, QByteArray(5000, 'x')}});
    EXPECT_EQ(ZipArsivi::girdi(arsiv, u"a"_s), QByteArray("son"));
    EXPECT_EQ(ZipArsivi::girdi(arsiv, u"yok"_s), std::nullopt);
    EXPECT_EQ(ZipArsivi::girdi(arsiv, u"b/"_s), std::nullopt);
    // A limit equal to the size fits. The message shows the limit in whole megabytes, so 4999
    // bytes reads as "0 MB".
    EXPECT_EQ(ZipArsivi::girdi(arsiv, u"buyuk"_s, 5000), QByteArray(5000, 'x'));
    EXPECT_EQ(test::hataMetni([&] { ZipArsivi::girdi(arsiv, u"buyuk"_s, 4999); }),
              u"buyuk açıldığında 0 MB sınırını aşıyor"_s);

    // A member whose stated size lies low is stopped while inflating.
    QByteArray yalanci = ZipArsivi::yaz({{u"x"_s, QByteArray(100000, 'y')}});
    for (const char *baslik : {"PK\x03\x04", "PK\x01\x02"}) {
        // The uncompressed size sits at offset 22 in the local header and at 24 in the central
        // one. Both are set to 10 in little-endian order, while the real size is 100000. The limit
        // must still stop the entry while it is being inflated.
        const qsizetype k = yalanci.indexOf(baslik) + (baslik[2] == 3 ? 22 : 24);
        for (int i = 0; i < 4; ++i)
            yalanci[k + i] = i == 0 ? char(10) : '\0';
    }
    EXPECT_EQ(test::hataMetni([&] { ZipArsivi::girdi(yalanci, u"x"_s, 50000); }),
              u"x açıldığında 0 MB sınırını aşıyor"_s);
}

TEST(ZipArsivi, AyniAdlarIlkYerdeSonBaytlarla)
{
    QList<ZipGirdisi> girdiler;
    // Each name from "0" to "49999" occurs twice. Name "0" comes from i=0 and i=50000, so it keeps
    // the first position with the data "50000". Name "49999" ends up with "99999".
    for (int i = 0; i < 100000; ++i)
        girdiler.append({QString::number(i % 50000), QByteArray::number(i)});
    const QList<ZipGirdisi> tek = ZipArsivi::tekAdli(girdiler);
    ASSERT_EQ(tek.size(), 50000);
    EXPECT_EQ(tek[0].ad, u"0"_s);
    EXPECT_EQ(tek[0].veri, "50000");
    EXPECT_EQ(tek[49999].veri, "99999");
}

// A bzip2 member (libzip reads them) that states 10 bytes and inflates to
// 16 MiB of zeros: stopped at the limit while inflating, read whole within it.
TEST(ZipArsivi, Bzip2GirdisininYalanBoyutuSinirdaDurur)
{
    const QByteArray arsiv = test::veri(u"udf/bzip2-boyutu-yalan.zip"_s);
    // The listing reports the stated size of 10 without inflating the entry; the limited calls
    // must then stop at 4 MiB.
    ASSERT_EQ(ZipArsivi::listele(arsiv).value(0).boyut, 10);
    constexpr qint64 sinir = 4 * mirvane::sinir::MiB;
    EXPECT_EQ(test::hataMetni([&] { ZipArsivi::oku(arsiv, sinir); }),
              u"içindeki dosyalar açıldığında 4 MB sınırını aşıyor"_s);
    EXPECT_EQ(test::hataMetni([&] { ZipArsivi::girdi(arsiv, u"a.txt"_s, sinir); }),
              u"a.txt açıldığında 4 MB sınırını aşıyor"_s);
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(arsiv);
    ASSERT_EQ(girdiler.size(), 1);
    EXPECT_EQ(girdiler[0].veri, QByteArray(16 * mirvane::sinir::MiB, '\0'));
}

// The fixture holds content.xml deflated at level 1, a stored picture and an
// old sign.sgn; libzip's own deflate would give other bytes for the text.
TEST(ZipArsivi, DegismeyenGirdilerSikistirilmisHalleriyleKopyalanir)
{
    const QByteArray kaynak = test::veri(u"udf/saklanmis-ve-sikistirilmis.zip"_s);
    QList<ZipGirdisi> girdiler = ZipArsivi::oku(kaynak);
    ASSERT_EQ(girdiler.size(), 3);
    girdiler[2].veri = "yeni imza"; // same name, other bytes: written anew
    girdiler.append({u"ek.txt"_s, "yeni girdi"});
    // Moving an entry shows that a raw copy does not depend on the entry's position.
    girdiler.move(1, 0);

    const QByteArray yazilan = ZipArsivi::yaz(girdiler, kaynak);
    const QMap<QString, HamGirdi> once = hamGirdiler(kaynak);
    const QMap<QString, HamGirdi> sonra = hamGirdiler(yazilan);
    for (const QString &ad : {u"content.xml"_s, u"resimler/imza.png"_s}) {
        EXPECT_EQ(sonra[ad].yontem, once[ad].yontem) << ad.toStdString();
        EXPECT_EQ(sonra[ad].sikistirilmis, once[ad].sikistirilmis) << ad.toStdString();
    }
    // The checks above compare one stored entry and one deflated entry.
    EXPECT_EQ(once[u"resimler/imza.png"_s].yontem, 0);
    EXPECT_EQ(once[u"content.xml"_s].yontem, 8);
    // Without the source every entry is compressed again, so the check above
    // shows a copy and not a coincidence.
    EXPECT_NE(hamGirdiler(ZipArsivi::yaz(girdiler))[u"content.xml"_s].sikistirilmis,
              once[u"content.xml"_s].sikistirilmis);

    const QList<ZipGirdisi> okunan = ZipArsivi::oku(yazilan);
    ASSERT_EQ(okunan.size(), girdiler.size());
    for (qsizetype i = 0; i < girdiler.size(); ++i) {
        EXPECT_EQ(okunan[i].ad, girdiler[i].ad);
        EXPECT_EQ(okunan[i].veri, girdiler[i].veri) << girdiler[i].ad.toStdString();
    }
    // unzip must agree that the copied local headers and the rewritten central directory match.
    EXPECT_EQ(unzipDenetimi(yazilan), QString());
}

TEST(ZipArsivi, KaynaktanYazimSaklanmisVeSikistirilmisGirdileriKorur)
{
    const QByteArray kaynak = test::veri(u"udf/saklanmis-ve-sikistirilmis.zip"_s);
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(kaynak);
    // A repeated name cannot say which of its entries was read: written anew.
    // (libzip writes no repeated name; the second one is renamed in the bytes.)
    QList<ZipGirdisi> tekrarli = girdiler;
    tekrarli.append({u"content.xmX"_s, "başka metin"});
    // The replacement has the same length, so every offset stays valid and the archive still
    // parses with two entries named content.xml.
    const QByteArray ikiAdli = ZipArsivi::yaz(tekrarli).replace("content.xmX", "content.xml");
    const struct {
        const char *ne;
        QByteArray kaynak;
    } durumlar[] = {
        {"kaynaktan", kaynak},
        {"kaynak zip değil", QByteArray(100, 'x')},
        {"kaynakta ad tekrarlı", ikiAdli},
        {"kaynaksız", {}},
    };
    for (const auto &d : durumlar) {
        // Whatever the source is, yaz must not throw, and the result must read back exactly as the
        // entries given and pass unzip.
        const QByteArray yazilan = ZipArsivi::yaz(girdiler, d.kaynak);
        const QList<ZipGirdisi> okunan = ZipArsivi::oku(yazilan);
        ASSERT_EQ(okunan.size(), girdiler.size()) << d.ne;
        for (qsizetype i = 0; i < girdiler.size(); ++i) {
            EXPECT_EQ(okunan[i].ad, girdiler[i].ad) << d.ne;
            EXPECT_EQ(okunan[i].veri, girdiler[i].veri) << d.ne << " " << i;
        }
        EXPECT_EQ(unzipDenetimi(yazilan), QString()) << d.ne;
    }
}
