/*
 * Checks turBul, which picks a DosyaTuru from a file's bytes and its name, along with the helpers
 * uzanti, kabaSinif, turAdi and turKodu. Inputs are built in place: hex turns literals into bytes,
 * zipOf packs names into a real archive through ZipArsivi::yaz, and ole lays out a minimal
 * compound file that carries one stream name. The tables show content outranking the name, with
 * the extension consulted only where the content leaves the choice open.
 */
#include "altyapi/zip_arsivi.h"
#include "cekirdek/dosya_turu.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Turns a hex literal into the bytes it spells, keeping signature bytes readable in the tables.
QByteArray hex(const char *metin)
{
    return QByteArray::fromHex(metin);
}

QByteArray zipOf(const QStringList &adlar)
{
    QList<ZipGirdisi> girdiler;
    for (const QString &ad : adlar)
        girdiler.append({ad, ad.endsWith(u'/') ? QByteArray() : QByteArray("x")});
    return ZipArsivi::yaz(girdiler);
}

QByteArray ole(const char *akisAdi)
{
    // The eight signature bytes plus 504 zero bytes fill the first 512 bytes; the stream name then
    // follows in 16-bit little-endian form, each char followed by a zero byte.
    QByteArray veri = hex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    for (const char *c = akisAdi; *c; ++c) {
        veri += *c;
        veri += '\0';
    }
    return veri;
}

// One row of the detection table: a label for failure output, the bytes, the file name and the
// expected kind.
struct TurDurumu {
    const char *ne;
    QByteArray veri;
    QString ad;
    DosyaTuru beklenen;
};

// Mail headers without a Subject line; the rows show that under a .txt name only an added Subject
// line turns this into eml.
const QByteArray postaBasi = "From: a@b.com\nTo: c@d.com\nDate: 1 Jan 2026\n\nGövde\n";
// Bytes that the row using them labels signedData DER; turBul reports them as imz under any name.
const QByteArray cmsBasi = hex("308006092A864886F70D010702A0803080020101");

} // namespace

TEST(TurBul, IcerikVeAdaGoreTurler)
{
    const QByteArray bm20 = "BM" + QByteArray(18, 'a');
    // BM sizes traced: 20 and 26 bytes stay txt under .dat, 27 bytes become bmp, and a .bmp name
    // makes even 20 bytes bmp. An OLE file without a known stream name follows .xls or .ppt in any
    // case, else becomes doc. In a ZIP, mimetype beside content.xml means odt and content.xml
    // alone means udf; an .eyp name or an UstVeri/ folder means eyp, even when empty; a broken ZIP
    // named .docx is zip. An empty .txt is bilinmeyen, while empty .csv, .xml and .udf keep their
    // extension's kind.
    const QList<TurDurumu> durumlar = {
        {"PDF, adı .udf olsa da", "%PDF-1.7\n", u"x.udf"_s, DosyaTuru::pdf},
        {"JPEG", hex("FFD8FFE0"), u"x"_s, DosyaTuru::jpg},
        {"PNG", hex("89504E470D0A1A0A"), u"x.jpg"_s, DosyaTuru::png},
        {"GIF", "GIF89a", u"x"_s, DosyaTuru::gif},
        {"kısa BM .dat", bm20, u"x.dat"_s, DosyaTuru::txt},
        {"kısa BM .bmp", bm20, u"x.bmp"_s, DosyaTuru::bmp},
        {"26 baytlık BM .dat", "BM" + QByteArray(24, 'a'), u"x.dat"_s, DosyaTuru::txt},
        {"27 baytlık BM", "BM" + QByteArray(25, 'a'), u"x.dat"_s, DosyaTuru::bmp},
        {"WebP", "RIFF" + hex("00000000") + "WEBPVP8 ", u"x"_s, DosyaTuru::webp},
        {"WEBP'siz RIFF", "RIFF" + hex("00000000") + "WAVEfmt ", u"x"_s, DosyaTuru::bilinmeyen},
        {"TIFF küçük sonlu", hex("49492A00080000"), u"x"_s, DosyaTuru::tif},
        {"TIFF büyük sonlu", hex("4D4D002A000008"), u"x"_s, DosyaTuru::tif},
        {"HEIC", hex("00000018") + "ftypheic" + hex("00000000"), u"x"_s, DosyaTuru::heic},
        {"HEIF mif1", hex("00000018") + "ftypmif1" + hex("00000000"), u"x"_s, DosyaTuru::heic},
        {"MP4 ftyp", hex("00000018") + "ftypisom" + hex("00000000"), u"x"_s, DosyaTuru::bilinmeyen},
        {"RTF", "{\\rtf1 a}", u"x.txt"_s, DosyaTuru::rtf},
        {"OLE Word", ole("WordDocument"), u"x"_s, DosyaTuru::doc},
        {"OLE Workbook", ole("Workbook"), u"x.doc"_s, DosyaTuru::xls},
        {"OLE Book", ole("Book"), u"x"_s, DosyaTuru::xls},
        {"OLE PowerPoint", ole("PowerPoint Document"), u"x"_s, DosyaTuru::ppt},
        {"OLE adsız .xls", ole("Baska"), u"x.xls"_s, DosyaTuru::xls},
        {"OLE adsız .ppt", ole("Baska"), u"x.PPT"_s, DosyaTuru::ppt},
        {"OLE adsız", ole("Baska"), u"x.bin"_s, DosyaTuru::doc},
        {"ZIP content.xml + mimetype", zipOf({u"mimetype"_s, u"content.xml"_s}), u"x.udf"_s,
         DosyaTuru::odt},
        {"ZIP yalnız content.xml", zipOf({u"content.xml"_s}), u"x.zip"_s, DosyaTuru::udf},
        {"ZIP .eyp, UstYazi'siz", zipOf({u"a.txt"_s}), u"x.EYP"_s, DosyaTuru::eyp},
        {"ZIP UstVeri/", zipOf({u"UstVeri/"_s, u"content.xml"_s}), u"x.zip"_s, DosyaTuru::eyp},
        {"ZIP word/", zipOf({u"word/document.xml"_s}), u"x"_s, DosyaTuru::docx},
        {"ZIP xl/", zipOf({u"xl/workbook.xml"_s}), u"x.docx"_s, DosyaTuru::xlsx},
        {"ZIP ppt/", zipOf({u"ppt/presentation.xml"_s}), u"x"_s, DosyaTuru::pptx},
        {"ZIP başka", zipOf({u"a/b.txt"_s}), u"x.docx"_s, DosyaTuru::zip},
        {"boş ZIP", ZipArsivi::yaz({}), u"x.eyp"_s, DosyaTuru::eyp},
        {"bozuk ZIP .docx", "PK\x03\x04 bozuk veri", u"x.docx"_s, DosyaTuru::zip},
        {"signedData DER, her adla", cmsBasi, u"x.bin"_s, DosyaTuru::imz},
        {"DER .p7s", hex("3003020101"), u"x.p7s"_s, DosyaTuru::imz},
        {"DER sertifika .cer", hex("308201220201") + QByteArray(8, '\x01'), u"x.cer"_s,
         DosyaTuru::bilinmeyen},
        {"her içerik .p7m", "düz metin", u"x.p7m"_s, DosyaTuru::imz},
        {"boş .imz", {}, u"x.imz"_s, DosyaTuru::imz},
        {"HTML doctype", "\xEF\xBB\xBF  <!DOCTYPE HTML><p>a", u"x"_s, DosyaTuru::html},
        {"HTML uzantı", "merhaba", u"x.htm"_s, DosyaTuru::html},
        {"XML", "<?xml version=\"1.0\"?><a/>", u"x.txt"_s, DosyaTuru::xml},
        {"XML adı .udf", "<?xml version=\"1.0\"?><a/>", u"x.udf"_s, DosyaTuru::udf},
        {"boş .udf", {}, u"x.udf"_s, DosyaTuru::udf},
        {"boş .xml", {}, u"x.xml"_s, DosyaTuru::xml},
        {"boş .txt", {}, u"x.txt"_s, DosyaTuru::bilinmeyen},
        {"boş .csv", {}, u"x.csv"_s, DosyaTuru::csv},
        {"konusuz posta .txt", postaBasi, u"x.txt"_s, DosyaTuru::txt},
        {"konusuz posta .eml", postaBasi, u"x.eml"_s, DosyaTuru::eml},
        {"konulu posta .txt", "Subject: a\n" + postaBasi, u"x.txt"_s, DosyaTuru::eml},
        {"CRLF konulu posta", "Subject: a\r\nFrom: b\r\n\r\nx", u"x.txt"_s, DosyaTuru::txt},
        {"JSON açık dizi", "[1, 2", u"x.txt"_s, DosyaTuru::txt},
        {"JSON kapalı dizi", " [1, 2]\n", u"x.txt"_s, DosyaTuru::json},
        {"JSON uzantı", "bozuk", u"x.json"_s, DosyaTuru::json},
        {"CSV", "a;b\n1;2\n", u"x.csv"_s, DosyaTuru::csv},
        {"metin", "Düz bir metin.\n", u"OKU"_s, DosyaTuru::txt},
        {"ikili", hex("0001020304"), u"x.txt"_s, DosyaTuru::bilinmeyen},
    };
    // Comparing turKodu strings rather than enum values makes a failure print readable codes; d.ne
    // labels the row.
    for (const TurDurumu &d : durumlar)
        EXPECT_EQ(turKodu(turBul(d.veri, d.ad)), turKodu(d.beklenen)) << d.ne;
}

TEST(TurBul, DenetimBaytiSiniriYuzdeBes)
{
    // 4 control bytes in 100 are text (80 < 100); 5 are not (100 < 100 fails).
    QByteArray dort(100, 'a'), bes(100, 'a');
    // Control bytes go at positions 0, 10, 20, 30 and 40, so bes holds five and dort four, spread
    // out rather than in a row.
    for (int i = 0; i < 5; ++i) {
        bes[i * 10] = '\x01';
        if (i < 4)
            dort[i * 10] = '\x01';
    }
    EXPECT_EQ(turBul(dort, u"x.dat"_s), DosyaTuru::txt);
    EXPECT_EQ(turBul(bes, u"x.dat"_s), DosyaTuru::bilinmeyen);
    // Only the first 4096 bytes count; a zero byte anywhere in them decides.
    EXPECT_EQ(turBul(QByteArray(4096, 'a') + QByteArray(10, '\0'), u"x"_s), DosyaTuru::txt);
    // Here the zero sits at index 4095, the last byte inside the window, so the data counts as
    // binary.
    EXPECT_EQ(turBul(QByteArray(4095, 'a') + QByteArray(1, '\0'), u"x"_s), DosyaTuru::bilinmeyen);
}

TEST(TurBul, CmsKimligiYalnizIlk32Baytta)
{
    // The identifier is 11 bytes long, counting its tag and length bytes.
    const QByteArray oid = hex("06092A864886F70D010702");
    // One tag byte plus 20 filler bytes put the identifier at offsets 21 to 31, so it ends at byte
    // 32: inside the limit.
    EXPECT_EQ(turBul(hex("30") + QByteArray(20, '\x01') + oid, u"x"_s), DosyaTuru::imz);
    // One more filler byte makes it end at byte 33, so it is no longer seen and the kind is
    // bilinmeyen.
    EXPECT_EQ(turBul(hex("30") + QByteArray(21, '\x01') + oid, u"x"_s), DosyaTuru::bilinmeyen);
}

TEST(TurBul, DeneklerinTurleri)
{
    // Real fixture files, each paired with its expected kind.
    const std::pair<const char *, DosyaTuru> durumlar[] = {
        {"turler/dilekce.docx", DosyaTuru::docx}, {"turler/dilekce.odt", DosyaTuru::odt},
        {"turler/dilekce.rtf", DosyaTuru::rtf},   {"turler/dilekce.doc", DosyaTuru::doc},
        {"turler/tablo.xlsx", DosyaTuru::xlsx},   {"turler/tablo.xls", DosyaTuru::xls},
        {"turler/sunum.pptx", DosyaTuru::pptx},   {"turler/paket.eyp", DosyaTuru::eyp},
        {"turler/uc-sayfa.tif", DosyaTuru::tif},  {"turler/cok-parcali.eml", DosyaTuru::eml},
        {"imza/ekli.p7s", DosyaTuru::imz},        {"udf/basit.udf", DosyaTuru::udf},
    };
    for (const auto &[ad, tur] : durumlar) {
        const QString yol = QString::fromUtf8(ad);
        // The content decides; the name is only a hint the content overrides.
        EXPECT_EQ(turBul(test::veri(yol), u"dosya.bin"_s), tur) << ad;
    }
}

TEST(TurBul, YardimcilarVeAdlar)
{
    // uzanti returns the last extension in lower case, and an empty string when the name ends in a
    // dot or has none; unlike in numaraliAd, a leading dot here counts as an extension.
    const std::pair<QString, QString> uzantilar[] = {
        {u"a.tar.gz"_s, u"gz"_s}, {u"Rapor.DOCX"_s, u"docx"_s}, {u"nokta."_s, u""_s},
        {u"noktasiz"_s, u""_s},   {u".gizli"_s, u"gizli"_s},
    };
    for (const auto &[ad, beklenen] : uzantilar)
        EXPECT_EQ(uzanti(ad), beklenen) << ad.toStdString();

    // kabaSinif reports zip, ole or metin for these starts, and otherwise ikili: plus the hex of
    // at most the first four bytes; empty input gives ikili: alone.
    const std::pair<QByteArray, QString> siniflar[] = {
        {hex("0001020304"), u"ikili:00010203"_s}, {hex("0A0B0C"), u"metin"_s},
        {hex("504B0304000000"), u"zip"_s},        {hex("D0CF11E0A1B11AE100"), u"ole"_s},
        {hex("00FF"), u"ikili:00ff"_s},           {{}, u"ikili:"_s},
    };
    for (const auto &[veri, beklenen] : siniflar)
        EXPECT_EQ(kabaSinif(veri), beklenen) << veri.toHex().toStdString();

    // turAdi gives the Turkish display name and turKodu the short code.
    EXPECT_EQ(turAdi(DosyaTuru::udf), u"UDF (UYAP belgesi)"_s);
    EXPECT_EQ(turAdi(DosyaTuru::heic), u"HEIC fotoğraf (iPhone)"_s);
    EXPECT_EQ(turAdi(DosyaTuru::bilinmeyen), u"Bilinmeyen tür"_s);
    EXPECT_EQ(turKodu(DosyaTuru::imz), u"imz"_s);
}
