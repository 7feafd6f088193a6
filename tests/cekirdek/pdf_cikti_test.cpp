/*
 * Tests the conversion of a UDF document into a PDF. Each test builds UDF XML with paragraflar or
 * udfXml and obekEtiketi, or loads a sample file. It converts the document synchronously through
 * uret. It then reads the bytes back through OkunanPdf, which uses QtPdf for text boxes and
 * metadata and the poppler tools pdffonts and pdfimages for fonts and images. Conversion errors
 * come back as the message in Uretilen::hata rather than as exceptions. Every position checked is
 * in points from the page's top left.
 */
#include "cekirdek/pdf_cikti.h"
#include "ortak/test_veri.h"
#include "udf_ornek.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::obekEtiketi;
using test::udfXml;

namespace {

// Loads the fonts once, on the first call, and every test then shares that one map; a test that
// needs to change it works on a copy.
const YaziTipleri &yaziTipleri()
{
    static const YaziTipleri yt = yaziTipleriniYukle();
    return yt;
}

// Holds either a filled pdf with an empty hata, or the UdfHatasi message with a default pdf; tests
// check that hata is empty before they read pdf.
struct Uretilen {
    PdfBelgesi pdf;
    QString hata;
};

// waitFor must not see an exception: it is caught inside the coroutine. The
// awaited value is named first (GCC 12 and co_await inside braces).
Uretilen uret(const UdfBelge &belge, const YaziTipleri &yt = yaziTipleri(),
              const QString &baslik = u"Dilekçe"_s)
{
    // The lambda captures by reference; the references stay valid because waitFor runs the task to
    // its end before uret returns.
    auto gorev = [&]() -> QCoro::Task<Uretilen> {
        try {
            PdfBelgesi pdf = co_await udfdenPdf(belge, yt, baslik);
            co_return Uretilen{std::move(pdf), {}};
        } catch (const UdfHatasi &h) {
            co_return Uretilen{{}, h.mesaj()};
        }
    };
    return QCoro::waitFor(gorev());
}

// The produced file on disk, read back with QtPdf and poppler.
class OkunanPdf {
public:
    // The bytes go to a real file because pdffonts and pdfimages take a path. Failures are EXPECTs
    // rather than ASSERTs, so the object still gets built and the later checks fail on their own.
    explicit OkunanPdf(const QByteArray &bayt)
    {
        EXPECT_TRUE(m_klasor.isValid());
        m_yol = m_klasor.filePath(u"cikti.pdf"_s);
        QFile dosya(m_yol);
        EXPECT_TRUE(dosya.open(QIODevice::WriteOnly));
        dosya.write(bayt);
        dosya.close();
        EXPECT_EQ(m_pdf.load(m_yol), QPdfDocument::Error::None);
    }

    // Page indexes start at zero.
    int sayfaSayisi() const { return m_pdf.pageCount(); }
    QSizeF boyut(int sayfa) const { return m_pdf.pagePointSize(sayfa); }
    QString metin(int sayfa) { return m_pdf.getAllText(sayfa).text(); }
    QString bilgi(QPdfDocument::MetaDataField alan) const
    {
        return m_pdf.metaData(alan).toString();
    }
    QDateTime tarih() const
    {
        return m_pdf.metaData(QPdfDocument::MetaDataField::CreationDate).toDateTime();
    }

    // The boxes of every occurrence of the text on the page, in points from
    // the page's top left.
    QList<QRectF> kutular(int sayfa, const QString &aranan)
    {
        // The search runs on the text that QtPdf extracts, and the index found there is handed
        // back to getSelectionAtIndex. Starting the next search at i + 1 counts overlapping hits,
        // so "aa" in "aaa" gives two boxes.
        const QString tum = metin(sayfa);
        QList<QRectF> sonuc;
        for (qsizetype i = tum.indexOf(aranan); i >= 0; i = tum.indexOf(aranan, i + 1))
            sonuc.append(
                m_pdf.getSelectionAtIndex(sayfa, int(i), int(aranan.size())).boundingRectangle());
        return sonuc;
    }

    // When the text is missing, the EXPECT reports it together with the page text, and value(0)
    // returns an empty QRectF, so the test goes on with zero coordinates.
    QRectF kutu(int sayfa, const QString &aranan)
    {
        const QList<QRectF> hepsi = kutular(sayfa, aranan);
        EXPECT_FALSE(hepsi.isEmpty())
            << aranan.toStdString() << " not in: " << metin(sayfa).toStdString();
        return hepsi.value(0);
    }

    // The file path is always appended as the last argument. Waiting is capped at 30 seconds, and
    // a program that fails to start also shows up as a failed wait.
    QString calistir(const QString &program, const QStringList &argumanlar = {}) const
    {
        QProcess surec;
        surec.start(program, argumanlar + QStringList{m_yol});
        EXPECT_TRUE(surec.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(surec.exitCode(), 0) << program.toStdString();
        return QString::fromUtf8(surec.readAllStandardOutput());
    }

    // Embedded font names without their subset prefix.
    QStringList yaziTipleri() const
    {
        // pdffonts prints two header lines before the fonts, so parsing starts at index 2, and the
        // first space-separated field is the name. For example, "ABCDEF+LiberationSans" becomes
        // "LiberationSans"; repeated names are kept once, and the list is sorted for comparison.
        QStringList adlar;
        const QStringList satirlar = calistir(u"pdffonts"_s).split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 2; i < satirlar.size(); ++i) {
            QString ad = satirlar[i].section(u' ', 0, 0);
            ad.remove(QRegularExpression(u"^[A-Z]{6}\\+"_s));
            if (!adlar.contains(ad))
                adlar.append(ad);
        }
        adlar.sort();
        return adlar;
    }

private:
    // Members are destroyed in reverse order, so m_pdf releases the file before the directory and
    // its file are removed.
    QTemporaryDir m_klasor;
    QString m_yol;
    QPdfDocument m_pdf;
};

// A document of plain paragraphs, one line of text each, with run attributes.
QByteArray paragraflar(const QList<std::pair<QString, QString>> &satirlar,
                       const QString &sayfa = u"<pageFormat paperOrientation=\"1\" />"_s,
                       const QString &acilis = u"<paragraph>"_s)
{
    // Each line becomes one paragraph whose run starts at the text length so far and covers the
    // line plus its newline. For example, {"A","B"} gives runs (0,2) and (2,2) over "A\nB\n"; ek
    // is added to the run's attributes.
    QString metin;
    QString govde;
    for (const auto &[satir, ek] : satirlar) {
        govde +=
            acilis + obekEtiketi(int(metin.size()), int(satir.size() + 1), ek) + u"</paragraph>"_s;
        metin += satir + u'\n';
    }
    return udfXml(metin, govde, sayfa);
}

QByteArray pngResim(int genislik, int yukseklik)
{
    // Builds a solid red image of the given pixel size; the tests check its pixel count through
    // pdfimages.
    QImage resim(genislik, yukseklik, QImage::Format_RGB32);
    resim.fill(Qt::red);
    QByteArray bayt;
    QBuffer tampon(&bayt);
    tampon.open(QIODevice::WriteOnly);
    resim.save(&tampon, "PNG");
    return bayt;
}

} // namespace

// Families map onto the Liberation serif, sans and mono faces. A style missing from the map falls
// back to the family's regular face, and an empty family or an empty map gives Serif-Regular. Bold
// Courier New is expected as Mono-Regular.
TEST(PdfCikti, YaziTipiSecimi)
{
    // A copy, so removing Sans-Bold leaves the shared map untouched.
    YaziTipleri eksik = yaziTipleri();
    eksik.remove(u"LiberationSans-Bold"_s);
    const struct {
        QString aile;
        bool kalin;
        bool italik;
        const YaziTipleri *harita;
        QString beklenen;
    } durumlar[] = {
        {u"Times New Roman"_s, true, true, &yaziTipleri(), u"LiberationSerif-BoldItalic"_s},
        {u"Courier New"_s, true, false, &yaziTipleri(), u"LiberationMono-Regular"_s},
        {u"Tahoma"_s, false, false, &yaziTipleri(), u"LiberationSans-Regular"_s},
        {u"Arial"_s, false, true, &yaziTipleri(), u"LiberationSans-Italic"_s},
        {u"Arial"_s, true, false, &eksik, u"LiberationSans-Regular"_s},
        {u""_s, false, false, &yaziTipleri(), u"LiberationSerif-Regular"_s},
        {u"Arial"_s, false, false, nullptr, u"LiberationSerif-Regular"_s},
    };
    // Stands in for the row whose harita is nullptr, testing choice from an empty map.
    const YaziTipleri bos;
    for (const auto &d : durumlar)
        EXPECT_EQ(pdfYaziTipiSec(d.harita ? *d.harita : bos, d.aile, d.kalin, d.italik), d.beklenen)
            << d.aile.toStdString() << d.kalin << d.italik;
    // The names the converter needs must match the loaded map's keys exactly. Each font must also
    // be larger than 100000 bytes, so an empty or truncated file fails.
    QStringList adlar = pdfYaziTipiAdlari();
    adlar.sort();
    EXPECT_EQ(yaziTipleri().keys(), adlar);
    for (const QString &ad : pdfYaziTipiAdlari())
        EXPECT_GT(yaziTipleri().value(ad).size(), 100000) << ad.toStdString();
}

// Orientation 1 gives portrait A4 (595×842), while 0 and 2 give landscape. Without attributes, the
// margins are 70.875 on the left and 42.525 on top.
TEST(PdfCikti, SayfaBoyutuYonuVeKenarlar)
{
    const struct {
        const char *ad;
        QString sayfa;
        QSizeF boyut;
        QPointF kose; // where the text starts
    } durumlar[] = {
        {"dikey, varsayılan kenarlar",
         u"<pageFormat paperOrientation=\"1\" />"_s,
         {595, 842},
         {70.875, 42.525}},
        {"yön 2 yatay",
         u"<pageFormat paperOrientation=\"2\" leftMargin=\"100\" topMargin=\"60\" />"_s,
         {842, 595},
         {100, 60}},
        {"yön 0 yatay",
         u"<pageFormat paperOrientation=\"0\" leftMargin=\"42.525000000000006\" topMargin=\"80\" />"_s,
         {842, 595},
         {42.525, 80}},
    };
    for (const auto &d : durumlar) {
        // Both the page count that the converter reports and the one QtPdf reads must be 1.
        const Uretilen u = uret(UdfBelge::ac(paragraflar({{u"Hüküm"_s, {}}}, d.sayfa)));
        ASSERT_EQ(u.hata, QString()) << d.ad;
        OkunanPdf pdf(u.pdf.bayt);
        ASSERT_EQ(pdf.sayfaSayisi(), 1) << d.ad;
        EXPECT_EQ(u.pdf.sayfaSayisi, 1) << d.ad;
        EXPECT_NEAR(pdf.boyut(0).width(), d.boyut.width(), 1) << d.ad;
        EXPECT_NEAR(pdf.boyut(0).height(), d.boyut.height(), 1) << d.ad;
        const QRectF kutu = pdf.kutu(0, u"Hüküm"_s);
        EXPECT_NEAR(kutu.left(), d.kose.x(), 1.5) << d.ad;
        // The first line's top: the margin plus what the taller line spacing adds.
        EXPECT_GT(kutu.top(), d.kose.y()) << d.ad;
        // The 8-point upper bound leaves room for the extra line spacing only.
        EXPECT_LT(kutu.top(), d.kose.y() + 8) << d.ad;
    }
}

TEST(PdfCikti, YaziTipleriGomulur)
{
    // Three of the four runs are expected to embed as plain family names; only the bold italic
    // serif keeps a style suffix. Bold Courier New comes out as plain LiberationMono, as
    // YaziTipiSecimi expects.
    const Uretilen u = uret(UdfBelge::ac(paragraflar({
        {u"kalın eğik"_s, u"family=\"Times New Roman\" bold=\"true\" italic=\"true\""_s},
        {u"kalın daktilo"_s, u"family=\"Courier New\" bold=\"true\""_s},
        {u"tahoma"_s, u"family=\"Tahoma\""_s},
        {u"öntanımlı ğüşıöç"_s, {}},
    })));
    ASSERT_EQ(u.hata, QString());
    OkunanPdf pdf(u.pdf.bayt);
    EXPECT_EQ(pdf.yaziTipleri(),
              (QStringList{u"LiberationMono"_s, u"LiberationSans"_s, u"LiberationSerif"_s,
                           u"LiberationSerif-BoldItalic"_s}));
    // Turkish letters must come back in the extracted text, so the glyph-to-character mapping must
    // survive embedding.
    EXPECT_TRUE(pdf.metin(0).contains(u"öntanımlı ğüşıöç"_s));
}

TEST(PdfCikti, BasliklarVeMetinler)
{
    // The header's top 30 points below the page's, the footer's bottom 25
    // above its foot; the body starts below the header when that reaches
    // past the top margin.
    const QByteArray dosya = udfXml(u"ÜST\ngövde\nALT\n"_s,
                                    u"<header><paragraph>"_s + obekEtiketi(0, 4) +
                                        u"</paragraph></header><paragraph>"_s + obekEtiketi(4, 6) +
                                        u"</paragraph><footer><paragraph>"_s + obekEtiketi(10, 4) +
                                        u"</paragraph></footer>"_s,
                                    u"<pageFormat topMargin=\"36\" headerFOffset=\"30\" "
                                    u"footerFOffset=\"25\" />"_s);
    // The creation date must fall inside a window reaching two seconds either side of the
    // conversion.
    const QDateTime once = QDateTime::currentDateTimeUtc().addSecs(-2);
    const Uretilen u = uret(UdfBelge::ac(dosya), yaziTipleri(), u"Karar örneği"_s);
    ASSERT_EQ(u.hata, QString());
    OkunanPdf pdf(u.pdf.bayt);
    const QRectF ust = pdf.kutu(0, u"ÜST"_s);
    const QRectF govde = pdf.kutu(0, u"gövde"_s);
    const QRectF alt = pdf.kutu(0, u"ALT"_s);
    // The header's top lies between 30 and 34 points. The body starts below both the header and 42
    // points, and the footer's bottom sits within 5 points above 841.89 − 25.
    EXPECT_GT(ust.top(), 30);
    EXPECT_LT(ust.top(), 30 + 4);
    EXPECT_GT(govde.top(), ust.bottom());
    EXPECT_GT(govde.top(), 30 + 12);
    EXPECT_LT(alt.bottom(), 841.89 - 25);
    EXPECT_GT(alt.bottom(), 841.89 - 25 - 5);
    EXPECT_EQ(pdf.bilgi(QPdfDocument::MetaDataField::Title), u"Karar örneği"_s);
    EXPECT_EQ(pdf.bilgi(QPdfDocument::MetaDataField::Creator), u"Mirvane"_s);
    // The writer names itself as the producer.
    EXPECT_TRUE(pdf.bilgi(QPdfDocument::MetaDataField::Producer).startsWith(u"Qt"_s));
    const QDateTime yazilan = pdf.tarih();
    EXPECT_GE(yazilan, once);
    EXPECT_LE(yazilan, QDateTime::currentDateTimeUtc().addSecs(2));
}

TEST(PdfCikti, BosParagrafSatirYeriniKorur)
{
    const QString ek = u"family=\"Arial\""_s;
    // Two single-line paragraphs, compared against the same two with an empty paragraph between
    // them.
    const Uretilen bitisik = uret(UdfBelge::ac(paragraflar({{u"A"_s, ek}, {u"B"_s, ek}})));
    const Uretilen arali =
        uret(UdfBelge::ac(paragraflar({{u"A"_s, ek}, {u""_s, ek}, {u"B"_s, ek}})));
    OkunanPdf a(bitisik.pdf.bayt);
    OkunanPdf b(arali.pdf.bayt);
    // A line of the paragraph's 12-point serif: 1.149 em.
    EXPECT_NEAR(b.kutu(0, u"B"_s).top() - a.kutu(0, u"B"_s).top(), 1.149 * 12, 0.5);
}

TEST(PdfCikti, SatirAraligiVeHizalama)
{
    // Long enough to wrap over several lines, so justification shows on every line but the last.
    const QString uzun = QString(u"uzun bir cümle "_s).repeated(20).trimmed();
    // Alignment 1, 2 and 3.
    QString metin;
    QString govde;
    const QStringList satirlar = {u"Ortada"_s, u"Sağda"_s, uzun};
    // Alignment 1 is expected centred, 2 right-aligned and 3 justified.
    for (int i = 0; i < 3; ++i) {
        govde += u"<paragraph Alignment=\"%1\">"_s.arg(i + 1) +
                 obekEtiketi(int(metin.size()), int(satirlar[i].size() + 1)) + u"</paragraph>"_s;
        metin += satirlar[i] + u'\n';
    }
    const Uretilen hizali = uret(UdfBelge::ac(udfXml(metin, govde, u"<pageFormat />"_s)));
    ASSERT_EQ(hizali.hata, QString());
    OkunanPdf pdf(hizali.pdf.bayt);
    const double sol = 70.875;
    // The right margin's x: the A4 width in points less the default 42.525 right margin.
    const double sag = 595.2756 - 42.525;
    const QRectF orta = pdf.kutu(0, u"Ortada"_s);
    EXPECT_NEAR(orta.center().x(), (sol + sag) / 2, 1.5);
    EXPECT_NEAR(pdf.kutu(0, u"Sağda"_s).right(), sag, 1.5);

    // Justified: lines run from margin to margin, the last one stays left;
    // without LineSpacing lines stand one line apart (Liberation Serif's
    // line is 1.149 em).
    QList<double> tabanlar; // line baselines: none of the words has a descender
    double ilkSatirSonu = 0;
    // Baselines within 1 point of each other count as one line, so each wrapped line yields one
    // entry however many words it holds.
    for (const QString &sozcuk : {u"uzun"_s, u"bir"_s, u"cümle"_s}) {
        for (const QRectF &k : pdf.kutular(0, sozcuk)) {
            if (std::none_of(tabanlar.cbegin(), tabanlar.cend(),
                             [&](double t) { return std::abs(t - k.bottom()) < 1; }))
                tabanlar.append(k.bottom());
        }
    }
    std::sort(tabanlar.begin(), tabanlar.end());
    ASSERT_GE(tabanlar.size(), 3);
    // The rightmost word end on the first (topmost) line must reach the right margin if the line
    // is justified.
    for (const QString &sozcuk : {u"uzun"_s, u"bir"_s, u"cümle"_s}) {
        for (const QRectF &k : pdf.kutular(0, sozcuk)) {
            if (std::abs(k.bottom() - tabanlar.first()) < 1)
                ilkSatirSonu = std::max(ilkSatirSonu, k.right());
        }
    }
    // Consecutive lines are 1.149 × 12 = 13.788 points apart.
    for (qsizetype i = 1; i < tabanlar.size(); ++i)
        EXPECT_NEAR(tabanlar[i] - tabanlar[i - 1], 1.149 * 12, 0.5) << i;
    EXPECT_NEAR(pdf.kutu(0, u"uzun"_s).left(), sol, 1.5);
    EXPECT_NEAR(ilkSatirSonu, sag, 1.5);
}

TEST(PdfCikti, SatirAraligiVeBosluklar)
{
    // LineSpacing adds its share of a line below every line; SpaceAbove and
    // SpaceBelow add up.
    auto ikinci = [](const QString &acilis) {
        const Uretilen u = uret(UdfBelge::ac(
            paragraflar({{u"Bir"_s, {}}, {u"İki"_s, {}}}, u"<pageFormat />"_s, acilis)));
        OkunanPdf pdf(u.pdf.bayt);
        return pdf.kutu(0, u"İki"_s).bottom() - pdf.kutu(0, u"Bir"_s).bottom();
    };
    const double satir = 1.149 * 12;
    EXPECT_NEAR(ikinci(u"<paragraph>"_s), satir, 0.5);
    // LineSpacing 0.5 gives 1.5 × 13.788 ≈ 20.68 points; in the next line, SpaceAbove 4 plus
    // SpaceBelow 6 give 13.788 + 10 = 23.788.
    EXPECT_NEAR(ikinci(u"<paragraph LineSpacing=\"0.5\">"_s), 1.5 * satir, 0.5);
    EXPECT_NEAR(ikinci(u"<paragraph SpaceAbove=\"4.0\" SpaceBelow=\"6.0\">"_s), satir + 10, 0.5);
}

TEST(PdfCikti, SekmeDuraklari)
{
    // The paragraph's TabSet (Swing: position, 0 left, 1 right, 2 centre),
    // else a stop every 72 points.
    auto konum = [](const QString &satir, const QString &acilis) {
        const Uretilen u =
            uret(UdfBelge::ac(paragraflar({{satir, {}}}, u"<pageFormat />"_s, acilis)));
        OkunanPdf pdf(u.pdf.bayt);
        return pdf.kutu(0, u"X"_s);
    };
    const double sol = 70.875;
    // With no TabSet, "\tX" reaches the first default stop at 72, and "a\t\tX" skips to the second
    // at 144.
    EXPECT_NEAR(konum(u"\tX"_s, u"<paragraph>"_s).left(), sol + 72, 1);
    EXPECT_NEAR(konum(u"a\t\tX"_s, u"<paragraph>"_s).left(), sol + 144, 1);
    const QString sekmeli = u"<paragraph TabSet=\"69.0:2:0,136.0:0:0\">"_s;
    // The first tab goes to the centre stop at 69, the second to the left stop at 136.
    EXPECT_NEAR(konum(u"Ad\t\tX"_s, sekmeli).left(), sol + 136, 1);
    // At a right stop X ends at 200; at a centre stop X's centre lies at 200.
    EXPECT_NEAR(konum(u"\tX"_s, u"<paragraph TabSet=\"200.0:1:0\">"_s).right(), sol + 200, 1);
    EXPECT_NEAR(konum(u"\tX"_s, u"<paragraph TabSet=\"200.0:2:0\">"_s).center().x(), sol + 200, 1);
    // From the left indent on.
    EXPECT_NEAR(konum(u"\tX"_s, u"<paragraph LeftIndent=\"20\" TabSet=\"50.0:0:0\">"_s).left(),
                sol + 70, 1);
}

TEST(PdfCikti, TabloIzgarasi)
{
    // Rows of one and three cells make a three-column grid of equal columns.
    QString govde = u"<table><row><cell><paragraph>"_s + obekEtiketi(0, 2) +
                    u"</paragraph></cell></row><row>"_s;
    for (int i = 0; i < 3; ++i)
        govde += u"<cell><paragraph>"_s + obekEtiketi(2 + 2 * i, 2) + u"</paragraph></cell>"_s;
    govde += u"</row></table><paragraph>"_s + obekEtiketi(8, 8) + u"</paragraph>"_s;
    // Five X's: one in the first row, three in the second, and one in the paragraph after the
    // table.
    const Uretilen u =
        uret(UdfBelge::ac(udfXml(u"X\nX\nX\nX\nsonra X\n"_s, govde, u"<pageFormat />"_s)));
    ASSERT_EQ(u.hata, QString());
    OkunanPdf pdf(u.pdf.bayt);
    QList<QRectF> x = pdf.kutular(0, u"X"_s);
    ASSERT_EQ(x.size(), 5);
    // Cell text is the cell paragraph's, like any other.
    EXPECT_NEAR(x[0].height(), x[4].height(), 0.1);
    // Drops the X of "sonra X", the last one in text order, and sorts the second row's three by x.
    x.removeLast();
    std::sort(x.begin() + 1, x.end(),
              [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    const double sol = 70.875;
    // Each column is (595.2756 − 42.525 − 70.875) / 3 ≈ 160.63 points wide.
    const double sutun = (595.2756 - 42.525 - sol) / 3;
    // Every cell's text starts the same way inside its column: border and 3
    // points of padding.
    EXPECT_GT(x[0].left() - sol, 3);
    EXPECT_LT(x[0].left() - sol, 6.5);
    EXPECT_NEAR(x[1].left(), x[0].left(), 0.1);
    // Three equal columns across the text width (less the outer border).
    EXPECT_NEAR(x[3].left() - x[2].left(), x[2].left() - x[1].left(), 0.2);
    EXPECT_NEAR(x[2].left() - x[1].left(), sutun, 1.5);
    EXPECT_NEAR(x[2].top(), x[3].top(), 0.1);
    // Rows are kept more than 6 points apart by the cells' padding and borders, and so is the
    // paragraph after the table.
    EXPECT_GT(x[1].top(), x[0].bottom() + 6);
    EXPECT_GT(pdf.kutu(0, u"sonra"_s).top(), x[1].bottom() + 6);
}

TEST(PdfCikti, GorsellerKutusunaSigdirilir)
{
    // The first image run has no data, the second 20×10 pixels in a 200×50
    // box: drawn 100×50. The third does not decode and is left out.
    const QString veri = QString::fromLatin1(pngResim(20, 10).toBase64());
    const QString govde =
        u"<paragraph>"_s + obekEtiketi(0, 1, u"width=\"300\" height=\"300\""_s, u"image"_s) +
        obekEtiketi(1, 1, u"imageData=\"%1\" width=\"200\" height=\"50\""_s.arg(veri), u"image"_s) +
        obekEtiketi(2, 1,
                    u"imageData=\"%1\""_s.arg(QString::fromLatin1(QByteArray("bozuk").toBase64())),
                    u"image"_s) +
        obekEtiketi(3, 6) + u"</paragraph>"_s;
    // The three image runs take the three leading spaces at offsets 0 to 2; the text run starts at
    // 3.
    const Uretilen u = uret(UdfBelge::ac(udfXml(u"   altı\n\n"_s, govde)));
    ASSERT_EQ(u.hata, QString());
    OkunanPdf pdf(u.pdf.bayt);
    const QStringList satirlar =
        pdf.calistir(u"pdfimages"_s, {u"-list"_s}).split(u'\n', Qt::SkipEmptyParts);
    // Exactly one image row means that neither the run without data nor the one that fails to
    // decode was written.
    ASSERT_EQ(satirlar.size(), 3) << satirlar.join(u'\n').toStdString(); // two header lines
    const QStringList alanlar = satirlar[2].simplified().split(u' ');
    // In pdfimages -list rows, field 3 is the width and field 4 the height, while fields 12 and 13
    // give the x and y pixels per inch.
    EXPECT_EQ(alanlar[3], u"20"_s);
    EXPECT_EQ(alanlar[4], u"10"_s);
    // Pixels per inch tell the drawn size: 20 px over 100 points.
    EXPECT_NEAR(alanlar[12].toDouble(), 20 / (100 / 72.0), 0.6);
    EXPECT_NEAR(alanlar[13].toDouble(), 10 / (50 / 72.0), 0.6);
    // The text follows below the image's box.
    EXPECT_GT(pdf.kutu(0, u"altı"_s).top(), 42.525 + 50);
}

TEST(PdfCikti, SayfalaraBolunur)
{
    QList<std::pair<QString, QString>> satirlar;
    // 120 paragraphs, enough for at least three pages at the default margins.
    for (int i = 1; i <= 120; ++i)
        satirlar.append({u"Paragraf %1"_s.arg(i), {}});
    const Uretilen u = uret(UdfBelge::ac(paragraflar(satirlar)));
    ASSERT_EQ(u.hata, QString());
    OkunanPdf pdf(u.pdf.bayt);
    ASSERT_GE(pdf.sayfaSayisi(), 3);
    EXPECT_EQ(u.pdf.sayfaSayisi, pdf.sayfaSayisi());
    // Extracted lines may end in either \n or \r, so both are accepted.
    EXPECT_TRUE(pdf.metin(0).startsWith(u"Paragraf 1\n"_s) ||
                pdf.metin(0).startsWith(u"Paragraf 1\r"_s))
        << pdf.metin(0).left(40).toStdString();
    const QString son = pdf.metin(pdf.sayfaSayisi() - 1);
    EXPECT_TRUE(son.trimmed().endsWith(u"Paragraf 120"_s)) << son.toStdString();
    // Every paragraph on exactly one page, in order.
    QString hepsi;
    for (int s = 0; s < pdf.sayfaSayisi(); ++s)
        hepsi += pdf.metin(s) + u'\n';
    static const QRegularExpression sayi(u"Paragraf (\\d+)"_s);
    int beklenen = 1;
    // Numbers must rise by exactly one across all pages, so none is lost or repeated, and the
    // count ends at 121.
    for (auto it = sayi.globalMatch(hepsi); it.hasNext(); ++beklenen)
        EXPECT_EQ(it.next().captured(1).toInt(), beklenen);
    EXPECT_EQ(beklenen, 121);
}

TEST(PdfCikti, GercekBelgeler)
{
    // Sample files loaded through test::veri; only each one's heading on the first page is
    // checked.
    const Uretilen form = uret(UdfBelge::ac(test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s)));
    ASSERT_EQ(form.hata, QString());
    OkunanPdf pdf(form.pdf.bayt);
    ASSERT_GE(pdf.sayfaSayisi(), 1);
    const QString ilk = pdf.metin(0);
    EXPECT_TRUE(ilk.contains(u"ARABULUCULUK BAŞVURU FORMU"_s)) << ilk.toStdString();

    const Uretilen basvuru = uret(UdfBelge::ac(test::veri(u"udf/arabuluculuk-basvurusu.udf"_s)));
    ASSERT_EQ(basvuru.hata, QString());
    OkunanPdf ikinci(basvuru.pdf.bayt);
    EXPECT_TRUE(ikinci.metin(0).contains(u"BAŞVURU SAHİBİ BİLGİLERİ"_s));
}

TEST(PdfCikti, YaziTipiYoksaHata)
{
    const UdfBelge belge = UdfBelge::ac(paragraflar({{u"a"_s, {}}}));
    // An empty map fails on LiberationSerif-Regular, the face a run without a family uses; bytes
    // that are not a font give the "okunamadı" message instead.
    EXPECT_EQ(uret(belge, {}).hata, u"Yazı tipi bulunamadı: LiberationSerif-Regular"_s);
    YaziTipleri bozuk = yaziTipleri();
    bozuk[u"LiberationSerif-Regular"_s] = "bu bir yazı tipi değil";
    EXPECT_EQ(uret(belge, bozuk).hata, u"Yazı tipi okunamadı: LiberationSerif-Regular"_s);
}

TEST(PdfCikti, SayfalarKesintisizAkar)
{
    // Many pages: each goes on where the one before stopped, and it is as
    // full as the others.
    QList<std::pair<QString, QString>> satirlar;
    // 4000 lines fill more than 60 pages.
    for (int i = 1; i <= 4000; ++i)
        satirlar.append({u"Satır %1 metni biraz uzunca olsun diye yazıldı."_s.arg(i), {}});
    const Uretilen u = uret(UdfBelge::ac(paragraflar(satirlar)));
    ASSERT_EQ(u.hata, QString());
    OkunanPdf pdf(u.pdf.bayt);
    ASSERT_GT(pdf.sayfaSayisi(), 60);
    EXPECT_EQ(u.pdf.sayfaSayisi, pdf.sayfaSayisi());
    static const QRegularExpression sayi(u"Satır (\\d+) "_s);
    int beklenen = 1;
    int ilkSayfadaki = 0;
    for (int s = 0; s < pdf.sayfaSayisi(); ++s) {
        int sayfadaki = 0;
        const QString metin = pdf.metin(s);
        for (auto it = sayi.globalMatch(metin); it.hasNext(); ++beklenen, ++sayfadaki)
            ASSERT_EQ(it.next().captured(1).toInt(), beklenen) << "sayfa " << s;
        if (s == 0) {
            ilkSayfadaki = sayfadaki;
        } else if (s + 1 < pdf.sayfaSayisi()) {
            EXPECT_EQ(sayfadaki, ilkSayfadaki) << "sayfa " << s;
        }
        // Every page's first line sits where the second page's does (the
        // first page starts with its paragraph's room above).
        if (s > 1) {
            EXPECT_NEAR(pdf.kutu(s, u"Satır"_s).top(), pdf.kutu(1, u"Satır"_s).top(), 0.5)
                << "sayfa " << s;
        }
    }
    EXPECT_EQ(beklenen, 4001);
}

TEST(PdfCikti, SinirlarHemenReddedilir)
{
    // Builds a table with one row of the given number of cells, followed by the given number of
    // empty rows.
    const auto tablo = [](int sutun, int bosSatir) {
        return udfXml(u"a\n"_s, u"<table><row>"_s + u"<cell/>"_s.repeated(sutun) + u"</row>"_s +
                                    u"<row/>"_s.repeated(bosSatir) + u"</table>"_s);
    };
    QString bosParagraflar = u"<paragraph/>"_s.repeated(150'000);
    const struct {
        const char *ad;
        QByteArray belge;
        QString mesaj;
    } durumlar[] = {
        {"800 hücrelik satır ve 800 boş satır", tablo(800, 800),
         u"Belgedeki bir tablo PDF için çok geniş (sınır 64 sütun)."_s},
        {"100.000 hücrelik satır", tablo(100'000, 0),
         u"Belgedeki bir tablo PDF için çok geniş (sınır 64 sütun)."_s},
        {"64 sütun, 400 satır", tablo(64, 400),
         u"Belgedeki tablolar PDF için çok büyük (sınır 20.000 hücre)."_s},
        {"150.000 boş paragraf", udfXml(u"a\n"_s, bosParagraflar),
         u"Belge PDF için çok uzun (sınır 2000 sayfa)."_s},
    };
    // More than 64 cells in a row fails whatever the row count. With 64 columns, 400 empty rows
    // fail and 300 pass, so empty rows count toward cells: 401 × 64 = 25,664 is over 20,000 and
    // 301 × 64 = 19,264 under. 150,000 empty paragraphs pass 2000 pages.
    for (const auto &d : durumlar)
        EXPECT_EQ(uret(UdfBelge::ac(d.belge)).hata, d.mesaj) << d.ad;
    EXPECT_EQ(uret(UdfBelge::ac(tablo(64, 300))).hata, QString());
}

TEST(PdfCikti, BuyukTaramaCizildigiCozunurlukteSayfayaGirer)
{
    // A 600-dpi A4 scan in colour: decoded whole it passes the 128 MB that Qt
    // lets one image take.
    QImage tarama(4960, 7016, QImage::Format_RGB888);
    tarama.fill(Qt::white);
    {
        QPainter kalem(&tarama);
        // Black bars every 120 pixels, drawn before the image is saved as PNG.
        for (int y = 200; y < 6800; y += 120)
            kalem.fillRect(300, y, 4300, 40, Qt::black);
    }
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    ASSERT_TRUE(tarama.save(&tampon, "PNG"));
    // The image run covers offset 0 with length 1, the one space of the text.
    const QString govde =
        u"<paragraph><image imageData=\"%1\" width=\"480\" height=\"680\" "
        u"startOffset=\"0\" length=\"1\"/></paragraph>"_s.arg(QString::fromLatin1(png.toBase64()));
    const Uretilen u = uret(UdfBelge::ac(udfXml(u" "_s, govde)));
    ASSERT_EQ(u.hata, QString());
    // The picture weighs a piece of its own: the empty line after it still
    // goes on the same page.
    EXPECT_EQ(u.pdf.sayfaSayisi, 1);
    OkunanPdf pdf(u.pdf.bayt);
    const QStringList satirlar =
        pdf.calistir(u"pdfimages"_s, {u"-list"_s}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(satirlar.size(), 3) << satirlar.join(u'\n').toStdString();
    const QStringList alanlar = satirlar[2].simplified().split(u' ');
    // Drawn 480 points wide at 300 dpi: 2000 pixels.
    EXPECT_NEAR(alanlar[3].toInt(), 2000, 2);
    EXPECT_NEAR(alanlar[12].toDouble(), 300, 1);
}
