/*
 * Tests UdfBelge::ac, which opens a UDF from raw bytes. Rejected files throw UdfHatasi, and every
 * expected user message is compared exactly: first for file-level checks (size, type sniffing, zip
 * problems), then for XML-level ones. Accepted files are checked for how the content text is
 * decoded, how the elements section splits into tokens, and how attributes are read. They are also
 * checked for whether the pieces joined back together reproduce content.xml byte for byte.
 * belgeXml wraps chosen text and element body in a minimal content.xml. hataMesaji turns a
 * rejection into its message so good and bad inputs can sit in the same tables.
 */
#include "cekirdek/udf_belge.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// A bare content.xml around the given text section and elements body.
QByteArray belgeXml(const QString &icerik, const QString &govde = u"<paragraph/>"_s)
{
    // The layout is XML declaration, template, content, properties, elements and styles. Only the
    // text and the elements body vary. The default body is one empty paragraph, so a test can
    // change the text alone.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
            u"<content>"_s +
            icerik +
            u"</content><properties><pageFormat leftMargin=\"70.875\" /></properties>"
            u"<elements resolver=\"hvl-default\">"_s +
            govde + u"</elements><styles/></template>"_s)
        .toUtf8();
}

// Returns "(hata yok)" when ac accepts the bytes. Exceptions other than UdfHatasi pass through and
// fail the test.
QString hataMesaji(const QByteArray &dosya)
{
    try {
        UdfBelge::ac(dosya);
    } catch (const UdfHatasi &h) {
        return h.mesaj();
    }
    return u"(hata yok)"_s;
}

// Joins xmlBasi, the raw text, xmlOrtasi, the raw form of every token and xmlSonu. Equality with
// the stored content.xml shows that nothing between the pieces is lost or rewritten on reading.
QString parcalarBirlikte(const UdfBelge &b)
{
    QString govde;
    for (const JetonRef &j : b.jetonlar())
        govde += j->ham;
    return b.xmlBasi() + b.hamIcerik() + b.xmlOrtasi() + govde + b.xmlSonu();
}

struct RedDurumu {
    const char *ad;
    QByteArray dosya;
    QString mesaj;
};

} // namespace

TEST(UdfOkuma, DosyaDuzeyindeRedler)
{
    const QString zipBozuk = u"Zip arşivi bozuk ya da yarım: "_s;
    // One byte over enBuyukBoyut is refused, while the next test accepts exactly enBuyukBoyut. A
    // bare "PK\x03\x04" is treated as neither zip nor XML.
    const QList<RedDurumu> durumlar = {
        {"boş dosya", {}, u"Dosya boş."_s},
        {"25 MB'tan bir bayt fazla", QByteArray(UdfBelge::enBuyukBoyut + 1, 'P'),
         u"Dosya çok büyük (sınır 25 MB)."_s},
        {"Word belgesi", test::veri(u"udf/word.docx"_s), u"Bu bir Word dosyası; UDF değil."_s},
        {"ODT belgesi", test::veri(u"udf/odt.odt"_s),
         u"UDF içeriği tanınmadı: kök öğe 'template' değil."_s},
        {"yalnız klasörler", test::veri(u"udf/yalniz-klasor.zip"_s),
         u"Zip arşivi boş ya da okunamadı."_s},
        {"content.xml'siz zip", test::veri(u"udf/icinde-xml-yok.zip"_s),
         u"Bu zip bir UDF değil (içinde content.xml yok)."_s},
        {"PDF", "%PDF-1.7\n1 0 obj", u"Bu bir PDF dosyası; UDF değil."_s},
        {"BOM ve boş satırlı PDF", test::veri(u"udf/pdf-bom.udf"_s),
         u"Bu bir PDF dosyası; UDF değil."_s},
        {"düz metin", "Sayın Mahkeme", u"Bu dosya UDF değil (zip de XML de değil)."_s},
        {"dört baytlık PK", "PK\x03\x04", u"Bu dosya UDF değil (zip de XML de değil)."_s},
    };
    for (const RedDurumu &d : durumlar)
        EXPECT_EQ(hataMesaji(d.dosya), d.mesaj) << d.ad;

    // A truncated archive's message depends on the zip reader's detail. Only the fixed prefix and
    // a non-empty remainder after it are checked.
    const QString yarim = hataMesaji(test::veri(u"udf/yarim.udf"_s));
    EXPECT_TRUE(yarim.startsWith(zipBozuk) && yarim.size() > zipBozuk.size())
        << yarim.toStdString();
}

TEST(UdfOkuma, TamSinirdakiDosyaKabulEdilir)
{
    // The body opens an XML comment and the padding closes it. The spaces sit inside the comment,
    // so they change the file size but not the parsed text "a\n".
    QByteArray dosya = belgeXml(u"a\n"_s, u"<paragraph><content startOffset=\"0\" length=\"2\"/>"
                                          u"</paragraph><!--"_s);
    const QByteArray son = "-->";
    // The padding is enBuyukBoyut − current size − 3, where 3 is the length of "-->", which brings
    // the file to exactly the limit.
    dosya.insert(dosya.indexOf("</elements>"),
                 QByteArray(UdfBelge::enBuyukBoyut - dosya.size() - son.size(), ' ') + son);
    ASSERT_EQ(dosya.size(), UdfBelge::enBuyukBoyut);
    EXPECT_EQ(UdfBelge::ac(dosya).duzMetin(), u"a\n"_s);
}

TEST(UdfOkuma, AcildigindaDevlesenZipReddedilir)
{
    // A small file that inflates past the 64 MiB that a UDF may hold.
    const QByteArray bomba = ZipArsivi::yaz(
        {{u"content.xml"_s, belgeXml(u"a"_s)}, {u"dolgu"_s, QByteArray(65 << 20, '\0')}});
    ASSERT_LT(bomba.size(), 1 << 20);
    const QString mesaj = hataMesaji(bomba);
    EXPECT_TRUE(mesaj.startsWith(u"Zip arşivi bozuk ya da yarım: "_s)) << mesaj.toStdString();
    EXPECT_TRUE(mesaj.contains(u"64 MB"_s)) << mesaj.toStdString();
}

TEST(UdfOkuma, XmlDuzeyindeRedler)
{
    // Each case breaks one part of the structure. A content tag with attributes is not taken as
    // the text section.
    const QList<RedDurumu> durumlar = {
        {"kök template değil", "<?xml version=\"1.0\"?><belge><content></content></belge>",
         u"UDF içeriği tanınmadı: kök öğe 'template' değil."_s},
        {"content yalnız öznitelikli",
         "<template><content a=\"1\">x</content><elements><paragraph/></elements></template>",
         u"UDF içeriğinde metin bölümü (content) yok."_s},
        {"content kapanmamış", "<template><content>metin<elements></elements></template>",
         u"XML bozuk: metin bölümü kapanmamış."_s},
        {"CDATA kapanmamış", belgeXml(u"<![CDATA[yarım"_s), u"XML bozuk: CDATA kapanmamış."_s},
        {"elements yok", "<template><content>a</content><properties/></template>",
         u"UDF içeriğinde 'elements' bölümü yok."_s},
        {"elements etiketi kapanmamış", "<template><content>a</content><elements resolver=\"hvl",
         u"XML bozuk: elements etiketi kapanmamış."_s},
        {"boş elements", "<template><content>a</content><elements resolver=\"x\" />  </template>",
         u"Belgede hiç paragraf yok (boş elements)."_s},
        {"elements kapanmamış", "<template><content>a</content><elements><paragraph/></template>",
         u"XML bozuk: elements kapanmamış."_s},
        {"yorum kapanmamış", belgeXml(u"a"_s, u"<paragraph/><!-- yarım"_s),
         u"XML bozuk: yorum kapanmamış."_s},
        {"tırnak kapanmamış", belgeXml(u"a"_s, u"<paragraph Alignment=\"1>x</paragraph>"_s),
         u"XML bozuk: kapanmamış etiket."_s},
    };
    for (const RedDurumu &d : durumlar)
        EXPECT_EQ(hataMesaji(d.dosya), d.mesaj) << d.ad;
}

// Predefined and numeric references are decoded, while &nbsp; is left as written. References
// beyond U+10FFFF, or too long to fit a number, stay literal. A CDATA section holding "]]" and a
// second holding ">" join to "]]>". Inside CDATA nothing is decoded, and CRLF is kept. hamIcerik
// always returns the text exactly as written.
TEST(UdfOkuma, MetinBolumuCozulur)
{
    const struct {
        const char *ad;
        QString ham;
        QString duz;
    } durumlar[] = {
        {"CDATA bitişini taşıyan metin iki bölüme bölünmüş", u"<![CDATA[a]]]]><![CDATA[>b\n]]>"_s,
         u"a]]>b\n"_s},
        {"başvurular", u"&lt;&gt;&amp;&#x41;&#66;&nbsp;&quot;&apos;"_s, u"<>&AB&nbsp;\"'"_s},
        {"BMP dışı karakter iki birim", u"&#x1F600;"_s, u"\U0001F600"_s},
        {"kod noktası olmayan başvuru kalır", u"x&#x110000;&#99999999999999999999;y"_s,
         u"x&#x110000;&#99999999999999999999;y"_s},
        {"CDATA dışı ve içi", u"x<![CDATA[&lt;]]>&lt; "_s, u"x&lt;< "_s},
        {"satır sonları olduğu gibi", u"<![CDATA[a\r\nb]]>"_s, u"a\r\nb"_s},
    };
    for (const auto &d : durumlar) {
        const UdfBelge b = UdfBelge::ac(belgeXml(d.ham));
        EXPECT_EQ(b.duzMetin(), d.duz) << d.ad;
        EXPECT_EQ(b.hamIcerik(), d.ham) << d.ad;
    }
    // Spaces before the '>' of the content start tag are still accepted.
    const UdfBelge bosluklu = UdfBelge::ac(
        "<template><content  >&amp;</content><elements><paragraph/></elements></template>");
    EXPECT_EQ(bosluklu.duzMetin(), u"&"_s);
}

TEST(UdfOkuma, ElementsJetonlaraBolunur)
{
    // The leading newline becomes a metin token, as do the comment and the processing instruction.
    // A '>' inside a quoted attribute does not end the tag, and "</ paragraph >" still closes.
    const QString govde = u"\n<paragraph Alignment=\"1\" a='x>y'><content startOffset=\"0\" "
                          u"length=\"1\" /><!-- <b>yorum</b> --><?isle x?></paragraph>"
                          u"<paragraph><field startOffset=\"1\" length=\"0\"/></ paragraph >"_s;
    const UdfBelge b = UdfBelge::ac(belgeXml(u"ab"_s, govde));
    const struct {
        JTur tur;
        QString ad;
        bool obek;
    } beklenen[] = {
        {JTur::metin, {}, false},
        {JTur::ac, u"paragraph"_s, false},
        {JTur::tek, u"content"_s, true},
        {JTur::metin, {}, false},
        {JTur::metin, {}, false},
        {JTur::kapa, u"paragraph"_s, false},
        {JTur::ac, u"paragraph"_s, false},
        {JTur::tek, u"field"_s, true},
        {JTur::kapa, u"paragraph"_s, false},
    };
    // Only content and field tokens count as runs (obek). Every other token has konum −1, and
    // their raw forms joined together equal the body.
    ASSERT_EQ(b.jetonlar().size(), std::size(beklenen));
    QString birlesik;
    for (qsizetype i = 0; i < b.jetonlar().size(); ++i) {
        const Jeton &j = *b.jetonlar()[i];
        EXPECT_EQ(j.tur, beklenen[i].tur) << i;
        EXPECT_EQ(j.ad(), beklenen[i].ad) << i;
        EXPECT_EQ(j.obekMi(), beklenen[i].obek) << i;
        if (!j.obekMi()) {
            EXPECT_EQ(j.konum, -1) << i;
        }
        birlesik += j.ham;
    }
    EXPECT_EQ(birlesik, govde);
    EXPECT_EQ(b.jetonlar()[3]->ham, u"<!-- <b>yorum</b> -->"_s);
    EXPECT_EQ(ozellik(b.jetonlar()[1]->oz(), u"a"), u"x>y"_s);
}

TEST(UdfOkuma, Oznitelikler)
{
    const struct {
        QString etiket;
        Ozellikler beklenen;
    } durumlar[] = {
        {u"<content a='1' b=\"2\"/>"_s, {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}},
        {u"<content a=1 b = \"\" />"_s, {{u"b"_s, u""_s}}},
        {u"<content a=\"1\" b=\"2\" a=\"3\">"_s, {{u"a"_s, u"3"_s}, {u"b"_s, u"2"_s}}},
        {u"<content family=\"A &amp; B\" x:y.z-w=\"&#x41;\">"_s,
         {{u"family"_s, u"A & B"_s}, {u"x:y.z-w"_s, u"A"_s}}},
        {u"<content/>"_s, {}},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(UdfBelge::ozellikler(d.etiket), d.beklenen) << d.etiket.toStdString();
}

TEST(UdfOkuma, GercekBelgelerParcalariylaAynenKurulur)
{
    for (const QString &ad : {u"udf/arabuluculuk-basvurusu.udf"_s,
                              u"udf/arabuluculuk-formu-tablolu.udf"_s, u"udf/basit.udf"_s}) {
        const QByteArray dosya = test::veri(ad);
        const UdfBelge b = UdfBelge::ac(dosya);
        EXPECT_EQ(b.hamDosya(), dosya) << ad.toStdString();
        // The loop keeps the last entry named content.xml. hamDosya returns the input bytes
        // unchanged.
        const QByteArray *xml = nullptr;
        for (const ZipGirdisi &g : b.girdiler())
            xml = g.ad == u"content.xml" ? &g.veri : xml;
        ASSERT_TRUE(xml) << ad.toStdString();
        EXPECT_EQ(parcalarBirlikte(b), QString::fromUtf8(*xml)) << ad.toStdString();
        EXPECT_FALSE(b.jetonlar().isEmpty());
    }
}

TEST(UdfOkuma, GercekBelgelerinGirdileriVeImzasi)
{
    const UdfBelge imzali = UdfBelge::ac(test::veri(u"udf/arabuluculuk-basvurusu.udf"_s));
    EXPECT_TRUE(imzali.imzali());
    // imzaDosyasi returns the stored signature entry's bytes as they are. The tabled form's two
    // entries keep their archive order.
    EXPECT_EQ(imzali.imzaDosyasi(), QByteArray(32, '\0'));
    EXPECT_TRUE(imzali.duzMetin().contains(u"ARABULUCULUK BAŞVURU FORMU"_s));

    const UdfBelge tablolu = UdfBelge::ac(test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s));
    EXPECT_FALSE(tablolu.imzali());
    ASSERT_EQ(tablolu.girdiler().size(), 2);
    EXPECT_EQ(tablolu.girdiler()[0].ad, u"documentproperties.xml"_s);
    EXPECT_EQ(tablolu.girdiler()[1].ad, u"content.xml"_s);
}

TEST(UdfOkuma, KlasordekiImzaDosyasiImzaSayilmaz)
{
    // A sign.sgn inside a folder is not taken as the document's signature.
    const UdfBelge b = UdfBelge::ac(ZipArsivi::yaz(
        {{u"content.xml"_s, belgeXml(u"a"_s)}, {u"ek/sign.sgn"_s, QByteArray(8, '\1')}}));
    EXPECT_FALSE(b.imzali());
    EXPECT_FALSE(b.imzaDosyasi().has_value());
}

TEST(UdfOkuma, CiplakContentXmlTekGirdiOlur)
{
    // A file that is content.xml alone becomes one entry named content.xml whose bytes are the
    // whole input.
    const QByteArray dosya = test::veri(u"udf/bom-content.xml"_s);
    const UdfBelge b = UdfBelge::ac(dosya);
    ASSERT_EQ(b.girdiler().size(), 1);
    EXPECT_EQ(b.girdiler()[0].ad, u"content.xml"_s);
    EXPECT_EQ(b.girdiler()[0].veri, dosya);
    EXPECT_EQ(b.duzMetin(), u"Merhaba dünya\nİkinci satır\n"_s);
}

TEST(UdfOkuma, BozukUtf8DegistirmeKarakteriOlur)
{
    QByteArray dosya = belgeXml(u"a_b"_s);
    // Each invalid UTF-8 byte becomes its own U+FFFD, so two bad bytes give two replacement
    // characters.
    dosya.replace("a_b", "a\xff\xfe"
                         "b");
    EXPECT_EQ(UdfBelge::ac(dosya).duzMetin(), u"a\uFFFD\uFFFDb"_s);
}

TEST(UdfOkuma, EtiketlerKuralaUygunOlmali)
{
    // The writer rewrites attributes where the reader sees them; a tag in which
    // the two could see different ones is refused as not well-formed.
    const QString bitisik = u"XML bozuk: <content> etiketinde öznitelikler boşlukla ayrılmamış."_s;
    const QString okunamiyor = u"XML bozuk: <content> etiketinde öznitelikler okunamıyor."_s;
    const struct {
        const char *ad;
        QString etiket;
        QString mesaj;
    } durumlar[] = {
        {"tırnaktan hemen sonra", u"<content length=\"2\"startOffset=\"0\"/>"_s, bitisik},
        {"tek tırnaktan hemen sonra", u"<content length='2'startOffset='0'/>"_s, bitisik},
        {"eğik çizgiden sonra", u"<content length=\"2\"/startOffset=\"0\"/>"_s, okunamiyor},
        {"addan hemen sonra", u"<content/startOffset=\"0\" length=\"2\"/>"_s, okunamiyor},
        {"rakamdan sonra", u"<content length=\"2\" 9startOffset=\"0\"/>"_s, okunamiyor},
        {"dikey çizgiden sonra", u"<content length=\"2\" |startOffset=\"0\"/>"_s, okunamiyor},
        {"tırnaksız değer", u"<content a=1 startOffset=\"0\" length=\"2\"/>"_s, okunamiyor},
        {"değersiz ad", u"<content bold startOffset=\"0\" length=\"2\"/>"_s, okunamiyor},
        {"değerden sonra eşittir", u"<content bold=\"true\"=\"1\" startOffset=\"0\"/>"_s,
         okunamiyor},
        {"adsız etiket", u"<>"_s, u"XML bozuk: etiketin adı geçersiz: <>."_s},
        {"rakamla başlayan ad", u"<1abc startOffset=\"0\"/>"_s,
         u"XML bozuk: etiketin adı geçersiz: <1abc startOffset=\"0\"/>."_s},
        {"öznitelikli kapanış", u"<paragraph></paragraph a=\"1\">"_s,
         u"XML bozuk: kapanış etiketi bozuk: </paragraph a=\"1\">."_s},
        {"uzun etiket kısaltılır", u"<9"_s + QString(60, u'x') + u">"_s,
         u"XML bozuk: etiketin adı geçersiz: <9"_s + QString(38, u'x') + u"…."_s},
        {"boşluklu ve tek tırnaklı doğru etiket",
         u"<paragraph>< content  startOffset = '0'\tlength=\"2\" /></ paragraph >"_s,
         u"(hata yok)"_s},
    };
    for (const auto &d : durumlar) {
        // Content tags are wrapped in a paragraph so that they sit where runs are expected. Other
        // cases are used as the whole body.
        const QString govde = d.etiket.startsWith(u"<content")
                                  ? u"<paragraph>"_s + d.etiket + u"</paragraph>"_s
                                  : d.etiket;
        EXPECT_EQ(hataMesaji(belgeXml(u"a\n"_s, govde)), d.mesaj) << d.ad;
    }
}

TEST(UdfOkuma, MetinBolumununSonuCdataDisindaAranir)
{
    // The plain text may hold "</content>": inside CDATA it ends nothing.
    const UdfBelge b = UdfBelge::ac(belgeXml(u"<![CDATA[a</content>b]]><![CDATA[\n]]>"_s));
    EXPECT_EQ(b.duzMetin(), u"a</content>b\n"_s);
    EXPECT_EQ(hataMesaji(belgeXml(u"<![CDATA[a</content>"_s)), u"XML bozuk: CDATA kapanmamış."_s);
}

TEST(UdfOkuma, VekilKodNoktasiBasvurusuMetindeKalir)
{
    // A lone surrogate is no character and could not be written back.
    const UdfBelge b = UdfBelge::ac(belgeXml(u"a&#xD800;&#56320;b"_s));
    EXPECT_EQ(b.duzMetin(), u"a&#xD800;&#56320;b"_s);
}

TEST(UdfOkuma, FazlaEtiketHemenReddedilir)
{
    const QString cok = u"Belgede çok fazla öğe var (sınır 500.000 etiket)."_s;
    QString govde;
    // 500,001 "<a/>" tags are refused and one fewer is accepted. The reserve avoids growing the
    // string about 500,000 times.
    govde.reserve(5 * 500'001);
    for (int i = 0; i < 500'001; ++i)
        govde += u"<a/>"_s;
    EXPECT_EQ(hataMesaji(belgeXml(u"a"_s, govde)), cok);
    govde.chop(4);
    EXPECT_EQ(hataMesaji(belgeXml(u"a"_s, govde)), u"(hata yok)"_s);

    // 25 MB of text inside a small container: the container may unpack to 64 MB.
    const QByteArray kucuk =
        ZipArsivi::yaz({{u"content.xml"_s, belgeXml(u"a"_s, govde + govde + u"<a/>"_s)}});
    ASSERT_LT(kucuk.size(), 1 << 20);
    EXPECT_EQ(hataMesaji(kucuk), cok);
}
