#include "cekirdek/pdf_cikti.h"
#include "cekirdek/sayfa_duzeni.h"
#include "ortak/test_veri.h"
#include "sayfa_ornekleri.h"
#include "udf_ornek.h"

#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::form17;
using test::obekEtiketi;
using test::paragraflar;
using test::tablo;
using test::udfXml;

namespace {

const YaziTipleri &yaziTipleri()
{
    static const YaziTipleri yt = yaziTipleriniYukle();
    return yt;
}

SayfaDuzeni diz(const UdfBelge &belge)
{
    return sayfalariDiz(belgePlani(belge, yaziTipleri()));
}

PdfBelgesi pdf(const UdfBelge &belge)
{
    auto gorev = [&]() -> QCoro::Task<PdfBelgesi> {
        try {
            PdfBelgesi sonuc = co_await udfdenPdf(belge, yaziTipleri(), u"Sınama"_s);
            co_return sonuc;
        } catch (const UdfHatasi &h) {
            ADD_FAILURE() << h.what();
            co_return PdfBelgesi{};
        }
    };
    return QCoro::waitFor(gorev());
}

// A word as poppler reads it back: its text, its left edge and the bottom of
// its line box (the baseline plus the font's descent).
struct PdfSozcugu {
    QString metin;
    double sol = 0;
    double alt = 0;
};

struct OkunanPdf {
    QList<QSizeF> boyutlar;
    QList<QList<PdfSozcugu>> sayfalar;
};

OkunanPdf oku(const QByteArray &bayt)
{
    OkunanPdf sonuc;
    QTemporaryDir klasor;
    const QString yol = klasor.filePath(u"d.pdf"_s);
    QFile dosya(yol);
    EXPECT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.write(bayt);
    dosya.close();

    QPdfDocument belge;
    EXPECT_EQ(belge.load(yol), QPdfDocument::Error::None);
    for (int i = 0; i < belge.pageCount(); ++i)
        sonuc.boyutlar.append(belge.pagePointSize(i));

    QProcess surec;
    surec.start(u"pdftotext"_s, {u"-bbox"_s, yol, u"-"_s});
    EXPECT_TRUE(surec.waitForFinished(30000));
    const QString xml = QString::fromUtf8(surec.readAllStandardOutput());
    static const QRegularExpression ogeRe(
        u"<page |<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"[\\d.]+\" "
        u"yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    for (auto it = ogeRe.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == u"<page ")
            sonuc.sayfalar.append(QList<PdfSozcugu>());
        else if (!sonuc.sayfalar.isEmpty())
            sonuc.sayfalar.last().append({UdfBelge::xmlCoz(m.captured(3)), m.captured(1).toDouble(),
                                          m.captured(2).toDouble()});
    }
    return sonuc;
}

// Liberation Serif's and Sans's descent, in em (the PDF's font descriptors).
constexpr double inis = 0.216;

// Every word of the layout stands in the PDF where the layout put it,
// within half a point; returns the words that do not.
QStringList yerindeOlmayanlar(const SayfaDuzeni &duzen, const OkunanPdf &okunan)
{
    QStringList eksik;
    for (qsizetype s = 0; s < duzen.sayfalar.size(); ++s) {
        const QList<PdfSozcugu> bos;
        const QList<PdfSozcugu> &pdfde = s < okunan.sayfalar.size() ? okunan.sayfalar[s] : bos;
        for (const SayfaSozcugu &w : duzen.sayfalar[s].sozcukler) {
            const bool var = std::any_of(pdfde.cbegin(), pdfde.cend(), [&](const PdfSozcugu &p) {
                return p.metin == w.metin && std::abs(p.sol - w.taban.x()) <= 0.5 &&
                       std::abs(p.alt - (w.taban.y() + inis * w.boyut)) <= 0.5;
            });
            if (!var)
                eksik.append(u"%1 (sayfa %2, %3, %4)"_s.arg(w.metin)
                                 .arg(s + 1)
                                 .arg(w.taban.x())
                                 .arg(w.taban.y()));
        }
    }
    return eksik;
}

QList<SayfaSozcugu> sozcukler(const SayfaDuzeni &duzen, const QString &metin)
{
    QList<SayfaSozcugu> sonuc;
    for (const DuzenSayfasi &s : duzen.sayfalar) {
        for (const SayfaSozcugu &w : s.sozcukler) {
            if (w.metin == metin)
                sonuc.append(w);
        }
    }
    return sonuc;
}

} // namespace

TEST(SayfaDuzeni, PdfEkraninYerleriniTutar)
{
    for (const test::SayfaOrnegi &d : test::sayfaOrnekleri()) {
        const UdfBelge belge = UdfBelge::ac(d.dosya);
        const SayfaDuzeni duzen = diz(belge);
        const PdfBelgesi cikti = pdf(belge);
        const OkunanPdf okunan = oku(cikti.bayt);
        EXPECT_EQ(duzen.sayfalar.size(), d.sayfa) << d.ad;
        EXPECT_EQ(cikti.sayfaSayisi, duzen.sayfalar.size()) << d.ad;
        ASSERT_EQ(okunan.boyutlar.size(), duzen.sayfalar.size()) << d.ad;
        EXPECT_NEAR(duzen.kagit.width(), d.kagit.width(), 0.01) << d.ad;
        EXPECT_NEAR(duzen.kagit.height(), d.kagit.height(), 0.01) << d.ad;
        for (const QSizeF &b : okunan.boyutlar) {
            EXPECT_NEAR(b.width(), d.kagit.width(), 0.5) << d.ad;
            EXPECT_NEAR(b.height(), d.kagit.height(), 0.5) << d.ad;
        }
        qsizetype sozcuk = 0;
        for (const DuzenSayfasi &s : duzen.sayfalar)
            sozcuk += s.sozcukler.size();
        EXPECT_GE(sozcuk, 4) << d.ad;
        EXPECT_EQ(yerindeOlmayanlar(duzen, okunan).join(u", "_s), QString()) << d.ad;
    }
}

TEST(SayfaDuzeni, SekmeliFormunIkiNoktalariHizalanir)
{
    // TabSet="18.0:0:0,69.0:2:0,136.0:0:0": after a label of any length the
    // colon stands at 136 points from the margin.
    const SayfaDuzeni duzen =
        diz(UdfBelge::ac(test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s)));
    int hizali = 0;
    for (const SayfaSozcugu &w : sozcukler(duzen, u":"_s))
        hizali += std::abs(w.taban.x() - (70.875 + 136)) < 0.01;
    EXPECT_GE(hizali, 10);
}

TEST(SayfaDuzeni, TabloKenarligiVeGenislikleri)
{
    const SayfaDuzeni cerceveli = diz(UdfBelge::ac(tablo(u"<table>"_s)));
    const SayfaDuzeni cercevesiz = diz(UdfBelge::ac(tablo(u"<table border=\"borderNone\">"_s)));
    EXPECT_FALSE(cerceveli.sayfalar[0].cizgiler.isEmpty());
    EXPECT_TRUE(cercevesiz.sayfalar[0].cizgiler.isEmpty());
    // Equal columns without widths; the stated widths otherwise.
    const double sol = 70.875 + 3;
    EXPECT_NEAR(sozcukler(cerceveli, u"Hücre01"_s)[0].taban.x() - sol,
                (595.2756 - 70.875 - 42.525) / 2, 0.01);
    const SayfaDuzeni genislikli = diz(UdfBelge::ac(tablo(u"<table columnSpans=\"100,300\">"_s)));
    EXPECT_NEAR(sozcukler(genislikli, u"Hücre01"_s)[0].taban.x() - sol, 100, 0.01);
    EXPECT_NEAR(sozcukler(genislikli, u"Hücre10"_s)[0].taban.x(), sol, 0.01);
}

TEST(SayfaDuzeni, UstVeAltBilgiHerSayfada)
{
    QStringList uzun;
    for (int i = 1; i <= 120; ++i)
        uzun.append(u"Satır %1"_s.arg(i));
    const QString ustAlt = u"<header><paragraph>"_s + obekEtiketi(0, 6) +
                           u"</paragraph></header>"_s + u"<footer><paragraph>"_s +
                           obekEtiketi(6, 4) + u"</paragraph></footer>"_s;
    const SayfaDuzeni duzen = diz(UdfBelge::ac(
        paragraflar(uzun, u"<pageFormat headerFOffset=\"30\" footerFOffset=\"25\" />"_s,
                    u"<paragraph>"_s, ustAlt, u"Üstte\nAlt\n"_s)));
    ASSERT_GE(duzen.sayfalar.size(), 2);
    const QList<SayfaSozcugu> ust = sozcukler(duzen, u"Üstte"_s);
    const QList<SayfaSozcugu> alt = sozcukler(duzen, u"Alt"_s);
    ASSERT_EQ(ust.size(), duzen.sayfalar.size());
    ASSERT_EQ(alt.size(), duzen.sayfalar.size());
    for (qsizetype i = 0; i < ust.size(); ++i) {
        EXPECT_NEAR(ust[i].taban.y(), ust[0].taban.y(), 0.001);
        EXPECT_GT(ust[i].taban.y(), 30);
        EXPECT_LT(ust[i].taban.y(), 30 + 12);
        EXPECT_NEAR(alt[i].taban.y(), alt[0].taban.y(), 0.001);
        EXPECT_LT(alt[i].taban.y(), 841.89 - 25);
        EXPECT_GT(alt[i].taban.y(), 841.89 - 25 - 14);
    }
    // The body stays between them.
    for (const DuzenSayfasi &s : duzen.sayfalar) {
        for (const SayfaSozcugu &w : s.sozcukler) {
            if (w.metin == u"Satır") {
                EXPECT_GT(w.taban.y(), ust[0].taban.y() + 3);
                EXPECT_LT(w.taban.y(), alt[0].taban.y() - 10);
            }
        }
    }
}

// A footer that asks for the page number shows each page's own, centred at
// the footer's foot, in the font it names; the count comes from the whole
// document, and a start number and a text before it are kept.
TEST(SayfaDuzeni, AltBilgideSayfaNumarasi)
{
    QStringList uzun;
    for (int i = 1; i <= 120; ++i)
        uzun.append(u"Satır %1"_s.arg(i));
    const auto belge = [&](const QString &ek) {
        const QString altBilgi = u"<footer pageNumber-spec=\"BSP32_2088\" "_s + ek +
                                 u" pageNumber-fontFace=\"Arial\" pageNumber-fontSize=\"9\" "
                                 u"pageNumber-fontBold=\"true\"><paragraph>"_s +
                                 obekEtiketi(0, 4) + u"</paragraph></footer>"_s;
        return UdfBelge::ac(paragraflar(uzun, u"<pageFormat footerFOffset=\"25\" />"_s,
                                        u"<paragraph>"_s, altBilgi, u"Alt\n"_s));
    };
    const SayfaDuzeni duzen = diz(belge(u"pageNumber-seperator=\"/\""_s));
    const qsizetype toplam = duzen.sayfalar.size();
    ASSERT_GE(toplam, 3);
    const double orta = 70.875 + (595.2756 - 70.875 - 42.525) / 2;
    for (qsizetype i = 0; i < toplam; ++i) {
        const QString numara = u"%1/%2"_s.arg(i + 1).arg(toplam);
        const auto &w = duzen.sayfalar[i].sozcukler;
        const auto bulunan = std::find_if(w.cbegin(), w.cend(),
                                          [&](const SayfaSozcugu &s) { return s.metin == numara; });
        ASSERT_NE(bulunan, w.cend()) << numara.toStdString();
        EXPECT_NEAR(bulunan->boyut, 9, 0.001);
        // Its line's foot at the footer's foot, its middle at the text area's.
        EXPECT_LT(bulunan->taban.y(), 841.89 - 25 - 9 * 0.212);
        EXPECT_GT(bulunan->taban.y(), 841.89 - 25 - 9 * 0.45);
        EXPECT_GT(bulunan->taban.x(), orta - 20);
        EXPECT_LT(bulunan->taban.x(), orta);
        EXPECT_EQ(sozcukler(duzen, numara).size(), 1);
    }
    // Without a separator only the page's own number; counted from the start.
    const SayfaDuzeni baska =
        diz(belge(u"pageNumber-foreStr=\"Sayfa \" pageNumber-pageStartNumStr=\"500\""_s));
    EXPECT_EQ(sozcukler(baska, u"Sayfa"_s).size(), toplam);
    EXPECT_EQ(sozcukler(baska, u"500"_s).size(), 1);
    EXPECT_EQ(sozcukler(baska, u"%1"_s.arg(499 + toplam)).size(), 1);
    // No pageNumber-spec, no number.
    const SayfaDuzeni yok = diz(UdfBelge::ac(paragraflar(uzun, u"<pageFormat />"_s)));
    EXPECT_TRUE(sozcukler(yok, u"1/%1"_s.arg(yok.sayfalar.size())).isEmpty());
}

// Paragraphs and runs take what they do not state from their style, the
// style's parent and the document's own style, in that order; a chain that
// comes back on itself ends.
TEST(SayfaDuzeni, BicemlerUygulanir)
{
    const QString metin = u"Gövde\nBaşlık ince\nDöngü\n"_s;
    const QString xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
        u"<content><![CDATA["_s +
        metin +
        u"]]></content><properties><pageFormat /></properties>"
        u"<elements resolver=\"govde\">"
        u"<paragraph><content startOffset=\"0\" length=\"6\" /></paragraph>"
        u"<paragraph resolver=\"baslik\"><content startOffset=\"6\" length=\"7\" />"
        u"<content size=\"10\" resolver=\"ince\" startOffset=\"13\" length=\"5\" />"
        u"</paragraph>"
        u"<paragraph resolver=\"a\"><content startOffset=\"18\" length=\"6\" /></paragraph>"
        u"</elements><styles>"
        u"<style name=\"default\" family=\"Dialog\" size=\"12\" />"
        u"<style name=\"govde\" family=\"Arial\" size=\"14\" />"
        u"<style name=\"baslik\" resolver=\"govde\" bold=\"true\" SpaceAbove=\"20\" "
        u"Alignment=\"1\" />"
        u"<style name=\"ince\" bold=\"false\" italic=\"true\" size=\"30\" />"
        u"<style name=\"a\" resolver=\"b\" size=\"16\" /><style name=\"b\" resolver=\"a\" />"
        u"</styles></template>"_s;
    const DuzenPlani plan = belgePlani(UdfBelge::ac(xml.toUtf8()), yaziTipleri());
    ASSERT_EQ(plan.ogeler.size(), 3);
    const DuzenParagrafi &govde = plan.ogeler[0].paragraf;
    ASSERT_EQ(govde.parcalar.size(), 1);
    EXPECT_EQ(govde.parcalar[0].boyut, 14);
    EXPECT_EQ(govde.parcalar[0].yazi.aile, u"Liberation Sans"_s);
    EXPECT_FALSE(govde.parcalar[0].yazi.kalin);
    EXPECT_EQ(govde.ustBosluk, 0);

    const DuzenParagrafi &baslik = plan.ogeler[1].paragraf;
    EXPECT_EQ(baslik.ustBosluk, 20);
    EXPECT_EQ(baslik.hiza, 1);
    ASSERT_EQ(baslik.parcalar.size(), 2);
    EXPECT_TRUE(baslik.parcalar[0].yazi.kalin);
    EXPECT_EQ(baslik.parcalar[0].boyut, 14);
    EXPECT_EQ(baslik.parcalar[0].yazi.aile, u"Liberation Sans"_s);
    // The run's own size wins over its style's; its style's bold over the
    // paragraph's.
    EXPECT_EQ(baslik.parcalar[1].boyut, 10);
    EXPECT_FALSE(baslik.parcalar[1].yazi.kalin);
    EXPECT_TRUE(baslik.parcalar[1].yazi.italik);

    EXPECT_EQ(plan.ogeler[2].paragraf.parcalar[0].boyut, 16);
    // The screen and the PDF draw it so: the bold sans title, centred.
    const SayfaDuzeni duzen = sayfalariDiz(plan);
    EXPECT_EQ(sozcukler(duzen, u"Başlık"_s)[0].boyut, 14);
}

TEST(SayfaDuzeni, FormDegerleriAlanAdlarininYerinde)
{
    const QByteArray dosya = form17();
    const UdfBelge belge = UdfBelge::ac(dosya);
    EXPECT_EQ(belge.formVerileri().value(u"dosyaNo"_s), u"2026/17 & Esas"_s);
    const SayfaDuzeni duzen = diz(belge);
    QStringList metin;
    for (const SayfaSozcugu &w : duzen.sayfalar[0].sozcukler)
        metin.append(w.metin);
    // A field cut into several runs shows its value once.
    EXPECT_EQ(metin.join(u' '), u"Adı Soyadı : AHMET YILMAZ Dosya No : 2026/17 & Esas"_s);
    // Values after the tab stop at 100 points.
    EXPECT_NEAR(sozcukler(duzen, u"AHMET"_s)[0].taban.x(),
                sozcukler(duzen, u"2026/17"_s)[0].taban.x(), 0.01);
    // Shown, never written: the file stays as read.
    EXPECT_EQ(UdfBelge::ac(dosya).yaz(), dosya);

    // Without a data block the text is shown as it stands.
    const UdfBelge yeni = UdfBelge::ac(test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s));
    EXPECT_TRUE(yeni.formVerileri().isEmpty());
    EXPECT_FALSE(sozcukler(diz(yeni), u"2026/00000"_s).isEmpty());
}

TEST(SayfaDuzeni, SayfaBicimiElementsSonrasindaDa)
{
    // Properties after the elements section; a paper the table does not know
    // stays A4.
    const QByteArray sonra =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">\n"
        u"<content><![CDATA[a\n]]></content>\n<elements><paragraph>"_s.toUtf8() +
        obekEtiketi(0, 2).toUtf8() +
        "</paragraph></elements><properties><pageFormat mediaSizeName=\"A3\" "
        "leftMargin=\"10\" headerFOffset=\"33\" /></properties></template>";
    const SayfaBicimi b = UdfBelge::ac(sonra).sayfaBicimi();
    EXPECT_DOUBLE_EQ(b.solKenar, 10);
    EXPECT_DOUBLE_EQ(b.ustBilgiKonumu, 33);
    EXPECT_NEAR(b.kagitYukseklik, 1190.55, 0.01);
}

TEST(SayfaDuzeni, KagitAdlari)
{
    // The editor's "1" in any numeric spelling is A4; its other numbers are
    // unknown and keep A4, as do unknown names; JIS B is not ISO B.
    const struct {
        const char *ad;
        QSizeF kagit;
    } durumlar[] = {
        {"1", {595.28, 841.89}},      {" 01 ", {595.28, 841.89}},    {"1.0", {595.28, 841.89}},
        {"0", {595.28, 841.89}},      {"2", {595.28, 841.89}},       {"7", {595.28, 841.89}},
        {"-1", {595.28, 841.89}},     {"A3", {841.89, 1190.55}},     {"iso-a5", {419.53, 595.28}},
        {"A6", {297.64, 419.53}},     {"iso-b4", {708.66, 1000.63}}, {"jis-b4", {728.50, 1031.81}},
        {"JIS-B5", {515.91, 728.50}}, {"na-letter", {612, 792}},     {"na-legal", {612, 1008}},
        {"executive", {522, 756}},    {"tabloid", {792, 1224}},      {"kağıt", {595.28, 841.89}},
    };
    for (const auto &d : durumlar) {
        const SayfaBicimi b =
            UdfBelge::ac(
                udfXml(u"a\n"_s, u"<paragraph>"_s + obekEtiketi(0, 2) + u"</paragraph>"_s,
                       u"<pageFormat mediaSizeName=\"%1\" />"_s.arg(QString::fromUtf8(d.ad))))
                .sayfaBicimi();
        EXPECT_NEAR(b.kagitGenislik, d.kagit.width(), 0.01) << d.ad;
        EXPECT_NEAR(b.kagitYukseklik, d.kagit.height(), 0.01) << d.ad;
    }
}

// A row taller than a page begins where it stands and its cell's lines go
// on at the top of the next page, each part closed by its own lines; the
// short cell stays on the first part and nothing falls past a page's foot.
TEST(SayfaDuzeni, SayfayaSigmayanSatirBolunur)
{
    const SayfaDuzeni duzen = diz(UdfBelge::ac(test::bolunenSatirliTablo()));
    ASSERT_EQ(duzen.sayfalar.size(), 2);
    const double ust = 42.525, alt = 841.89 - 42.525; // the default margins
    QList<int> sayfalar;
    for (int i = 1; i <= 60; ++i) {
        for (qsizetype s = 0; s < 2; ++s) {
            for (const SayfaSozcugu &w : duzen.sayfalar[s].sozcukler) {
                if (w.metin == u"Devam%1"_s.arg(i)) {
                    sayfalar.append(int(s));
                    EXPECT_GT(w.taban.y(), ust) << i;
                    EXPECT_LT(w.taban.y(), alt) << i;
                }
            }
        }
    }
    ASSERT_EQ(sayfalar.size(), 60);
    EXPECT_TRUE(std::is_sorted(sayfalar.cbegin(), sayfalar.cend()));
    EXPECT_EQ(sayfalar.first(), 0);
    EXPECT_EQ(sayfalar.last(), 1);
    // The part on the second page starts at its top, inside the lines.
    const qsizetype ilk = sayfalar.indexOf(1) + 1;
    const SayfaSozcugu w = sozcukler(duzen, u"Devam%1"_s.arg(ilk)).first();
    EXPECT_NEAR(w.taban.y(), ust + 3 + 12 * 0.891, 0.5);
    EXPECT_EQ(sozcukler(duzen, u"Kısa"_s).size(), 1);
    EXPECT_LT(sozcukler(duzen, u"Kısa"_s)[0].taban.y(), alt);
    for (const DuzenSayfasi &s : duzen.sayfalar) {
        EXPECT_FALSE(s.cizgiler.isEmpty());
        for (const QLineF &c : s.cizgiler)
            EXPECT_LE(std::max(c.y1(), c.y2()), alt + 0.01);
    }
    EXPECT_EQ(sozcukler(duzen, u"Sonraki"_s).size(), 1);
}

TEST(SayfaDuzeni, UzunHucreSayfalarBoyuSurer)
{
    // A cell of 20,000 words in one row runs over as many pages as it needs,
    // every word on a page, and the paragraph after it follows.
    const QString uzun = QString(u"söz "_s).repeated(20'000);
    const QByteArray dosya =
        udfXml(uzun + u"\nsonra\n"_s,
               u"<table><row><cell><paragraph>"_s + obekEtiketi(0, int(uzun.size() + 1)) +
                   u"</paragraph></cell></row></table><paragraph>"_s +
                   obekEtiketi(int(uzun.size() + 1), 6) + u"</paragraph>"_s,
               u"<pageFormat />"_s);
    const SayfaDuzeni duzen = diz(UdfBelge::ac(dosya));
    EXPECT_GT(duzen.sayfalar.size(), 10);
    EXPECT_EQ(sozcukler(duzen, u"söz"_s).size(), 20'000);
    const QList<SayfaSozcugu> sonra = sozcukler(duzen, u"sonra"_s);
    ASSERT_EQ(sonra.size(), 1);
    EXPECT_EQ(duzen.sayfalar.last().sozcukler.last().metin, u"sonra"_s);
}
