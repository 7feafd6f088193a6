/*
 * Tests editing a UdfBelge: replacing a block's text with degistir, inserting with ekle, deleting
 * with sil, setting a format with bicimle, writing with yaz and contentXml, and going back to a
 * saved state with duzenDurumu and duzenDurumunaDon. Most tests edit and then call yenidenOku,
 * which writes, reopens and checks that the reopened document is editable with the same block
 * texts. That shows the rewritten run offsets are ones the reader accepts. Refused edits are
 * checked with tamDurum, a string of every token's fields, which must stay unchanged. Documents
 * are built from text and run tags with the helpers of udf_ornek.h.
 */
#include "cekirdek/udf_belge.h"
#include "ortak/test_veri.h"
#include "udf_ornek.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <random>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::blokMetinleri;
using test::hataMetni;
using test::obekEtiketi;
using test::udfXml;

namespace {

const QString duzenlenemezBlok =
    u"Bu blok (tablo, görsel ya da alan içeren paragraf) düzenlenemez; olduğu gibi korunur."_s;
const QString duzensizOfset =
    u"Öbek konumları düzensiz (çakışan ya da metin dışı); belge yalnız görüntülenebilir."_s;

// Everything an edit may touch, to see that a refused one touched nothing.
QString tamDurum(const UdfBelge &b)
{
    QString s;
    for (const JetonRef &j : b.jetonlar())
        s += u"%1|%2|%3|%4|%5\n"_s.arg(j->ham, j->obekMetni, j->araMetin)
                 .arg(j->konum)
                 .arg(j->uzunluk);
    return s + b.kuyruk() + (b.degisti() ? u"+"_s : u"-"_s) + QString::number(b.bloklar().size());
}

// Gives the text each run of the block covers, in order.
QStringList obekMetinleri(const UdfBelge &b, const Blok &blok)
{
    QStringList metinler;
    for (const JetonRef &j : b.obekJetonlari(blok))
        metinler.append(j->obekMetni);
    return metinler;
}

QString icerikBolumu(const QString &xml)
{
    // The 9 is the length of "<content>". This helper works only when the content start tag has no
    // attributes and the first "</content>" ends the section.
    const qsizetype bas = xml.indexOf(u"<content>") + 9;
    return xml.mid(bas, xml.indexOf(u"</content>") - bas);
}

QByteArray girdi(const QByteArray &zip, const QString &ad)
{
    for (const ZipGirdisi &g : ZipArsivi::oku(zip)) {
        if (g.ad == ad)
            return g.veri;
    }
    // An empty array means no entry has that name.
    return {};
}

// The written document read again: editable, and every run's offsets are
// those of the text before it.
UdfBelge yenidenOku(UdfBelge &b)
{
    // Each check compares the written document with the edited one, so an edit that reads back
    // differently fails here as well as in the test.
    UdfBelge okunan = UdfBelge::ac(b.yaz());
    EXPECT_TRUE(okunan.duzenlenebilir())
        << okunan.duzenlemeEngeli().value_or(QString()).toStdString();
    EXPECT_EQ(blokMetinleri(okunan), blokMetinleri(b));
    return okunan;
}

// One paragraph of the given runs over the text.
UdfBelge paragraf(const QString &metin, const QString &obekler,
                  const QString &acilis = u"<paragraph Alignment=\"1\">"_s)
{
    // The default opening tag carries an attribute, so tests can see it copied into paragraphs
    // that are added.
    return UdfBelge::ac(udfXml(metin, acilis + obekler + u"</paragraph>"_s));
}

} // namespace

TEST(UdfDuzen, YeniBelgeYazilipOkunur)
{
    UdfBelge b = UdfBelge::yeni();
    // A new document counts as changed from the start and has no raw file. Its text is one empty
    // plain paragraph ending in a newline, and writing it gives a zip with only content.xml.
    EXPECT_TRUE(b.degisti());
    EXPECT_FALSE(b.hamDosya().has_value());
    EXPECT_EQ(b.duzMetin(), u"\n"_s);
    ASSERT_EQ(b.bloklar().size(), 1);
    EXPECT_TRUE(b.bloklar()[0].yalinParagraf);
    EXPECT_TRUE(b.contentXml().startsWith(
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n\n<template format_id=\"1.8\" >\n"
        u"<content><![CDATA[\n]]></content><properties><pageFormat mediaSizeName=\"1\" "_s));

    const QByteArray dosya = b.yaz();
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(dosya);
    ASSERT_EQ(girdiler.size(), 1);
    EXPECT_EQ(girdiler[0].ad, u"content.xml"_s);
    const UdfBelge okunan = UdfBelge::ac(dosya);
    EXPECT_TRUE(okunan.duzenlenebilir());
    ASSERT_EQ(okunan.bloklar().size(), 1);
    EXPECT_EQ(okunan.metin(okunan.bloklar()[0]), u""_s);
    EXPECT_FALSE(okunan.sayfaBicimi().yatay);
}

TEST(UdfDuzen, IkiSatirIkiParagrafOlur)
{
    UdfBelge b = UdfBelge::yeni();
    // CRLF counts as one break. "Birinci\n" takes offsets 0–7 (length 8) and "İkinci\n" takes 7
    // characters from offset 8.
    b.degistir(b.bloklar()[0], u"Birinci\r\nİkinci"_s);
    ASSERT_EQ(b.bloklar().size(), 2);
    const QString xml = b.contentXml();
    EXPECT_EQ(icerikBolumu(xml), u"<![CDATA[Birinci\nİkinci\n]]>"_s);
    EXPECT_TRUE(xml.contains(u"startOffset=\"0\" length=\"8\""_s));
    EXPECT_TRUE(xml.contains(u"startOffset=\"8\" length=\"7\""_s));
    // The second copies the first one's tags.
    EXPECT_EQ(b.bloklar()[1].dugum->acilis->ham, b.bloklar()[0].dugum->acilis->ham);
    const UdfBelge okunan = yenidenOku(b);
    EXPECT_EQ(blokMetinleri(okunan), u"Birinci|İkinci"_s);
}

TEST(UdfDuzen, YazilanMetinDegisikliginBasladigiObegeGider)
{
    // A normal run "Ali " and a bold run "Veli\n".
    const QString obekler = obekEtiketi(0, 4) + obekEtiketi(4, 5, u"bold=\"true\""_s);
    const struct {
        const char *ad;
        QString yeni;
        QStringList obekler;
    } durumlar[] = {
        {"normalin sonunda", u"Ali XVeli"_s, {u"Ali X"_s, u"Veli\n"_s}},
        {"kalının ilk harfinden sonra", u"Ali VXeli"_s, {u"Ali "_s, u"VXeli\n"_s}},
        {"en başta", u"XAli Veli"_s, {u"XAli "_s, u"Veli\n"_s}},
        {"sınırı aşan değişiklik", u"AlX Yeli"_s, {u"AlX Y"_s, u"eli\n"_s}},
        {"kalının hepsi silinir", u"Ali "_s, {u"Ali "_s, u"\n"_s}},
        {"değişmeyen", u"Ali Veli"_s, {u"Ali "_s, u"Veli\n"_s}},
    };
    for (const auto &d : durumlar) {
        UdfBelge b = paragraf(u"Ali Veli\n"_s, obekler);
        b.degistir(b.bloklar()[0], d.yeni);
        EXPECT_EQ(obekMetinleri(b, b.bloklar()[0]), d.obekler) << d.ad;
        EXPECT_EQ(b.metin(b.bloklar()[0]), d.yeni) << d.ad;
        EXPECT_EQ(b.degisti(), d.yeni != u"Ali Veli"_s) << d.ad;
        yenidenOku(b);
    }
}

TEST(UdfDuzen, TumMetinSilininceSonObekKalir)
{
    UdfBelge b = UdfBelge::ac(
        udfXml(u"önce\nbir iki üç\nsonra\n"_s,
               u"<paragraph>"_s + obekEtiketi(0, 5) + u"</paragraph><paragraph>"_s +
                   obekEtiketi(5, 4) + obekEtiketi(9, 4, u"bold=\"true\""_s) + obekEtiketi(13, 3) +
                   u"</paragraph><paragraph>"_s + obekEtiketi(16, 6) + u"</paragraph>"_s));
    // Clearing the middle paragraph keeps one run holding only its newline, so the paragraph stays
    // in place.
    b.degistir(b.bloklar()[1], QString());
    ASSERT_EQ(b.bloklar().size(), 3);
    EXPECT_EQ(obekMetinleri(b, b.bloklar()[1]), QStringList{u"\n"_s});
    EXPECT_EQ(blokMetinleri(b), u"önce||sonra"_s);
    const UdfBelge okunan = yenidenOku(b);
    EXPECT_EQ(okunan.duzMetin(), u"önce\n\nsonra\n"_s);
}

TEST(UdfDuzen, KaldirilanObeginOrtulmemisMetniKorunur)
{
    // "XY" is covered by no run; it stands before the run that is emptied.
    const QString ortada = obekEtiketi(0, 1) + obekEtiketi(3, 1) + obekEtiketi(4, 1);
    UdfBelge b = paragraf(u"aXYb\n"_s, ortada);
    b.degistir(b.bloklar()[0], u"a"_s);
    EXPECT_EQ(obekMetinleri(b, b.bloklar()[0]), (QStringList{u"a"_s, u"\n"_s}));
    EXPECT_EQ(UdfBelge::ac(b.yaz()).duzMetin(), u"aXY\n"_s);

    // The emptied run is the paragraph's last: the text joins the run before it.
    const QString sonda = obekEtiketi(0, 2) + obekEtiketi(4, 1);
    // The last run is emptied here. The uncovered "XY" joins the run before it, and no newline is
    // added.
    UdfBelge son = paragraf(u"abXYc"_s, sonda);
    son.degistir(son.bloklar()[0], u"ab"_s);
    EXPECT_EQ(obekMetinleri(son, son.bloklar()[0]), QStringList{u"abXY"_s});
    const UdfBelge okunan = yenidenOku(son);
    EXPECT_EQ(okunan.duzMetin(), u"abXY"_s);
}

TEST(UdfDuzen, ObeksizParagraflaraMetinYazilir)
{
    // A self-closing paragraph opens to hold its new run.
    UdfBelge tek =
        UdfBelge::ac(udfXml(u"a\n"_s, u"<paragraph>"_s + obekEtiketi(0, 2) +
                                          u"</paragraph><paragraph Alignment=\"2\" />"_s));
    tek.degistir(tek.bloklar()[1], u"yeni"_s);
    EXPECT_TRUE(tek.contentXml().contains(
        u"<paragraph Alignment=\"2\"><content family=\"Times New Roman\" size=\"12\" "
        u"startOffset=\"2\" length=\"4\" /></paragraph>"_s));
    EXPECT_EQ(blokMetinleri(yenidenOku(tek)), u"a|yeni"_s);

    // Only a tab run: the text typed after the tab stays after it.
    UdfBelge sekme = paragraf(u"\t"_s, obekEtiketi(0, 1, {}, u"tab"_s));
    sekme.degistir(sekme.bloklar()[0], u"\tmetin"_s);
    EXPECT_EQ(sekme.metin(sekme.bloklar()[0]), u"\tmetin"_s);
    EXPECT_EQ(yenidenOku(sekme).duzMetin(), u"\tmetin"_s);
}

TEST(UdfDuzen, EkleOrnekParagrafiKopyalar)
{
    const QString govde =
        u"<paragraph Alignment=\"1\" SpaceAbove=\"4.0\">"_s +
        obekEtiketi(0, 3, u"family=\"Arial\" size=\"14\" bold=\"true\" italic=\"true\""_s) +
        u"</paragraph><table><row><cell><paragraph>"_s + obekEtiketi(3, 2) +
        u"</paragraph></cell></row></table>\n  "_s;
    UdfBelge b = UdfBelge::ac(udfXml(u"ab\nc\n"_s, govde));

    // After the table: the nearest plain paragraph before it is the pattern.
    const Blok yeni = b.ekle(b.bloklar()[1], u"bir\niki"_s);
    ASSERT_EQ(b.bloklar().size(), 4);
    EXPECT_EQ(yeni.dugum->acilis, b.bloklar()[2].dugum->acilis);
    EXPECT_EQ(blokMetinleri(b), u"ab|c|bir|iki"_s);
    EXPECT_EQ(b.bloklar()[2].dugum->acilis->ham,
              u"<paragraph Alignment=\"1\" SpaceAbove=\"4.0\">"_s);
    const QString obek = b.bloklar()[3].dugum->obekListesi[0]->ham;
    EXPECT_TRUE(obek.startsWith(u"<content family=\"Arial\" size=\"14\" startOffset="_s))
        << obek.toStdString();
    EXPECT_FALSE(obek.contains(u"bold"_s) || obek.contains(u"italic"_s));

    // Without an anchor: at the end, before the trailing white space.
    b.ekle(std::nullopt, u"son"_s);
    EXPECT_EQ(blokMetinleri(b), u"ab|c|bir|iki|son"_s);
    EXPECT_TRUE(b.contentXml().contains(u"</paragraph>\n  \n</elements>"_s));
    yenidenOku(b);
}

TEST(UdfDuzen, EkleOrnekYoksaVarsayilanEtiketler)
{
    // No plain paragraph; the only block is a table.
    UdfBelge b = UdfBelge::ac(
        udfXml(u"x\n"_s, u"<table><row><cell>"_s + obekEtiketi(0, 2) + u"</cell></row></table>"_s));
    // With no plain paragraph to copy, default tags are used. Empty text still gets a run of
    // length 1 at offset 2 for its newline.
    b.ekle(std::nullopt, {});
    EXPECT_TRUE(b.contentXml().contains(
        u"</table><paragraph Alignment=\"3\" SpaceAbove=\"1.0\" SpaceBelow=\"1.0\"><content "
        u"family=\"Times New Roman\" size=\"12\" startOffset=\"2\" length=\"1\" /></paragraph>"_s));
    EXPECT_EQ(yenidenOku(b).duzMetin(), u"x\n\n"_s);

    // A self-closing pattern paragraph gives an opening tag.
    UdfBelge tek = UdfBelge::ac(udfXml(u""_s, u"<paragraph Alignment=\"1\"/>"_s));
    tek.ekle(tek.bloklar()[0], u"a"_s);
    EXPECT_EQ(tek.bloklar()[1].dugum->acilis->ham, u"<paragraph Alignment=\"1\">"_s);
    EXPECT_EQ(blokMetinleri(yenidenOku(tek)), u"|a"_s);
}

TEST(UdfDuzen, Silme)
{
    UdfBelge tek = UdfBelge::yeni();
    tek.degistir(tek.bloklar()[0], u"metin"_s);
    // Deleting the only paragraph leaves one empty paragraph, so the document always keeps a
    // block.
    tek.sil(tek.bloklar()[0]);
    ASSERT_EQ(tek.bloklar().size(), 1);
    EXPECT_EQ(tek.metin(tek.bloklar()[0]), u""_s);
    EXPECT_EQ(yenidenOku(tek).duzMetin(), u"\n"_s);

    UdfBelge iki = UdfBelge::yeni();
    iki.degistir(iki.bloklar()[0], u"bir\niki"_s);
    iki.sil(iki.bloklar()[0]);
    EXPECT_EQ(blokMetinleri(iki), u"iki"_s);
    EXPECT_EQ(yenidenOku(iki).duzMetin(), u"iki\n"_s);

    // Uncovered text before the deleted paragraph stays.
    UdfBelge arali = UdfBelge::ac(
        udfXml(u"a\nARAb\n"_s, u"<paragraph>"_s + obekEtiketi(0, 2) + u"</paragraph><paragraph>"_s +
                                   obekEtiketi(5, 2) + u"</paragraph>"_s));
    // "ARA" at offsets 2–4 is covered by no run, so deleting the second paragraph leaves "a\nARA"
    // with no final newline.
    arali.sil(arali.bloklar()[1]);
    EXPECT_EQ(UdfBelge::ac(arali.yaz()).duzMetin(), u"a\nARA"_s);
}

TEST(UdfDuzen, Bicimleme)
{
    // The runs are bold="false" "Bir", a plain blank "  ", bold "x", a tab, and a plain "\n".
    // Mixed values make bicimDurumu nullopt. For italic, which no run sets, the result is false.
    const QString obekler = obekEtiketi(0, 3, u"bold=\"false\""_s) + obekEtiketi(3, 2) +
                            obekEtiketi(5, 1, u"bold=\"true\""_s) +
                            obekEtiketi(6, 1, {}, u"tab"_s) + obekEtiketi(7, 1);
    UdfBelge b = paragraf(u"Bir  x\t\n"_s, obekler);
    const Blok blok = b.bloklar()[0];
    EXPECT_EQ(b.bicimDurumu(blok, u"bold"_s), std::nullopt);
    EXPECT_EQ(b.bicimDurumu(blok, u"italic"_s), false);

    // bicimle edits the tokens in place. The JetonRef list taken here shows the later change
    // without being taken again.
    b.bicimle(blok, u"bold"_s, true);
    const QList<JetonRef> jetonlar = b.obekJetonlari(b.bloklar()[0]);
    // Blank runs are switched too; the tab run is no text run.
    EXPECT_EQ(jetonlar[0]->ham, u"<content bold=\"true\" startOffset=\"0\" length=\"3\" />"_s);
    EXPECT_EQ(jetonlar[1]->ham, u"<content bold=\"true\" startOffset=\"3\" length=\"2\" />"_s);
    EXPECT_FALSE(jetonlar[3]->ham.contains(u"bold"_s));
    EXPECT_EQ(b.bicimDurumu(blok, u"bold"_s), true);

    // Turning bold off removes the attribute rather than writing bold="false".
    b.bicimle(blok, u"bold"_s, false);
    EXPECT_EQ(jetonlar[0]->ham, u"<content startOffset=\"0\" length=\"3\" />"_s);
    EXPECT_EQ(b.bicimDurumu(blok, u"bold"_s), false);
    yenidenOku(b);
}

TEST(UdfDuzen, CdataBitisiIkiBolumeYazilir)
{
    UdfBelge b = UdfBelge::yeni();
    // "]]>" in the text is written as two CDATA sections so that neither one ends early.
    b.degistir(b.bloklar()[0], u"a]]>b"_s);
    EXPECT_EQ(icerikBolumu(b.contentXml()), u"<![CDATA[a]]]]><![CDATA[>b\n]]>"_s);
    const UdfBelge okunan = yenidenOku(b);
    EXPECT_EQ(okunan.duzMetin(), u"a]]>b\n"_s);
}

TEST(UdfDuzen, DegismeyenBelgeAyniBaytlarlaYazilir)
{
    for (const QString &ad :
         {u"udf/arabuluculuk-basvurusu.udf"_s, u"udf/arabuluculuk-formu-tablolu.udf"_s,
          u"udf/basit.udf"_s, u"udf/bom-content.xml"_s}) {
        const QByteArray dosya = test::veri(ad);
        UdfBelge b = UdfBelge::ac(dosya);
        // An unchanged document is written back byte for byte, signature included.
        EXPECT_EQ(b.yaz(), dosya) << ad.toStdString();
        // Rebuilding content.xml from the tokens changes nothing either.
        const QByteArray xml = ad.endsWith(u".xml") ? dosya : girdi(dosya, u"content.xml"_s);
        EXPECT_EQ(b.contentXml(), QString::fromUtf8(xml)) << ad.toStdString();
    }
}

TEST(UdfDuzen, DegisenImzaliBelgeImzasizYazilir)
{
    const QByteArray dosya = test::veri(u"udf/arabuluculuk-basvurusu.udf"_s);
    UdfBelge b = UdfBelge::ac(dosya);
    ASSERT_TRUE(b.imzali());
    const Blok baslik = b.bloklar()[3];
    b.degistir(baslik, u"ARABULUCULUK BAŞVURUSU"_s);
    const QByteArray yazilan = b.yaz();
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(yazilan);
    // After an edit the signature entry is dropped and only content.xml remains.
    ASSERT_EQ(girdiler.size(), 1);
    EXPECT_EQ(girdiler[0].ad, u"content.xml"_s);

    // Only the run offsets after the change differ from the original tags.
    const QString once = QString::fromUtf8(girdi(dosya, u"content.xml"_s));
    const QString sonra = QString::fromUtf8(girdiler[0].veri);
    // Offsets are removed before comparing, so any other difference in the elements section fails
    // the test.
    static const QRegularExpression ofsetler(u"startOffset=\"\\d+\"|length=\"\\d+\""_s);
    auto elementsBolumu = [](QString xml) {
        xml.remove(ofsetler);
        return xml.mid(xml.indexOf(u"<elements"));
    };
    EXPECT_EQ(elementsBolumu(sonra), elementsBolumu(once));

    const UdfBelge okunan = yenidenOku(b);
    EXPECT_EQ(okunan.metin(okunan.bloklar()[3]), u"ARABULUCULUK BAŞVURUSU"_s);
    EXPECT_FALSE(okunan.imzali());
    EXPECT_EQ(okunan.kuyruk(), u"\n"_s);

    // Other entries keep their bytes and their order.
    UdfBelge form = UdfBelge::ac(test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s));
    // Here a document without a signature keeps its other entry and the entry order.
    form.ekle(std::nullopt, u"ek paragraf"_s);
    const QList<ZipGirdisi> formGirdileri = ZipArsivi::oku(form.yaz());
    ASSERT_EQ(formGirdileri.size(), 2);
    EXPECT_EQ(formGirdileri[0].ad, u"documentproperties.xml"_s);
    EXPECT_EQ(formGirdileri[0].veri, form.girdiler()[0].veri);
    EXPECT_EQ(formGirdileri[1].ad, u"content.xml"_s);
    yenidenOku(form);
}

TEST(UdfDuzen, DegisenBelgeHepYenidenYazilir)
{
    // A changed bare content.xml becomes a container; saving keeps it changed.
    UdfBelge b = UdfBelge::ac(test::veri(u"udf/bom-content.xml"_s));
    // A bare content.xml that has been edited is written as a zip. Writing does not clear degisti.
    b.degistir(b.bloklar()[0], u"Merhaba"_s);
    const QByteArray ilk = b.yaz();
    ASSERT_TRUE(ilk.startsWith("PK"));
    EXPECT_TRUE(b.degisti());
    b.degistir(b.bloklar()[0], u"Merhaba dünya"_s);
    const UdfBelge okunan = UdfBelge::ac(b.yaz());
    EXPECT_EQ(okunan.metin(okunan.bloklar()[0]), u"Merhaba dünya"_s);
}

TEST(UdfDuzen, EskiBlokAcilisJetonuylaBulunur)
{
    UdfBelge b = UdfBelge::yeni();
    b.degistir(b.bloklar()[0], u"bir\niki\nüç"_s);
    // The Blok is taken before an insertion shifts block indexes. It still finds its paragraph
    // through the opening token, but only until that paragraph is deleted.
    const Blok iki = b.bloklar()[1];
    b.ekle(b.bloklar()[0], u"araya"_s);
    b.degistir(iki, u"İKİ"_s);
    EXPECT_EQ(blokMetinleri(b), u"bir|araya|İKİ|üç"_s);
    EXPECT_EQ(b.metin(iki), u"İKİ"_s);
    b.sil(iki);
    EXPECT_EQ(hataMetni([&] { b.degistir(iki, u"x"_s); }), u"Blok bulunamadı."_s);
}

TEST(UdfDuzen, ReddedilenDuzenlemeBelgeyiDegistirmez)
{
    // Blocks holding a field or a table are refused. A block from another document or an empty
    // Blok is not found. A format name that is not a plain name is refused before anything is
    // written.
    const QString govde = u"<paragraph>"_s + obekEtiketi(0, 2) + u"</paragraph><paragraph>"_s +
                          obekEtiketi(2, 2, u"fieldName=\"ad\""_s, u"field"_s) +
                          u"</paragraph><table><row><cell>"_s + obekEtiketi(4, 2) +
                          u"</cell></row></table>"_s;
    UdfBelge b = UdfBelge::ac(udfXml(u"a\nb\nc\n"_s, govde));
    UdfBelge silinmis = UdfBelge::yeni();
    const Blok yabanci = silinmis.bloklar()[0];

    const struct {
        const char *ad;
        std::function<void()> islem;
        QString mesaj;
    } durumlar[] = {
        {"alanlı paragraf", [&] { b.degistir(b.bloklar()[1], u"x\ny"_s); }, duzenlenemezBlok},
        {"tablo", [&] { b.degistir(b.bloklar()[2], u"x"_s); }, duzenlenemezBlok},
        {"tablo silinmez", [&] { b.sil(b.bloklar()[2]); }, duzenlenemezBlok},
        {"alan biçimlenmez", [&] { b.bicimle(b.bloklar()[1], u"bold"_s, true); }, duzenlenemezBlok},
        {"başka belgenin bloğu", [&] { b.degistir(yabanci, u"x"_s); }, u"Blok bulunamadı."_s},
        {"başka belgenin bloğuna ekleme", [&] { b.ekle(yabanci, u"x"_s); }, u"Blok bulunamadı."_s},
        {"geçersiz biçim adı", [&] { b.bicimle(b.bloklar()[0], u"bold=\"1\" x"_s, true); },
         u"Biçim adı geçersiz: bold=\"1\" x"_s},
        {"boş blok", [&] { b.sil(Blok{}); }, u"Blok bulunamadı."_s},
    };
    const QString once = tamDurum(b);
    for (const auto &d : durumlar) {
        EXPECT_EQ(hataMetni(d.islem), d.mesaj) << d.ad;
        EXPECT_EQ(tamDurum(b), once) << d.ad;
    }
    EXPECT_FALSE(b.degisti());
}

TEST(UdfDuzen, DuzensizOfsetliBelgeDuzenlenemez)
{
    const QByteArray dosya = udfXml(
        u"0123456789"_s, u"<paragraph>"_s + obekEtiketi(0, 5) + obekEtiketi(3, 5) +
                             u"</paragraph><paragraph>"_s + obekEtiketi(8, 2) + u"</paragraph>"_s);
    UdfBelge b = UdfBelge::ac(dosya);
    const Blok ilk = b.bloklar()[0];
    const QString once = tamDurum(b);
    for (const auto &islem : std::initializer_list<std::function<void()>>{
             [&] { b.degistir(ilk, u"x"_s); }, [&] { b.ekle(ilk, u"x"_s); },
             [&] { b.ekle(std::nullopt, u"x"_s); }, [&] { b.sil(b.bloklar()[1]); },
             [&] { b.bicimle(ilk, u"italic"_s, true); }}) {
        EXPECT_EQ(hataMetni(islem), duzensizOfset);
        EXPECT_EQ(tamDurum(b), once);
    }
    EXPECT_EQ(b.yaz(), dosya);
}

TEST(UdfDuzen, GercekBelgeCesitleriAcilirGosterilirGidipGelir)
{
    // What documents written by the editor carry besides the two real samples.
    const QString bildirimsiz17 =
        u"<template format_id=\"1.7\">\n<content><![CDATA[Sayın Mahkeme\n\n]]></content>"
        u"<properties><pageFormat mediaSizeName=\"1\" leftMargin=\"42.525000000000006\" "
        u"rightMargin=\"42.525000000000006\" topMargin=\"42.525\" bottomMargin=\"42.525\" "
        u"paperOrientation=\"0\" headerFOffset=\"20.0\" footerFOffset=\"20.0\" /></properties>\n"
        u"<elements>\n<paragraph Alignment=\"1\"><content size=\"12\" startOffset=\"0\" "
        u"length=\"14\" /></paragraph>\n</elements>\n<styles/>\n</template>"_s;
    const struct {
        const char *ad;
        QByteArray dosya;
        QString ilkMetin;
    } durumlar[] = {
        {"1.7 bildirimsiz, çözücüsüz, yatay, son satır sonu açıkta", bildirimsiz17.toUtf8(),
         u"Sayın Mahkeme"_s},
        {"imzalı başvuru", test::veri(u"udf/arabuluculuk-basvurusu.udf"_s), u"  "_s},
        {"alanlı ve tablolu form", test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s), u"T.C."_s},
    };
    for (const auto &d : durumlar) {
        UdfBelge b = UdfBelge::ac(d.dosya);
        ASSERT_TRUE(b.duzenlenebilir()) << d.ad;
        EXPECT_EQ(b.metin(b.bloklar()[0]).left(d.ilkMetin.size()), d.ilkMetin) << d.ad;
        // Each sample is first written back unchanged. Then its first plain paragraph is edited
        // and a paragraph is added at the end, and both kuyruk and yatay must survive a round
        // trip.
        EXPECT_EQ(b.yaz(), d.dosya) << d.ad;

        // Edit the first plain paragraph and add one at the end.
        const auto yalin = std::find_if(b.bloklar().cbegin(), b.bloklar().cend(),
                                        [](const Blok &k) { return k.yalinParagraf; });
        ASSERT_NE(yalin, b.bloklar().cend()) << d.ad;
        b.degistir(*yalin, u"Değişen ilk paragraf"_s);
        b.ekle(std::nullopt, u"Eklenen"_s);
        const UdfBelge okunan = yenidenOku(b);
        EXPECT_EQ(okunan.kuyruk(), b.kuyruk()) << d.ad;
        EXPECT_EQ(okunan.sayfaBicimi().yatay, b.sayfaBicimi().yatay) << d.ad;
    }
    EXPECT_TRUE(UdfBelge::ac(bildirimsiz17.toUtf8()).sayfaBicimi().yatay);
}

TEST(UdfDuzen, IkiAyriDegisiklikBicimiKorur)
{
    // A plain indent, the closing in bold italic Arial 14, the line feed plain.
    const QString kapanis = u"Saygılarımla, Av. Ayşe Demir"_s;
    const QString oz = u"family=\"Arial\" size=\"14\" bold=\"true\" italic=\"true\""_s;
    // The runs are a plain indent, a bold italic Arial 14 closing, and a plain newline.
    UdfBelge b = paragraf(u"  "_s + kapanis + u'\n', obekEtiketi(0, 2) +
                                                         obekEtiketi(2, int(kapanis.size()), oz) +
                                                         obekEtiketi(2 + int(kapanis.size()), 1));
    // The changes are "Y" at the start and "X" after the closing. The two changes are handled
    // separately, so the middle run keeps its formatting.
    b.degistir(b.bloklar()[0], u"Y  "_s + kapanis + u'X');
    EXPECT_EQ(obekMetinleri(b, b.bloklar()[0]), (QStringList{u"Y  "_s, kapanis + u'X', u"\n"_s}));
    const UdfBelge okunan = yenidenOku(b);
    const QList<Obek> obekler = okunan.obekler(okunan.bloklar()[0]);
    ASSERT_EQ(obekler.size(), 3);
    EXPECT_TRUE(obekler[1].kalin && obekler[1].italik);
    EXPECT_EQ(obekler[1].aile, u"Arial"_s);
    EXPECT_EQ(obekler[1].boyut, 14.0);
    EXPECT_FALSE(obekler[0].kalin);
}

TEST(UdfDuzen, HerDegisiklikBolgesiKendiObeginde)
{
    // "Ali " plain, "Veli " bold, "Deli\n" italic.
    const QString obekler = obekEtiketi(0, 4) + obekEtiketi(4, 5, u"bold=\"true\""_s) +
                            obekEtiketi(9, 5, u"italic=\"true\""_s);
    const struct {
        const char *ad;
        QString yeni;
        QStringList obekler;
    } durumlar[] = {
        {"her öbekte bir harf", u"Aли Vexli Dely"_s, {u"Aли "_s, u"Vexli "_s, u"Dely\n"_s}},
        {"ortadaki silinir, uçlar değişir", u"XAli Deli!"_s, {u"XAli "_s, u"Deli!\n"_s}},
        {"baş ve son", u"-Ali Veli Deli-"_s, {u"-Ali "_s, u"Veli "_s, u"Deli-\n"_s}},
        {"sınırda iki ekleme", u"Ali 1Veli 2Deli"_s, {u"Ali 1"_s, u"Veli 2"_s, u"Deli\n"_s}},
    };
    for (const auto &d : durumlar) {
        UdfBelge b = paragraf(u"Ali Veli Deli\n"_s, obekler);
        b.degistir(b.bloklar()[0], d.yeni);
        EXPECT_EQ(obekMetinleri(b, b.bloklar()[0]), d.obekler) << d.ad;
        EXPECT_EQ(b.metin(b.bloklar()[0]), d.yeni) << d.ad;
        yenidenOku(b);
    }
}

TEST(UdfDuzen, RastgeleDegisikliklerMetniDogruYazar)
{
    // Whatever the regions, the paragraph holds exactly the new text; long
    // rewrites (beyond the detailed diff) as well.
    std::mt19937 rastgele(12);
    const auto metin = [&](int uzunluk) {
        QString s;
        for (int k = 0; k < uzunluk; ++k)
            s += QChar(u"abcğ ş\t"[rastgele() % 7]);
        return s;
    };
    for (int tur = 0; tur < 300; ++tur) {
        // Rounds 290–299 use 2,500 characters. Other lengths are 3–32, so the modulo by
        // eski.size() never divides by zero.
        const int uzunluk = tur < 290 ? int(rastgele() % 30) + 3 : 2500;
        const QString eski = metin(uzunluk);
        const int a = int(rastgele() % eski.size()), c = int(rastgele() % eski.size());
        // The runs split at a and c into plain, bold and plain. When a equals c the bold run has
        // length 0. The last run's length includes one extra character for the paragraph's
        // newline.
        const QString obekler = obekEtiketi(0, std::min(a, c)) +
                                obekEtiketi(std::min(a, c), std::abs(a - c), u"bold=\"true\""_s) +
                                obekEtiketi(std::max(a, c), int(eski.size()) - std::max(a, c) + 1);
        UdfBelge b = paragraf(eski + u'\n', obekler);
        // The last ones are rewritten whole: too many changes for the detailed diff.
        QString yeni = tur >= 295 ? metin(2400) : eski;
        // Between one and four random splices, each removing up to two characters and inserting up
        // to two.
        for (int k = int(rastgele() % 4); k >= 0; --k) {
            const int yer = int(rastgele() % (yeni.size() + 1));
            yeni.replace(yer, int(rastgele() % 3), metin(int(rastgele() % 3)));
        }
        b.degistir(b.bloklar()[0], yeni);
        ASSERT_EQ(b.metin(b.bloklar()[0]), yeni) << eski.toStdString();
        const UdfBelge okunan = UdfBelge::ac(b.yaz());
        ASSERT_EQ(okunan.metin(okunan.bloklar()[0]), yeni);
    }
}

TEST(UdfDuzen, DuzenDurumunaDonusBelgeyiGeriGetirir)
{
    const QByteArray dosya = test::veri(u"udf/arabuluculuk-basvurusu.udf"_s);
    UdfBelge b = UdfBelge::ac(dosya);
    const QString xml = b.contentXml();
    // duzenDurumu is taken before any edit. The loop picks the last plain paragraph with text, so
    // the deletion removes real content.
    const UdfBelge::DuzenDurumu ilk = b.duzenDurumu();
    Blok paragraf;
    for (const Blok &blok : b.bloklar()) {
        if (blok.yalinParagraf && !b.metin(blok).isEmpty())
            paragraf = blok;
    }
    ASSERT_TRUE(paragraf.dugum);
    const QString silinen = b.metin(paragraf);
    b.bicimle(paragraf, u"bold"_s, true);
    b.sil(paragraf);
    const UdfBelge::DuzenDurumu son = b.duzenDurumu();
    EXPECT_FALSE(son == ilk);
    EXPECT_FALSE(b.contentXml().contains(silinen));

    // Back to the state as read: the very bytes, signature and all.
    b.duzenDurumunaDon(ilk);
    EXPECT_TRUE(b.duzenDurumu() == ilk);
    EXPECT_FALSE(b.degisti());
    EXPECT_EQ(b.yaz(), dosya);
    EXPECT_EQ(b.contentXml(), xml);

    // Going forward again brings the deletion back. The written file must not come back signed.
    b.duzenDurumunaDon(son);
    EXPECT_TRUE(b.degisti());
    EXPECT_FALSE(b.contentXml().contains(silinen));
    EXPECT_FALSE(b.imzali() && UdfBelge::ac(b.yaz()).imzali());
}

TEST(UdfDuzen, DuzenlenenBelgeYazildigiGibiOkunur)
{
    // Attributes in every spelling the reader takes: the writer finds them
    // where the reader does, so moved runs keep one offset each.
    const QString govde =
        u"<paragraph><content startOffset=\"0\" length=\"3\"/></paragraph>"
        u"<paragraph>< content\tlength = '3'  startOffset='3' family=\"a startOffset='9'\" />"
        u"</paragraph>"
        u"<paragraph><content startOffset=\"6\" length=\"3\" startOffset=\"6\"/></paragraph>"_s;
    const struct {
        const char *ad;
        std::function<void(UdfBelge &)> duzenle;
        QString metinler;
    } durumlar[] = {
        {"metin", [](UdfBelge &b) { b.degistir(b.bloklar()[0], u"abXY"_s); }, u"abXY|cd|ef"_s},
        {"kapanış etiketi yazılır",
         [](UdfBelge &b) { b.degistir(b.bloklar()[0], u"a</content>b"_s); },
         u"a</content>b|cd|ef"_s},
        {"yeni paragraf", [](UdfBelge &b) { b.ekle(b.bloklar()[0], u"yeni"_s); },
         u"ab|yeni|cd|ef"_s},
        {"silme", [](UdfBelge &b) { b.sil(b.bloklar()[0]); }, u"cd|ef"_s},
        {"biçim", [](UdfBelge &b) { b.bicimle(b.bloklar()[1], u"bold"_s, true); }, u"ab|cd|ef"_s},
    };
    for (const auto &d : durumlar) {
        UdfBelge b = UdfBelge::ac(udfXml(u"ab\ncd\nef\n"_s, govde));
        ASSERT_TRUE(b.duzenlenebilir()) << d.ad;
        d.duzenle(b);
        EXPECT_EQ(blokMetinleri(b), d.metinler) << d.ad;
        yenidenOku(b);
        // The family value that looks like an attribute is left as it was.
        EXPECT_TRUE(QString::fromUtf8(girdi(b.yaz(), u"content.xml"_s))
                        .contains(u"family=\"a startOffset='9'\""_s))
            << d.ad;
    }
}

TEST(UdfDuzen, AyrilanKarakterYarilariYazildigiGibiOkunur)
{
    // The runs split the emoji's two UTF-16 halves between the first two
    // paragraphs. Together they are written back whole; a half an edit leaves
    // alone becomes U+FFFD, which UTF-8 can carry.
    const QString govde = u"<paragraph>"_s + obekEtiketi(0, 2) + u"</paragraph><paragraph>"_s +
                          obekEtiketi(2, 3) + u"</paragraph><paragraph>"_s + obekEtiketi(5, 2) +
                          u"</paragraph>"_s;
    // When both halves keep their neighbours, they are written together and read back as one
    // character. If an edit separates a half from its partner, that half reads back as U+FFFD.
    const QString yuksek(QChar(0xD83D)), alcak(QChar(0xDE00)), yedek(QChar::ReplacementCharacter);
    const struct {
        const char *ad;
        std::function<void(UdfBelge &)> duzenle;
        QString metinler;
    } durumlar[] = {
        {"başka paragraf", [](UdfBelge &b) { b.degistir(b.bloklar()[2], u"d"_s); },
         u"a"_s + yuksek + u'|' + alcak + u"b|d"_s},
        {"silme", [](UdfBelge &b) { b.sil(b.bloklar()[0]); }, yedek + u"b|c"_s},
        {"araya paragraf", [](UdfBelge &b) { b.ekle(b.bloklar()[0], u"yeni"_s); },
         u"a"_s + yedek + u"|yeni|"_s + yedek + u"b|c"_s},
        {"metin", [](UdfBelge &b) { b.degistir(b.bloklar()[0], u"x"_s); },
         u"x|"_s + yedek + u"b|c"_s},
    };
    for (const auto &d : durumlar) {
        UdfBelge b = UdfBelge::ac(udfXml(u"a\U0001F600b\nc\n"_s, govde));
        ASSERT_TRUE(b.duzenlenebilir()) << d.ad;
        d.duzenle(b);
        EXPECT_EQ(blokMetinleri(b), d.metinler) << d.ad;
        yenidenOku(b);
    }
}
