/*
 * Drives onizle, which turns a file's bytes and name into an Onizleme holding its kind and, as the
 * kind allows, text, a note, PNG images or an entry list; metinCoz and the ic::docx extractor are
 * checked too. Fixtures come from test::veri, and other inputs are built in place with
 * ZipArsivi::yaz or as hand-laid TIFF and OLE bytes. metni and notu turn absent fields into fixed
 * placeholders so each case compares two strings, and denetle runs tables of MetinDurumu rows
 * through onizle. The later tests feed broken, hostile and oversized inputs to check the limits in
 * sinir and that a result always comes back.
 */
#include "altyapi/sinirlar.h"
#include "altyapi/zip_arsivi.h"
#include "cekirdek/dosya_turu.h"
#include "cekirdek/dosya_turu_ic.h"
#include "cekirdek/imza_bilgi.h"
#include "ortak/test_veri.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// An absent metin reads as "(metin yok)", never as an empty string, so empty text and no text stay
// apart.
QString metni(const Onizleme &o)
{
    return o.metin.value_or(u"(metin yok)"_s);
}

// An absent note reads as "(not yok)", which MetinDurumu uses as its default.
QString notu(const Onizleme &o)
{
    return o.notu.value_or(u"(not yok)"_s);
}

// The full notice onizle gives when a preview fails, with the reason inside the parentheses.
QString basarisiz(const QString &neden)
{
    return u"Önizleme oluşturulamadı ("_s + neden + u"). Dosya yine de imzalanabilir."_s;
}

QByteArray paket(const QList<ZipGirdisi> &girdiler)
{
    return ZipArsivi::yaz(girdiler);
}

// A ZIP whose one entry claims to expand to 600 MiB; the reader refuses it
// from the stated size without inflating anything.
QByteArray sisirilmisZip(const QString &ad)
{
    // A genuine 100-byte entry; only its stated size is changed afterwards.
    QByteArray arsiv = ZipArsivi::yaz({{ad, QByteArray(100, 'a')}});
    const quint32 yalan = 600u * 1024 * 1024;
    // Writes the 600 MiB value little-endian, low byte first, over the four bytes starting at k.
    auto yaz32 = [&](qsizetype k) {
        for (int i = 0; i < 4; ++i)
            arsiv[k + i] = char(yalan >> (8 * i));
    };
    // In the ZIP format, offset 22 of the local header and offset 24 of the central directory
    // record hold the uncompressed size; both are overwritten so that the two agree.
    yaz32(arsiv.indexOf("PK\x03\x04") + 22);
    yaz32(arsiv.indexOf("PK\x01\x02") + 24);
    return arsiv;
}

struct MetinDurumu {
    const char *ne;
    QByteArray veri;
    QString ad;
    QString metin;
    // Rows that expect no note can leave this field out.
    QString not_ = u"(not yok)"_s;
};

void denetle(const QList<MetinDurumu> &durumlar)
{
    for (const MetinDurumu &d : durumlar) {
        const Onizleme o = onizle(d.veri, d.ad);
        EXPECT_EQ(metni(o), d.metin) << d.ne;
        EXPECT_EQ(notu(o), d.not_) << d.ne;
    }
}

} // namespace

TEST(MetinCoz, KarakterKumeleri)
{
    // The decoding order: a byte order mark decides first, then valid UTF-8 is taken as is, and
    // only otherwise are bytes read as Windows-1254, with bytes it leaves undefined taken as
    // ISO-8859-1.
    const std::pair<QByteArray, QString> durumlar[] = {
        {"\xEF\xBB\xBF"
         "a\xC5\x9F",
         u"aş"_s},
        {QByteArray::fromHex("FFFE410042"), u"A"_s},      // odd trailing byte dropped
        {QByteArray::fromHex("FEFF0041015F00"), u"Aş"_s}, // big-endian pairs
        {"\xC5\x9F", u"ş"_s},                             // valid UTF-8 never goes to 1254
        {"\xFD", u"ı"_s},
        {"\xD0\xDD\xDE\xF0\xFE\x80\x93\x94\x96\x97", u"ĞİŞğş€“”–—"_s},
        {"\x9F\xE7", u"\u009Fç"_s}, // the rest as ISO-8859-1
    };
    for (const auto &[veri, beklenen] : durumlar)
        EXPECT_EQ(metinCoz(veri), beklenen) << veri.toHex().toStdString();
}

TEST(Onizle, OfisBelgeleri)
{
    const QString dilekce = u"İSTANBUL 3. ASLİYE HUKUK MAHKEMESİ'NE\n"
                            u"Davacı: Ayşe Çelik, vekili Av. Şükrü Öğüt.\n"
                            u"Konu: Alacağın tahsili talebidir. Kalın ve italik sözcükler; "
                            u"ğüşıöç ĞÜŞİÖÇ.\n"_s;
    const QString tabloSatirlari = u"Esas No\n2026/123\nKarar No\n2026/456\nSaygılarımla."_s;
    const QString eskiNot = u"Eski Office biçimi: yalnız metin önizlemesi (biçim gösterilmez). "
                            u"Dosya imzalanırken aynen korunur."_s;
    // The DOCX and ODT fixtures hold the same letter and must yield identical text, with no note.
    const Onizleme word = onizle(test::veri(u"turler/dilekce.docx"_s), u"d.docx"_s);
    EXPECT_EQ(metni(word), dilekce + u"Birinci madde\nİkinci madde\n"_s + tabloSatirlari);
    const Onizleme odt = onizle(test::veri(u"turler/dilekce.odt"_s), u"d.odt"_s);
    EXPECT_EQ(metni(odt), metni(word));
    EXPECT_FALSE(word.notu || odt.notu);

    // Old binary formats add a note, and the check only requires that the letter appear somewhere,
    // because other readable runs such as stream names can appear as well (see
    // EskiOfisIkinciTarama).
    const Onizleme doc = onizle(test::veri(u"turler/dilekce.doc"_s), u"d.doc"_s);
    EXPECT_EQ(notu(doc), eskiNot);
    EXPECT_TRUE(metni(doc).contains(dilekce)) << metni(doc).toStdString();

    const Onizleme xls = onizle(test::veri(u"turler/tablo.xls"_s), u"t.xls"_s);
    EXPECT_EQ(notu(xls), eskiNot);
    EXPECT_TRUE(metni(xls).contains(u"Ayşe Çelik & Ortakları\nŞükrü Öğüt"_s));

    // Several sheets: each sheet is headed by its name between ── marks, cells are tab-separated
    // and rows end in newlines.
    EXPECT_EQ(metni(onizle(test::veri(u"turler/tablo.xlsx"_s), u"t.xlsx"_s)),
              u"── sheet1 ──\nEsas No\tTaraf\tTutar\n2026/123\tAyşe Çelik & Ortakları\t1500.5\n"
              u"2026/456\t42\n── sheet2 ──\nŞükrü Öğüt\tTaraf\n── sheet3 ──\nDuruşma ertelendi"_s);

    const QString sunum = metni(onizle(test::veri(u"turler/sunum.pptx"_s), u"s.pptx"_s));
    // Slides are headed by their number, with a blank line between slides.
    EXPECT_TRUE(sunum.startsWith(u"── Slayt 1 ──\nSlayt başlığı 1\nİçerik 1 & ekler\n\n"
                                 u"── Slayt 2 ──\nSlayt başlığı 2\n"_s))
        << sunum.toStdString();
    // Slide 10 sits right before slide 11, so slides follow number order rather than text order.
    EXPECT_TRUE(sunum.contains(u"── Slayt 10 ──\nSlayt başlığı 10\nİçerik 10 & ekler\n\n"
                               u"── Slayt 11 ──"_s));
}

TEST(Onizle, ElYapimiOfisPaketleri)
{
    // Shared string 1 joins its runs and keeps the space marked preserve, giving iki parça;
    // indexes 9 and -1 point at no string and give empty cells, and index 0 gives bir. An empty
    // <c/> still takes a column, so row 1 reads iki parça, empty, satır & içi, empty, 3.5.
    const QByteArray tekSayfa =
        paket({{u"xl/sharedStrings.xml"_s,
                "<sst><si><t>bir</t></si><si><r><t>iki</t></r><r><t xml:space=\"preserve\"> "
                "parça</t></r></si></sst>"},
               {u"xl/worksheets/sheet1.xml"_s,
                "<sheetData><row r=\"1\"><c t=\"s\"><v>1</v></c><c t=\"s\"><v>9</v></c>"
                "<c t=\"inlineStr\"><is><t>satır &amp; içi</t></is></c><c/><c><v>3.5</v></c>"
                "</row><row r=\"2\"><c t=\"s\"><v>-1</v></c><c t=\"s\"><v>0</v></c></row>"
                "</sheetData>"}});
    // Sheets, unlike slides, are ordered by name as text, so sheet10 comes before sheet2.
    const QByteArray sirali =
        paket({{u"xl/worksheets/sheet2.xml"_s, "<row><c><v>2</v></c></row>"},
               {u"xl/worksheets/sheet10.xml"_s, "<row><c><v>10</v></c></row>"}});
    // <w:tab/> gives a tab and <w:br/> a newline inside a paragraph; the empty <w:p/> adds a blank
    // line, and character references are decoded.
    const QByteArray word =
        paket({{u"word/document.xml"_s,
                "<w:body><w:p w:rsidR=\"1\"><w:r><w:t>A</w:t></w:r><w:r><w:tab/><w:t "
                "xml:space=\"preserve\">B &lt;C&gt;</w:t><w:br/><w:t>D</w:t></w:r></w:p><w:p/>"
                "<w:p><w:pPr/><w:r><w:t>&#x15F;&#305;</w:t></w:r></w:p></w:body>"}});
    const QByteArray odt = paket(
        {{u"mimetype"_s, "application/vnd.oasis.opendocument.text"},
         {u"content.xml"_s,
          "<office:text><text:h text:outline-level=\"1\">Başlık</text:h><text:p/>"
          "<text:p text:style-name=\"P1\">a<text:tab/>b<text:line-break/><text:span>c</text:span>"
          "</text:p></office:text>"}});
    // slide2 and slide10 are sorted by number and then labelled by position, so slide2 becomes
    // Slayt 1.
    const QByteArray sunum =
        paket({{u"ppt/slides/slide10.xml"_s, "<a:p><a:r><a:t>on</a:t></a:r></a:p>"},
               {u"ppt/slides/slide2.xml"_s,
                "<a:p><a:r><a:t>iki</a:t></a:r><a:r><a:t>&amp;</a:t></a:r></a:p><a:p></a:p>"
                "<a:p lvl=\"1\"><a:r><a:t>nitelikli</a:t></a:r></a:p>"}});
    // The last row shows that a DOCX without word/document.xml gives empty text, not a failure
    // note.
    denetle({
        {"tek sayfa, başlıksız", tekSayfa, u"t.xlsx"_s,
         u"iki parça\t\tsatır & içi\t\t3.5\n\tbir"_s},
        {"sayfalar metin sırasında", sirali, u"t.xlsx"_s, u"── sheet10 ──\n10\n── sheet2 ──\n2"_s},
        {"Word parçaları", word, u"w.docx"_s, u"A\tB <C>\nD\n\nşı"_s},
        {"ODT başlık ve paragraflar", odt, u"o.odt"_s, u"Başlık\n\na\tb\nc"_s},
        {"slaytlar sayı sırasında", sunum, u"s.pptx"_s,
         u"── Slayt 1 ──\niki&\n\n── Slayt 2 ──\non"_s},
        {"eksik belge parçası", paket({{u"word/x.xml"_s, "a"}}), u"w.docx"_s, u""_s},
    });
}

TEST(Onizle, RtfWordVeLibreOfficeCiktisi)
{
    denetle({
        {"LibreOffice dilekçesi", test::veri(u"turler/dilekce.rtf"_s), u"d.rtf"_s,
         u"İSTANBUL 3. ASLİYE HUKUK MAHKEMESİ'NE\n"
         u"Davacı: Ayşe Çelik, vekili Av. Şükrü Öğüt.\n"
         u"Konu: Alacağın tahsili talebidir. Kalın ve italik sözcükler; ğüşıöç ĞÜŞİÖÇ.\n"
         u"•\tBirinci madde\n•\tİkinci madde\n"
         u"Esas No\t2026/123\nKarar No\t2026/456\nSaygılarımla."_s},
        {"elle: iç içe \\* grubu, \\'fd, \\u350? ve \\u351\\'fe", test::veri(u"turler/elle.rtf"_s),
         u"e.rtf"_s, u"Karışık: Şahin Şimşek ayraç\nKalın metin\nikinci\tsatır"_s},
        {"negatif kod ve yedek ?", "{\\rtf1 \\u-3827?x\\par\\par\\par\\par y}", u"r.rtf"_s,
         u"\uF10Dx\n\ny"_s},
        {"iç içe hücreler", "{\\rtf1 a\\nestcell b\\nestrow\r\nc\\cellx200}", u"r.rtf"_s,
         u"a\tb\nc"_s},
        {"ters bölü ve satır sonu paragraftır", "{\\rtf1 bir\\\nIki \\\\\n\\\\\\\r\nson}",
         u"r.rtf"_s, u"bir\nIki\nson"_s},
        {"kapanmamış grup sona kadar", "{\\rtf1 a{\\*\\gizli b{c}", u"r.rtf"_s, u"a"_s},
        {"silinen grup yeni grup açar", "{\\rtf1 a{\\{\\*x}*y}b}", u"r.rtf"_s, u"ab"_s},
        {"Unicode dışı kaçış", "{\\rtf1 \\u1114112?}", u"r.rtf"_s, u"(metin yok)"_s,
         basarisiz(u"geçersiz RTF Unicode kaçışı \\u1114112?"_s)},
    });
}

TEST(Onizle, EpostaVeHtml)
{
    // The note shown with every HTML preview.
    const QString htmlNotu =
        u"Web sayfası güvenlik için düz metin olarak gösterilir (betikler çalıştırılmaz)."_s;
    // A multipart mail whose only part is base64 HTML: that part is decoded and converted, with
    // each <p> on its own line.
    const QByteArray yalnizHtml = "Subject: a\nContent-Type: multipart/mixed; boundary=S\n\n--S\n"
                                  "Content-Type: text/html\nContent-Transfer-Encoding: base64\n\n" +
                                  QByteArray("<p>Merhaba</p><p>dünya</p>").toBase64() + "\n--S--\n";
    // A single-part mail with base64 HTML is decoded, but its markup is shown as source, unlike in
    // the multipart case.
    const QByteArray tekBase64Html = "Subject: b\nContent-Type: text/html\n"
                                     "Content-Transfer-Encoding: base64\n\n" +
                                     QByteArray("<b>kalın</b>").toBase64() + "\n";
    // Headers come out under Turkish labels (Kimden, Kime, Tarih, Bilgi, Konu), then a blank line
    // and the body. A broken encoded word stays literal, and an invalid base64 body fails the
    // preview. In HTML the title text is kept, style and script are dropped, list items start with
    // a bullet, &nbsp; becomes a space and &amp;lt; is decoded only once, to &lt;.
    denetle({
        {"tek parça, katlanmış konu, ISO-8859-9 bildirilmiş", test::veri(u"turler/tek-parca.eml"_s),
         u"m.eml"_s,
         u"Kimden: Ayşe Çelik <ayse@example.com>\nKime: buro@example.com\n"
         u"Tarih: Tue, 3 Mar 2026 10:15:00 +0300\nKonu: Duruşma tarihi ve yeri hakkında\n\n"
         u"Sayın meslektaşım,\nDuruşma 12 Mart'ta."_s},
        {"çok parçalı, düz metin seçilir", test::veri(u"turler/cok-parcali.eml"_s), u"m.eml"_s,
         u"Kimden: buro@example.com\nKime: Şükrü Öğüt <sukru@example.com>\n"
         u"Bilgi: kalem@example.com\nKonu: Dilekçe taslağı\n\n"
         u"Düz metin bölümü: ekte dilekçe var."_s},
        {"yalnız HTML parçası çevrilir", yalnizHtml, u"m.eml"_s, u"Konu: a\n\nMerhaba\ndünya"_s},
        {"tek parça base64 HTML kaynak kalır", tekBase64Html, u"m.eml"_s,
         u"Konu: b\n\n<b>kalın</b>"_s},
        {"bozuk kodlu sözcük olduğu gibi", "Subject: =?utf-8?B?!!!?= x\n\ngövde", u"m.eml"_s,
         u"Konu: =?utf-8?B?!!!?= x\n\ngövde"_s},
        {"bozuk base64 gövde", "Subject: c\nContent-Transfer-Encoding: base64\n\n%%%", u"m.eml"_s,
         u"(metin yok)"_s, basarisiz(u"e-posta gövdesi geçerli base64 değil"_s)},
        {"HTML listesi, betik ve stil",
         "<html><head><title>Başlık</title><STYLE>p{color:red}</STYLE></head><body>"
         "<script type=\"x\">alert('gizli')</script><ul><li>Bir</li><li class=a>İki</li></ul>"
         "<p>a&nbsp;b &amp;lt; &#x15E;&#351;</p></body></html>",
         u"s.html"_s, u"Başlık\n• Bir\n• İki\na b &lt; Şş"_s, htmlNotu},
        {"Unicode dışı başvuru", "<p>&#x110000;</p>", u"s.html"_s, u"(metin yok)"_s,
         basarisiz(u"geçersiz karakter başvurusu &#x110000;"_s)},
    });
}

TEST(Onizle, EskiOfisIkinciTarama)
{
    // 8-bit text in an OLE file: no UTF-16 run, so the byte scan finds it;
    // the header repeated in the file appears once.
    QByteArray ole = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(40, '\0');
    for (char c : QByteArray("WordDocument"))
        ole += QByteArray(1, c) + '\0';
    const QByteArray baslik = "Dava dilek\xE7"
                              "esi \xFE"
                              "ahit";
    // baslik appears twice but comes out once, the bytes decode as Windows-1254, and the
    // three-byte run ab1 does not appear in the expected text.
    ole += QByteArray(3, '\x01') + baslik + QByteArray(2, '\0') + "Esas 2026/1 hakk\xFDnda" +
           '\x02' + baslik + QByteArray(1, '\0') + "ab1" + '\0';
    const Onizleme o = onizle(ole, u"eski.doc"_s);
    EXPECT_EQ(o.tur, DosyaTuru::doc);
    EXPECT_EQ(metni(o), u"WordDocument\nDava dilekçesi şahit\nEsas 2026/1 hakkında"_s);
}

TEST(Onizle, GorsellerArsivlerVeJson)
{
    // Each TIFF page becomes one PNG in gorseller, here 4 by 3 pixels.
    const Onizleme tiff = onizle(test::veri(u"turler/uc-sayfa.tif"_s), u"t.tif"_s);
    ASSERT_EQ(tiff.gorseller.size(), 3);
    EXPECT_FALSE(tiff.notu);
    for (const QByteArray &png : tiff.gorseller)
        EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(4, 3));
    // A 60-page file is cut to 50 pages, with a note saying so.
    const Onizleme altmis = onizle(test::veri(u"turler/altmis-sayfa.tif"_s), u"t.tif"_s);
    EXPECT_EQ(altmis.gorseller.size(), 50);
    EXPECT_EQ(notu(altmis), u"İlk 50 sayfa gösteriliyor."_s);
    EXPECT_EQ(notu(onizle(QByteArray("II*\0bozuk tiff", 14), u"t.tif"_s)),
              basarisiz(u"TIFF çözülemedi"_s));

    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + "geri kalanı";
    // A PNG is handed through byte for byte, with no text and no note.
    const Onizleme resim = onizle(png, u"r.png"_s);
    EXPECT_EQ(resim.gorseller, QList<QByteArray>{png});
    EXPECT_FALSE(resim.metin || resim.notu);

    const QByteArray zip =
        paket({{u"belge.txt"_s, "12345"}, {u"klasor/"_s, {}}, {u"klasor/ic.pdf"_s, "%PDF"}});
    // Entries are listed with sizes in bytes; folder entries carry no size.
    EXPECT_EQ(onizle(zip, u"a.zip"_s).liste,
              (QStringList{u"belge.txt  (5 bayt)"_s, u"klasor/"_s, u"klasor/ic.pdf  (4 bayt)"_s}));
    const Onizleme eyp = onizle(test::veri(u"turler/paket.eyp"_s), u"p.eyp"_s);
    // For an e-Yazışma package each entry also shows its role, and a note introduces the list.
    EXPECT_EQ(eyp.liste, (QStringList{
                             u"mimetype  · paket bilgisi · 20 bayt"_s,
                             u"UstYazi/ustyazi.pdf  · üst yazı · 15 bayt"_s,
                             u"Ekler/ek-1.txt  · ek · 8 bayt"_s,
                             u"UstVeri/ustveri.xml  · üst veri · 10 bayt"_s,
                             u"Imzalar/imza.xml  · imza · 7 bayt"_s,
                             u"meta/x.p7s  · imza · 2 bayt"_s,
                         }));
    EXPECT_TRUE(notu(eyp).startsWith(u"e-Yazışma paketinin içindekiler"_s));

    // JSON is re-indented by two spaces and keeps its key order; broken JSON shows the raw text
    // with a note; an empty CSV gives empty text, and XML is shown unchanged.
    denetle({
        {"JSON iki boşlukla, anahtar sırası korunur", "{\"z\":1,\"a\":[true,null,\"ş\"],\"e\":{}}",
         u"v.json"_s,
         u"{\n  \"z\": 1,\n  \"a\": [\n    true,\n    null,\n    \"ş\"\n  ],\n  \"e\": {}\n}"_s},
        {"çözülemeyen JSON", "{\"a\": ", u"v.json"_s, u"{\"a\": "_s,
         u"JSON çözülemedi; ham metin gösteriliyor."_s},
        {"boş CSV", {}, u"v.csv"_s, u""_s},
        {"XML olduğu gibi", "<?xml version=\"1.0\"?><a>&amp;</a>", u"v.xml"_s,
         u"<?xml version=\"1.0\"?><a>&amp;</a>"_s},
    });
}

TEST(Onizle, BilinmeyenVeGosterilmeyenTurler)
{
    // The note for kinds that are not fully recognised, shown together with whatever readable text
    // is found.
    const QString bilinmeyenNotu =
        u"Bu dosya türü henüz tam tanınmıyor; okunabilen metin gösteriliyor. Destek talebi "
        u"kaydedildi. Dosya yine de imzalanabilir (.imz)."_s;
    // PDF, UDF and signature containers get neither text nor note.
    denetle({
        {"boş .txt", {}, u"x.txt"_s, u""_s, bilinmeyenNotu},
        {"ikili içindeki metin", QByteArray(8, '\0') + "Okunabilir sat\xFDr" + QByteArray(3, '\0'),
         u"x.bin"_s, u"Okunabilir satır"_s, bilinmeyenNotu},
        {"PDF", "%PDF-1.4", u"x.pdf"_s, u"(metin yok)"_s},
        {"UDF", test::veri(u"udf/basit.udf"_s), u"x.udf"_s, u"(metin yok)"_s},
        {"imza kabı", test::veri(u"imza/ekli.p7s"_s), u"x.imz"_s, u"(metin yok)"_s},
    });
}

TEST(Onizle, BozukPaketlerBildirimOlur)
{
    // Cutting off the last 30 bytes breaks the archive's tail; only the start and end of the
    // notice are fixed, so just those are checked.
    const QByteArray tam = paket({{u"word/document.xml"_s, QByteArray(5000, 'a')}});
    const QString bozuk = notu(onizle(tam.left(tam.size() - 30), u"x.zip"_s));
    EXPECT_TRUE(bozuk.startsWith(u"Önizleme oluşturulamadı (Zip arşivi bozuk ya da yarım: "_s))
        << bozuk.toStdString();
    EXPECT_TRUE(bozuk.endsWith(u"). Dosya yine de imzalanabilir."_s));

    // The claimed 600 MiB is over the 64 MB limit, and the notice names the entry and the limit.
    EXPECT_EQ(notu(onizle(sisirilmisZip(u"word/document.xml"_s), u"x.docx"_s)),
              basarisiz(u"Zip arşivi bozuk ya da yarım: word/document.xml açıldığında 64 MB "
                        u"sınırını aşıyor"_s));
}

TEST(Onizle, KapanmayanEtiketlerTakilmaz)
{
    // Openers without their closing tags; each pass must stay linear.
    const int n = 200000;
    const QByteArray acik = QByteArray("<w:p>").repeated(n) + "<w:t>";
    // With no closing tags at all, the DOCX gives empty text.
    EXPECT_EQ(metni(onizle(paket({{u"word/document.xml"_s, acik}}), u"x.docx"_s)), u""_s);
    const QByteArray basliklar = QByteArray("<text:h>x").repeated(n) + "<text:p>son</text:p>";
    const Onizleme odt =
        onizle(paket({{u"mimetype"_s, "m"}, {u"content.xml"_s, basliklar}}), u"x.odt"_s);
    // The unclosed headings give nothing; only the closed paragraph son survives.
    EXPECT_EQ(metni(odt), u"son"_s);
    const QByteArray satirlar = "<row>" + QByteArray("<c><v>1").repeated(n) + "</row>";
    EXPECT_EQ(metni(onizle(paket({{u"xl/worksheets/sheet1.xml"_s, satirlar}}), u"x.xlsx"_s)),
              u""_s);
    const QByteArray betikler =
        QByteArray("<style>a").repeated(n) + "<script>b</script><" + QByteArray("<a").repeated(n);
    // An unclosed <style> drops nothing, so its a's stay; the closed script goes, and the bare <
    // characters are kept as text.
    EXPECT_EQ(metni(onizle(betikler, u"x.html"_s)),
              QString(u"a"_s).repeated(n) + u"<"_s + QString(u"<a"_s).repeated(n));
}

TEST(Onizle, BozulmusDeneklerCokmez)
{
    // Every fixture with random bytes changed, and cut short: the preview
    // comes back (text or notice) for each, and detection keeps a kind.
    const QStringList denekler = {
        u"turler/dilekce.docx"_s,    u"turler/dilekce.odt"_s, u"turler/dilekce.rtf"_s,
        u"turler/dilekce.doc"_s,     u"turler/tablo.xlsx"_s,  u"turler/sunum.pptx"_s,
        u"turler/cok-parcali.eml"_s, u"turler/paket.eyp"_s,   u"turler/uc-sayfa.tif"_s,
        u"turler/elle.rtf"_s,        u"imza/parcali.p7s"_s,
    };
    // The fixed seed 42 makes every run damage the same bytes.
    QRandomGenerator rastgele(42);
    for (const QString &ad : denekler) {
        const QByteArray asil = test::veri(ad);
        for (int deneme = 0; deneme < 40; ++deneme) {
            QByteArray bozuk = asil;
            // Between 1 and 8 bytes are changed, rising with deneme % 8.
            for (int k = 0; k < 1 + deneme % 8; ++k)
                bozuk[rastgele.bounded(int(bozuk.size()))] = char(rastgele.bounded(256));
            // Every fifth try is also cut at a random length.
            if (deneme % 5 == 0)
                bozuk.truncate(rastgele.bounded(int(bozuk.size())));
            const Onizleme o = onizle(bozuk, ad.section(u'/', -1));
            // A result counts when it shows something, or when its kind is imz, pdf or udf, which
            // get no text, note, images or list.
            EXPECT_TRUE(o.metin || o.notu || !o.gorseller.isEmpty() || !o.liste.isEmpty() ||
                        o.tur == DosyaTuru::imz || o.tur == DosyaTuru::pdf ||
                        o.tur == DosyaTuru::udf)
                << ad.toStdString() << " #" << deneme;
            // imzCoz is called only to see that it returns on damaged input; its result is not
            // checked.
            imzCoz(bozuk);
        }
    }
}

namespace {

// A TIFF of `sayfa` pages of kenar × kenar grey pixels; every page points at
// the same deflated strip, so the file stays small however large the pages.
QByteArray buyukTiff(int sayfa, quint32 kenar)
{
    // qCompress prefixes four bytes of length, which mid(4) drops to leave the zlib stream; kenar
    // × kenar bytes of 0xff compress to very little.
    QByteArray serit = qCompress(QByteArray(qsizetype(kenar) * kenar, '\xff'), 9).mid(4);
    QByteArray tiff("II*\0", 4);
    auto ekle32 = [](QByteArray &b, quint32 d) {
        for (int i = 0; i < 4; ++i)
            b += char(d >> (8 * i));
    };
    auto ekle16 = [](QByteArray &b, quint16 d) { b += char(d & 0xFF), b += char(d >> 8); };
    // The header's offset points just past the strip, padded to an even offset, where the first
    // page directory starts.
    ekle32(tiff, 8 + quint32(serit.size()) + (serit.size() & 1));
    tiff += serit;
    if (serit.size() & 1)
        tiff += '\0';
    const quint32 seritYeri = 8;
    const struct {
        quint16 etiket, tur;
        quint32 deger;
    } alanlar[] = {{256, 4, kenar}, {257, 4, kenar}, {258, 3, 8},
                   {259, 3, 8},     {262, 3, 1},     {273, 4, seritYeri},
                   {277, 3, 1},     {278, 4, kenar}, {279, 4, quint32(serit.size())}};
    // Every page gets its own directory with the same entries, so all pages share the one strip at
    // offset 8.
    for (int s = 0; s < sayfa; ++s) {
        ekle16(tiff, quint16(std::size(alanlar)));
        for (const auto &a : alanlar) {
            ekle16(tiff, a.etiket);
            ekle16(tiff, a.tur);
            ekle32(tiff, 1);
            // Type-3 values take two bytes and are padded with two zeros to fill the four-byte
            // value field; other types use all four bytes.
            if (a.tur == 3) {
                ekle16(tiff, quint16(a.deger));
                ekle16(tiff, 0);
            } else {
                ekle32(tiff, a.deger);
            }
        }
        // The next-directory offset points just past these four bytes, where the next page begins;
        // 0 ends the chain after the last page.
        ekle32(tiff, s + 1 < sayfa ? quint32(tiff.size()) + 4 : 0);
    }
    return tiff;
}

} // namespace

TEST(Onizle, KotuNiyetliKucukDosyalarSinirliKalir)
{
    // One paragraph of ten million characters: the paragraphs after it stay.
    const QByteArray uzun = "<w:p><w:t>" + QByteArray(10'000'000, 'u') + "</w:t></w:p>";
    // ic::docx is called directly, so the length is the extractor's own: 10,000,000 u's, a newline
    // and the seven letters of sonraki make 10,000,008.
    const QString docx =
        ic::docx(paket({{u"word/document.xml"_s,
                         uzun + "<w:p><w:r><w:t xml:space=\"p\">sonraki</w:t></w:r></w:p>"}}));
    EXPECT_EQ(docx.size(), 10'000'000 + 8);
    EXPECT_TRUE(docx.endsWith(u"\nsonraki"_s));

    // A script of 11 MB goes, whatever its length.
    const QByteArray html =
        "<p>önce</p><script>" + QByteArray(11'000'000, 's') + "</script><p>sonra</p>";
    EXPECT_EQ(metni(onizle(html, u"x.html"_s)), u"önce\nsonra"_s);

    // 300,000 empty objects are JSON, re-indented in linear time.
    const QByteArray json = "[" + QByteArray("{},").repeated(299'999) + "{}]";
    // 299,999 copies of "{}," plus a final {} make 300,000 objects.
    const Onizleme j = onizle(json, u"x.json"_s);
    EXPECT_EQ(j.tur, DosyaTuru::json);
    EXPECT_TRUE(metni(j).startsWith(u"[\n  {},\n  {},"_s));
    EXPECT_EQ(notu(j), u"(not yok)"_s);

    // Openers of shared strings that never close, and one closing at the end.
    const QByteArray paylasilan = "<si>" + QByteArray("<t ").repeated(400'000) + "</t></si>";
    // The cell with shared string 0 comes out empty, so the row reads a tab and then 7.
    const QByteArray sayfa = "<row><c t=\"s\"><v>0</v></c><c><v>7</v></c></row>";
    EXPECT_EQ(metni(onizle(paket({{u"xl/sharedStrings.xml"_s, paylasilan},
                                  {u"xl/worksheets/sheet1.xml"_s, sayfa}}),
                           u"x.xlsx"_s)),
              u"\t7"_s);

    // 55 pages of 5600 × 5600 in a few kilobytes: decoded only within the budget.
    const QByteArray tiff = buyukTiff(55, 5600);
    // 55 pages of 5600 × 5600 fit in under 200,000 bytes because every page shares the one strip.
    ASSERT_LT(tiff.size(), 200'000);
    const Onizleme t = onizle(tiff, u"x.tif"_s);
    EXPECT_EQ(t.tur, DosyaTuru::tif);
    // Pages are decoded until the pixel budget sinir::tiffPikselleri runs out; integer division
    // gives how many 5600 × 5600 pages fit into it.
    const qsizetype beklenen = sinir::tiffPikselleri / (5600LL * 5600);
    EXPECT_EQ(t.gorseller.size(), beklenen);
    EXPECT_EQ(notu(t), u"Sayfalar çok büyük: yalnız ilk %1 sayfa gösteriliyor."_s.arg(beklenen));
    QImage ilk;
    ASSERT_TRUE(ilk.loadFromData(t.gorseller.value(0), "PNG"));
    // The first page comes back as a 3600 × 3600 PNG, smaller than its 5600 source.
    EXPECT_EQ(ilk.size(), QSize(3600, 3600));
}

TEST(Onizle, UzunMetinKesilirVeSoylenir)
{
    // 25 characters per line, 29 bytes in UTF-8.
    const QByteArray satir = "Satır İçeriği 0123456789\n";
    // onizlemeMetni / 20 copies of 25 characters come to 1.25 times the cap, so the text is cut at
    // exactly onizlemeMetni.
    const QByteArray metin = satir.repeated(sinir::onizlemeMetni / 20);
    const Onizleme o = onizle(metin, u"uzun.txt"_s);
    EXPECT_EQ(metni(o).size(), sinir::onizlemeMetni);
    EXPECT_TRUE(metni(o).startsWith(u"Satır İçeriği 0123456789\nSatır"_s));
    EXPECT_EQ(notu(o), u"Metin uzun: yalnız ilk 2 milyon karakteri gösteriliyor; gerisi "
                       u"gösterilmiyor ve UDF'ye çevrilmez."_s);
    // Windows-1254 is decided on the whole file, even when the bad byte is late.
    const Onizleme cp = onizle(metin + "\xFD", u"uzun.txt"_s);
    // One 0xFD byte at the end makes the whole file invalid UTF-8, so all of it is read as
    // Windows-1254 and the two UTF-8 bytes of ı show as Ä±.
    EXPECT_TRUE(metni(cp).startsWith(u"SatÄ±r"_s)) << metni(cp).left(10).toStdString();

    const QList<std::pair<QString, QString>> buyukler = {
        {u"x.rtf"_s, u"RTF dosyası önizleme için çok büyük (sınır 32 MB)"_s},
        {u"x.html"_s, u"Web sayfası önizleme için çok büyük (sınır 32 MB)"_s},
        {u"x.eml"_s, u"E-posta önizleme için çok büyük (sınır 32 MB)"_s},
    };
    // One byte past sinir::cikarilanMetin; the RTF input gets a {\rtf start so it is detected as
    // RTF, while HTML and mail rely on their names.
    const QByteArray buyuk(sinir::cikarilanMetin + 1, 'a');
    for (const auto &[ad, neden] : buyukler) {
        QByteArray veri = buyuk;
        if (ad.endsWith(u".rtf"))
            veri.replace(0, 5, "{\\rtf");
        EXPECT_EQ(notu(onizle(veri, ad)), basarisiz(neden)) << ad.toStdString();
    }
    // Spaces past sinir::json make the JSON too big to parse; the raw text is shown and, being
    // long as well, also gets the long-text note appended.
    const Onizleme j = onizle("[" + QByteArray(sinir::json, ' ') + "]", u"x.json"_s);
    EXPECT_TRUE(notu(j).startsWith(
        u"JSON önizleme için çok büyük (sınır 16 MB); ham metin gösteriliyor. Metin uzun:"_s));
}
