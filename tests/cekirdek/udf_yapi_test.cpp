/*
 * Tests that UdfBelge::ac turns a UDF content.xml into blocks, a node tree and runs tied to
 * offsets in the CDATA text, and that its accessors report text, alignment, images, page format,
 * the uncovered tail and whether the document may be edited. Most tests are tables of cases built
 * with udfXml and obekEtiketi and checked in a loop, with each expectation tagged by the case name
 * so a failure names its case. Others load sample documents through test::veri, compare thrown
 * messages through test::hataMetni, check the font-family mapping of yaziTipiAilesi, and push
 * depth, tree size and overlapping runs to large counts.
 */
#include "cekirdek/udf_belge.h"
#include "cekirdek/yazi_tipi.h"
#include "ortak/test_veri.h"
#include "udf_ornek.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::obekEtiketi;
using test::udfXml;

// Every case has exactly one element in the body over the text "ab". The cases show that a
// paragraph is plain only when it has no runs or only content, tab and space runs; an image or
// field run or a nested element clears the flag, and tables, headers, footers and other elements
// are never plain. No run here reaches past offset 2, so every case stays editable.
TEST(UdfYapi, BlokTurleriVeYalinParagraf)
{
    const struct {
        const char *ad;
        QString govde;
        BlokTur tur;
        bool yalin;
    } durumlar[] = {
        {"metin ve sekme",
         u"<paragraph>"_s + obekEtiketi(0, 1) + obekEtiketi(1, 1, {}, u"tab"_s) + u"</paragraph>"_s,
         BlokTur::paragraf, true},
        {"boşluk öbeği", u"<paragraph>"_s + obekEtiketi(0, 2, {}, u"space"_s) + u"</paragraph>"_s,
         BlokTur::paragraf, true},
        {"öbeksiz paragraf", u"<paragraph Alignment=\"1\"/>"_s, BlokTur::paragraf, true},
        {"görsel", u"<paragraph>"_s + obekEtiketi(0, 1, {}, u"image"_s) + u"</paragraph>"_s,
         BlokTur::paragraf, false},
        {"alan",
         u"<paragraph>"_s + obekEtiketi(0, 1, u"fieldName=\"ad\""_s, u"field"_s) +
             u"</paragraph>"_s,
         BlokTur::paragraf, false},
        {"iç içe öğe", u"<paragraph><isaret/>"_s + obekEtiketi(0, 1) + u"</paragraph>"_s,
         BlokTur::paragraf, false},
        {"tablo",
         u"<table><row><cell><paragraph>"_s + obekEtiketi(0, 2) +
             u"</paragraph></cell></row></table>"_s,
         BlokTur::tablo, false},
        {"üst bilgi", u"<header><paragraph>"_s + obekEtiketi(0, 2) + u"</paragraph></header>"_s,
         BlokTur::ustBilgi, false},
        {"alt bilgi", u"<footer></footer>"_s, BlokTur::altBilgi, false},
        {"başka öğe", u"<bookmark name=\"x\"/>"_s, BlokTur::diger, false},
    };
    for (const auto &d : durumlar) {
        const UdfBelge b = UdfBelge::ac(udfXml(u"ab"_s, d.govde));
        // ASSERT rather than EXPECT, so that indexing [0] below is valid; a failure here ends the
        // whole test, not just this case.
        ASSERT_EQ(b.bloklar().size(), 1) << d.ad;
        EXPECT_EQ(b.bloklar()[0].tur, d.tur) << d.ad;
        EXPECT_EQ(b.bloklar()[0].yalinParagraf, d.yalin) << d.ad;
        EXPECT_TRUE(b.duzenlenebilir()) << d.ad;
    }
}

// Text "abcde": the paragraph has a content run over [0,2) and a field run over [2,4) holding an
// <x/> child; the table's paragraph has a run over [4,5).
TEST(UdfYapi, AgacVeObekListeleri)
{
    // A run element with children is a run of its parent and a node of its own.
    const QString govde =
        u"<paragraph>"_s + obekEtiketi(0, 2) +
        u"<field startOffset=\"2\" length=\"2\"><x/></field></paragraph><!-- not -->"
        u"<table><row><cell><paragraph>"_s +
        obekEtiketi(4, 1) + u"</paragraph></cell></row></table>"_s;
    const UdfBelge b = UdfBelge::ac(udfXml(u"abcde"_s, govde));
    // The XML comment between the two elements gives no block, so only the paragraph and the table
    // count.
    ASSERT_EQ(b.bloklar().size(), 2);
    const Dugum &p = *b.bloklar()[0].dugum;
    EXPECT_EQ(p.ad, u"paragraph"_s);
    // Both runs are in the run list, but only the field is a child node, because the content tag
    // has no children.
    ASSERT_EQ(p.obekListesi.size(), 2);
    ASSERT_EQ(p.cocuklar.size(), 1);
    EXPECT_EQ(p.cocuklar[0]->ad, u"field"_s);
    // The parent link is read through lock(), so the child holds its parent weakly and does not
    // keep it alive.
    EXPECT_EQ(p.cocuklar[0]->ust.lock().get(), &p);
    // For the self-closing <x/> the opening and the closing are the same value.
    EXPECT_EQ(p.cocuklar[0]->cocuklar[0]->acilis, p.cocuklar[0]->cocuklar[0]->kapanis);
    EXPECT_EQ(b.obekJetonlari(b.bloklar()[0]).size(), 2);
    EXPECT_EQ(b.metin(b.bloklar()[0]), u"abcd"_s);

    // A paragraph inside a cell is no block; the table's runs are all its runs.
    const Dugum &t = *b.bloklar()[1].dugum;
    // The table's run sits in a nested paragraph, so the table node lists none itself;
    // obekJetonlari still finds that one run below it.
    EXPECT_TRUE(t.obekListesi.isEmpty());
    EXPECT_EQ(b.obekJetonlari(b.bloklar()[1]).size(), 1);
    EXPECT_EQ(b.metin(b.bloklar()[1]), u"e"_s);
}

// In the second case the wrapper's own </elements> comes while <paragraph> is still open, which is
// reported as an unclosed paragraph; in the third, the open <row> makes </table> the mismatched
// tag rather than the row being reported unclosed.
TEST(UdfYapi, BozukIcIceGecme)
{
    const struct {
        QString govde;
        QString mesaj;
    } durumlar[] = {
        {u"<paragraph></paragraph></table>"_s, u"XML bozuk: eşleşmeyen etiket </table>."_s},
        {u"<paragraph><content startOffset=\"0\" length=\"1\"/>"_s,
         u"XML bozuk: <paragraph> kapanmamış."_s},
        {u"<table><row></table>"_s, u"XML bozuk: eşleşmeyen etiket </table>."_s},
        {u"</elements><paragraph/>"_s, u"XML bozuk: eşleşmeyen etiket </elements>."_s},
    };
    // Only the message matters; the opened document is discarded inside the lambda.
    for (const auto &d : durumlar)
        EXPECT_EQ(test::hataMetni([&] { UdfBelge::ac(udfXml(u"a"_s, d.govde)); }), d.mesaj)
            << d.govde.toStdString();
}

// Text "0123456789". A run advances the covered position only if it starts at or after it and ends
// inside the text; araMetin is the uncovered text from that position to the run, and kuyruk is
// what follows the last accepted run. A rejected run still shows its clipped text. Overlap: [0,5)
// is accepted, [3,8) still shows "34567" but leaves the position at 5, so kuyruk is "56789". An
// offset that is not a number reads as 0 with an empty run, so the next run [2,3) gets araMetin
// "01".
TEST(UdfYapi, OfsetlerMetneBaglanir)
{
    // Every irregular case yields this same reason from duzenlemeEngeli.
    const QString duzensiz =
        u"Öbek konumları düzensiz (çakışan ya da metin dışı); belge yalnız görüntülenebilir."_s;
    const struct {
        const char *ad;
        QString obekler;
        QStringList metinler;
        QStringList araMetinler;
        QString kuyruk;
        bool duzenlenebilir;
    } durumlar[] = {
        {"arada boşluk kalabilir",
         obekEtiketi(1, 3) + obekEtiketi(6, 2),
         {u"123"_s, u"67"_s},
         {u"0"_s, u"45"_s},
         u"89"_s,
         true},
        {"çakışan ikincisi kabul edilmez",
         obekEtiketi(0, 5) + obekEtiketi(3, 5),
         {u"01234"_s, u"34567"_s},
         {u""_s, u""_s},
         u"56789"_s,
         false},
        {"metnin dışına taşan kırpılır",
         obekEtiketi(8, 5),
         {u"89"_s},
         {u""_s},
         u"0123456789"_s,
         false},
        {"sayı olmayan konum ve uzunluk",
         u"<content startOffset=\"x\" length=\"y\"/>"_s + obekEtiketi(2, 1),
         {u""_s, u"2"_s},
         {u""_s, u"01"_s},
         u"3456789"_s,
         false},
        {"sayı olmayan konum, okunur uzunluk",
         u"<content startOffset=\"x\" length=\"2\"/>"_s,
         {u"01"_s},
         {u""_s},
         u"0123456789"_s,
         false},
        {"eksi uzunluk", obekEtiketi(0, -1), {u""_s}, {u""_s}, u"0123456789"_s, false},
        {"taşan büyük sayılar",
         u"<content startOffset=\"9223372036854775807\" length=\"9\"/>"_s,
         {u""_s},
         {u""_s},
         u"0123456789"_s,
         false},
    };
    for (const auto &d : durumlar) {
        const UdfBelge b =
            UdfBelge::ac(udfXml(u"0123456789"_s, u"<paragraph>"_s + d.obekler + u"</paragraph>"_s));
        // Each JetonRef carries the run's own text and the uncovered text before it.
        const QList<JetonRef> obekler = b.obekJetonlari(b.bloklar()[0]);
        ASSERT_EQ(obekler.size(), d.metinler.size()) << d.ad;
        for (qsizetype i = 0; i < obekler.size(); ++i) {
            EXPECT_EQ(obekler[i]->obekMetni, d.metinler[i]) << d.ad << " " << i;
            EXPECT_EQ(obekler[i]->araMetin, d.araMetinler[i]) << d.ad << " " << i;
        }
        EXPECT_EQ(b.kuyruk(), d.kuyruk) << d.ad;
        EXPECT_EQ(b.duzenlenebilir(), d.duzenlenebilir) << d.ad;
        // In these cases a reason is given exactly when the document is not editable.
        EXPECT_EQ(b.duzenlemeEngeli(),
                  d.duzenlenebilir ? std::nullopt : std::optional<QString>(duzensiz))
            << d.ad;
    }
}

// Offsets: "a" is 0, the emoji takes 1 and 2, "b" is 3 and the line feed 4, so [0,3) and [3,5)
// cover everything without a gap. The block text leaves out the paragraph's closing line feed.
TEST(UdfYapi, OfsetlerUtf16BirimleriyleSayilir)
{
    // The emoji counts two units, so "b" starts at 3.
    const UdfBelge b =
        UdfBelge::ac(udfXml(u"a\U0001F600b\n"_s, u"<paragraph>"_s + obekEtiketi(0, 3) +
                                                     obekEtiketi(3, 2) + u"</paragraph>"_s));
    EXPECT_TRUE(b.duzenlenebilir());
    EXPECT_EQ(b.metin(b.bloklar()[0]), u"a\U0001F600b"_s);
}

// Matching ignores case ("COURIER"); monospace names map to LiberationMono, the listed sans names
// to LiberationSans, and anything else, including the empty string, to LiberationSerif.
TEST(UdfYapi, YaziTipiAilesi)
{
    const struct {
        QString aile;
        QString beklenen;
    } durumlar[] = {
        {u"Courier New"_s, u"LiberationMono"_s},
        {u"COURIER"_s, u"LiberationMono"_s},
        {u"Lucida Sans Typewriter"_s, u"LiberationMono"_s},
        {u"DejaVu Sans Mono"_s, u"LiberationMono"_s},
        {u"Arial"_s, u"LiberationSans"_s},
        {u"Tahoma"_s, u"LiberationSans"_s},
        {u"Dialog"_s, u"LiberationSans"_s},
        {u"Calibri"_s, u"LiberationSans"_s},
        {u"Times New Roman"_s, u"LiberationSerif"_s},
        {u""_s, u"LiberationSerif"_s},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(yaziTipiAilesi(d.aile), d.beklenen) << d.aile.toStdString();
}

// Offsets in " a\nb\nc\nd\ne\nf\n. \n": row one covers [0,3) " a\n"; row two covers [3,5), [5,7)
// and [7,9); row three has a cell with paragraphs [9,11) and [11,13) and a cell whose image run
// sits directly in the cell over [13,14).
TEST(UdfYapi, TabloMetni)
{
    // Rows of one, three and two cells; a cell of two paragraphs keeps its line break;
    // white space around a cell goes.
    QString govde = u"<table><row><cell><paragraph>"_s + obekEtiketi(0, 3) +
                    u"</paragraph></cell></row><row>"_s;
    // bas goes 3, 5, 7 and ends at 9, where the third row starts.
    int bas = 3;
    for (int i = 0; i < 3; ++i, bas += 2)
        govde += u"<cell><paragraph>"_s + obekEtiketi(bas, 2) + u"</paragraph></cell>"_s;
    govde += u"</row><row><cell><paragraph>"_s + obekEtiketi(9, 2) + u"</paragraph><paragraph>"_s +
             obekEtiketi(11, 2) + u"</paragraph></cell><cell>"_s +
             obekEtiketi(13, 1, {}, u"image"_s) + u"</cell></row></table>"_s;
    const UdfBelge b = UdfBelge::ac(udfXml(u" a\nb\nc\nd\ne\nf\n. \n"_s, govde));
    const Blok &tablo = b.bloklar()[0];
    // Cells are joined by two spaces, a bar and two spaces, rows by a line feed; the trimmed "
    // a\n" becomes "a", and the image shows as "[görsel]".
    EXPECT_EQ(b.metin(tablo), u"a\nb  |  c  |  d\ne\nf  |  [görsel]"_s);
    // One string list per row, with the cell texts in order; the third row's first cell keeps the
    // line feed between its two paragraphs.
    const QList<QStringList> hucreler = b.tabloHucreleri(tablo);
    ASSERT_EQ(hucreler.size(), 3);
    EXPECT_EQ(hucreler[2], (QStringList{u"e\nf"_s, u"[görsel]"_s}));
}

// Text "Söz: x\n": [0,4) is "Söz:", [4,5) the space, the image covers "x" at 5 and [6,7) the line
// feed. The image shows as "[görsel]" in the block text, but its own run text is empty.
TEST(UdfYapi, ParagrafMetniVeObekler)
{
    const QString govde =
        u"<paragraph Alignment=\"2\">"_s +
        obekEtiketi(0, 4, u"family=\"Arial\" size=\"11.5\" bold=\"true\""_s) +
        obekEtiketi(4, 1, u"italic=\"true\" underline=\"true\" size=\"büyük\""_s) +
        obekEtiketi(5, 1, u"imageData=\"\""_s, u"image"_s) + obekEtiketi(6, 1) + u"</paragraph>"_s;
    const UdfBelge b = UdfBelge::ac(udfXml(u"Söz: x\n"_s, govde));
    const Blok &blok = b.bloklar()[0];
    EXPECT_EQ(b.metin(blok), u"Söz: [görsel]"_s);
    EXPECT_EQ(b.hiza(blok), 2);
    const QList<Obek> obekler = b.obekler(blok);
    ASSERT_EQ(obekler.size(), 4);
    EXPECT_EQ(obekler[0].metin, u"Söz:"_s);
    EXPECT_TRUE(obekler[0].kalin);
    EXPECT_FALSE(obekler[0].italik);
    EXPECT_EQ(obekler[0].boyut, 11.5);
    EXPECT_EQ(obekler[0].aile, u"Arial"_s);
    EXPECT_TRUE(obekler[1].italik && obekler[1].altiCizili && !obekler[1].kalin);
    // "büyük" is not a number, so the size is left unset instead of falling back to some value.
    EXPECT_FALSE(obekler[1].boyut.has_value());
    // Without a family attribute the family stays empty; it is not mapped through yaziTipiAilesi
    // here.
    EXPECT_EQ(obekler[1].aile, u""_s);
    EXPECT_TRUE(obekler[2].gorsel);
    EXPECT_EQ(obekler[2].metin, u""_s);
    EXPECT_EQ(obekler[3].metin, u"\n"_s);
}

// Alignment is taken as a number without a range check, so 7 is kept; a missing or non-numeric
// value gives 0.
TEST(UdfYapi, Hiza)
{
    const struct {
        QString acilis;
        int hiza;
    } durumlar[] = {{u"<paragraph Alignment=\"1\">"_s, 1},
                    {u"<paragraph Alignment=\"3\">"_s, 3},
                    {u"<paragraph Alignment=\"7\">"_s, 7},
                    {u"<paragraph>"_s, 0},
                    {u"<paragraph Alignment=\"x\">"_s, 0}};
    for (const auto &d : durumlar) {
        const UdfBelge b = UdfBelge::ac(udfXml(u"a"_s, d.acilis + u"</paragraph>"_s));
        EXPECT_EQ(b.hiza(b.bloklar()[0]), d.hiza) << d.acilis.toStdString();
    }
}

TEST(UdfYapi, GorsellerVeBoyutlari)
{
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    QString bolunmus = QString::fromLatin1(png.toBase64());
    // White space is inserted into the base64 text; the decoded bytes must still equal png, so
    // decoding skips it.
    bolunmus.insert(8, u"\n  \t"_s);
    const QString govde =
        u"<paragraph>"_s + obekEtiketi(0, 1, u"width=\"40\""_s, u"image"_s) +
        obekEtiketi(1, 1, u"imageData=\"%1\" width=\"120.5\" height=\"60\""_s.arg(bolunmus),
                    u"image"_s) +
        obekEtiketi(2, 1, u"imageData=\"!!bozuk!!\" height=\"x\""_s, u"image"_s) +
        u"</paragraph>"_s;
    const UdfBelge b = UdfBelge::ac(udfXml(u"abc"_s, govde));
    const Blok &blok = b.bloklar()[0];
    // Only the image whose data decodes appears here: the first has no imageData and the third's
    // cannot be decoded.
    EXPECT_EQ(b.gorseller(blok), QList<QByteArray>{png});
    const QList<GorselBoyutu> boyutlar = b.gorselBoyutlari(blok);
    // Sizes are listed for all three image runs, decoded or not; a non-numeric height, as in the
    // third, is left unset.
    ASSERT_EQ(boyutlar.size(), 3);
    EXPECT_EQ(boyutlar[0].genislik, 40.0);
    EXPECT_FALSE(boyutlar[0].yukseklik.has_value());
    EXPECT_EQ(boyutlar[1].genislik, 120.5);
    EXPECT_EQ(boyutlar[1].yukseklik, 60.0);
    EXPECT_FALSE(boyutlar[2].yukseklik.has_value());
    const QList<Gorsel> ogeler = b.gorselOgeleri(blok);
    EXPECT_FALSE(ogeler[0].veri.has_value());
    EXPECT_EQ(ogeler[1].veri, png);
    EXPECT_FALSE(ogeler[2].veri.has_value());
}

// Absent margins default to 70.875 on the left and 42.525 elsewhere, as do the unreadable "x" and
// "nan". Orientations "0" and "2" mean landscape, while "1" and anything unrecognised mean
// portrait. Without a pageFormat element the result equals a default SayfaBicimi.
TEST(UdfYapi, SayfaBicimi)
{
    const struct {
        const char *ad;
        QString sayfa;
        SayfaBicimi beklenen;
    } durumlar[] = {
        {"yön 2, kenar yok",
         u"<pageFormat paperOrientation=\"2\" />"_s,
         {70.875, 42.525, 42.525, 42.525, true}},
        // Java's landscape: real landscape documents carry "0".
        {"yön 0 yatay",
         u"<pageFormat paperOrientation=\"0\" leftMargin=\"20\" />"_s,
         {20, 42.525, 42.525, 42.525, true}},
        {"yön 1 dikey",
         u"<pageFormat paperOrientation=\"1\" />"_s,
         {70.875, 42.525, 42.525, 42.525, false}},
        {"bilinmeyen yön dikey",
         u"<pageFormat paperOrientation=\"yatay\" />"_s,
         {70.875, 42.525, 42.525, 42.525, false}},
        {"kayan nokta gürültüsü",
         u"<pageFormat leftMargin=\"42.525000000000006\" rightMargin=\"56.69291305541992\" "
         u"topMargin=\"x\" bottomMargin=\"nan\" />"_s,
         {42.525000000000006, 56.69291305541992, 42.525, 42.525, false}},
        {"sayfa biçimi yok", u""_s, {}},
    };
    // EXPECT_DOUBLE_EQ allows a few units of rounding, so long decimal margins are compared as
    // read, not rounded.
    for (const auto &d : durumlar) {
        const SayfaBicimi s =
            UdfBelge::ac(udfXml(u"a"_s, u"<paragraph/>"_s, d.sayfa)).sayfaBicimi();
        EXPECT_DOUBLE_EQ(s.solKenar, d.beklenen.solKenar) << d.ad;
        EXPECT_DOUBLE_EQ(s.sagKenar, d.beklenen.sagKenar) << d.ad;
        EXPECT_DOUBLE_EQ(s.ustKenar, d.beklenen.ustKenar) << d.ad;
        EXPECT_DOUBLE_EQ(s.altKenar, d.beklenen.altKenar) << d.ad;
        EXPECT_EQ(s.yatay, d.beklenen.yatay) << d.ad;
    }
}

TEST(UdfYapi, GercekBelgelerinYapisi)
{
    const UdfBelge basvuru = UdfBelge::ac(test::veri(u"udf/arabuluculuk-basvurusu.udf"_s));
    EXPECT_TRUE(basvuru.duzenlenebilir());
    // The editor leaves the final line feed uncovered.
    EXPECT_EQ(basvuru.kuyruk(), u"\n"_s);
    const QList<Blok> &bloklar = basvuru.bloklar();
    ASSERT_GT(bloklar.size(), 20);
    EXPECT_EQ(bloklar.first().tur, BlokTur::ustBilgi);
    EXPECT_EQ(bloklar.last().tur, BlokTur::altBilgi);
    EXPECT_EQ(basvuru.metin(bloklar[3]), u"ARABULUCULUK BAŞVURU FORMU"_s);
    EXPECT_EQ(basvuru.hiza(bloklar[3]), 1);
    EXPECT_TRUE(bloklar[3].yalinParagraf);
    EXPECT_TRUE(basvuru.obekler(bloklar[3])[0].kalin);
    EXPECT_DOUBLE_EQ(basvuru.sayfaBicimi().solKenar, 56.69291305541992);
    EXPECT_FALSE(basvuru.sayfaBicimi().yatay);

    // Fields split over several runs: the paragraph shows its whole text and
    // is kept as it is.
    const UdfBelge form = UdfBelge::ac(test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s));
    EXPECT_TRUE(form.duzenlenebilir());
    const Blok &alanli = form.bloklar()[1];
    EXPECT_FALSE(alanli.yalinParagraf);
    EXPECT_EQ(form.metin(alanli), u"Test Anadolu Arabuluculuk Burosu    "_s);
    // The form's first table block, wherever it stands in the block list.
    const auto tablo = std::find_if(form.bloklar().cbegin(), form.bloklar().cend(),
                                    [](const Blok &b) { return b.tur == BlokTur::tablo; });
    ASSERT_NE(tablo, form.bloklar().cend());
    EXPECT_EQ(form.tabloHucreleri(*tablo).size(), 2);
}

// 150,000 nested tags must fail with the depth message rather than exhaust the stack, and the
// unclosed variant reports depth before it could report an unclosed tag.
TEST(UdfYapi, DerinIcIceGecmeSinirlidir)
{
    const QString derin = u"Belgede öğeler çok derin iç içe (sınır 256 düzey)."_s;
    const QString acilis = u"<a>"_s.repeated(150'000);
    const QString kapanis = u"</a>"_s.repeated(150'000);
    EXPECT_EQ(test::hataMetni([&] { UdfBelge::ac(udfXml(u"a"_s, acilis + kapanis)); }), derin);
    EXPECT_EQ(test::hataMetni([&] { UdfBelge::ac(udfXml(u"a"_s, acilis)); }), derin);
    // At the limit the document still opens.
    const QString sinirda = u"<a>"_s.repeated(255) + u"<paragraph/>"_s + u"</a>"_s.repeated(255);
    EXPECT_EQ(test::hataMetni([&] { UdfBelge::ac(udfXml(u"a"_s, sinirda)); }), u"(hata yok)"_s);
}

// A million-node chain, each node the sole owner of the next, so destroying the root must free the
// chain without one call per level.
TEST(UdfYapi, DerinAgacOzyinelemesizSilinir)
{
    // Far deeper than any stack would take one call per level.
    auto kok = std::make_shared<Dugum>();
    // A raw pointer walks the chain because ownership of each new node moves into its parent's
    // child list.
    Dugum *son = kok.get();
    for (int i = 0; i < 1'000'000; ++i) {
        auto cocuk = std::make_shared<Dugum>();
        Dugum *sonraki = cocuk.get();
        son->cocuklar.append(std::move(cocuk));
        son = sonraki;
    }
    // A node someone else still holds outlives the tree, with its own children.
    auto tutulan = std::make_shared<Dugum>();
    tutulan->cocuklar.append(std::make_shared<Dugum>());
    son->cocuklar.append(tutulan);
    kok.reset();
    // A count of 1 means the tree released its reference to the shared node, and its child list is
    // untouched, so teardown stops at nodes that others still own.
    EXPECT_EQ(tutulan.use_count(), 1);
    EXPECT_EQ(tutulan->cocuklar.size(), 1);
}

TEST(UdfYapi, UstUsteObeklerMetniCogaltmaz)
{
    // A thousand runs that each claim the whole text: shown, but together no
    // more than the text's own length once more.
    const QString metin = QString(u"ab\n"_s).repeated(100'000);
    // Each tag claims [0, 300000), the whole text; the cast is needed because obekEtiketi takes
    // int lengths.
    const QString obekler = obekEtiketi(0, int(metin.size())).repeated(1000);
    const UdfBelge b = UdfBelge::ac(udfXml(metin, u"<paragraph>"_s + obekler + u"</paragraph>"_s));
    EXPECT_FALSE(b.duzenlenebilir());
    qsizetype toplam = 0;
    for (const JetonRef &j : b.jetonlar())
        toplam += j->obekMetni.size();
    // 600,000 units: the first run gets the whole text as the accepted run, the second overlapping
    // run gets one more full copy, and the rest get nothing, which keeps a thousand overlapping
    // runs from producing a thousand copies of the text.
    EXPECT_EQ(toplam, 2 * metin.size());
    // The body starts with a line feed, then the paragraph's opening tag.
    EXPECT_EQ(b.jetonlar()[2]->obekMetni, metin);
    EXPECT_EQ(b.jetonlar()[3]->obekMetni, metin);
    // The third run and every later one show empty text once that extra copy is used up.
    EXPECT_TRUE(b.jetonlar()[4]->obekMetni.isEmpty());
}
