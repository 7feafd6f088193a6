/*
 * Runs the built mirvane-arac on fixture files through its udf, yaz and pdf commands, then checks
 * the exit code and the JSON rows it prints. Each input gets one row, in argument order. A success
 * row has a fixed key list, and a failure row carries a hata message. The tests expect exit code 0
 * when every file succeeds, 1 when any fails, and 2 for usage errors. yaz must rewrite an
 * unchanged document byte for byte, pdf output is checked against poppler's pdfinfo, and a PDF
 * gets a new name when two inputs share one.
 */
#include "arac_yardim.h"
#include "ortak/test_veri.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane::test;

TEST(AracUdf, HerDosyaIcinSiraliAnahtarlarlaBirSatir)
{
    const QString imzali = mirvane::test::veriYolu(u"udf/arabuluculuk-basvurusu.udf"_s);
    const QString word = mirvane::test::veriYolu(u"udf/word.docx"_s);
    // Three inputs, the last a path that does not exist; two fail, so the run gives exit code 1
    // with three rows.
    const AracSonucu s = calistir({u"udf"_s, imzali, word, u"/yok/böyle.udf"_s});
    EXPECT_EQ(s.kod, 1);
    ASSERT_EQ(s.satirlar.size(), 3u) << s.cikti.toStdString();

    const Json &iyi = s.satirlar[0];
    // A good UDF's row has exactly this key list; duzenlemeEngeli is present but null for this
    // signed fixture.
    EXPECT_EQ(
        anahtarlar(iyi),
        (std::vector<std::string>{"dosya", "tamam", "duzenlenebilir", "duzenlemeEngeli", "imzali",
                                  "girdiler", "metinUzunlugu", "jetonSayisi", "bloklar", "sayfa"}));
    EXPECT_EQ(iyi["dosya"], imzali.toStdString());
    EXPECT_EQ(iyi["tamam"], true);
    EXPECT_EQ(iyi["imzali"], true);
    EXPECT_TRUE(iyi["duzenlemeEngeli"].is_null());
    // The archive's entry names: content.xml plus the sign.sgn that makes it signed.
    EXPECT_EQ(iyi["girdiler"], Json::parse(R"(["content.xml","sign.sgn"])"));
    EXPECT_GT(iyi["metinUzunlugu"].get<int>(), 1000);
    EXPECT_GT(iyi["jetonSayisi"].get<int>(), 10);
    const Json &bloklar = iyi["bloklar"];
    // More than 20 blocks, the first being the header and the last the footer.
    ASSERT_GT(bloklar.size(), 20u);
    EXPECT_EQ(anahtarlar(bloklar[3]),
              (std::vector<std::string>{"tur", "metin", "hiza", "yalinParagraf"}));
    EXPECT_EQ(bloklar[0]["tur"], "ustBilgi");
    EXPECT_EQ(bloklar[3], Json::parse(R"({"tur":"paragraf","metin":"ARABULUCULUK BAŞVURU FORMU",)"
                                      R"("hiza":1,"yalinParagraf":true})"));
    EXPECT_EQ(bloklar.back()["tur"], "altBilgi");
    const Json &sayfa = iyi["sayfa"];
    EXPECT_EQ(anahtarlar(sayfa), (std::vector<std::string>{"sol", "sag", "ust", "alt", "yatay"}));
    EXPECT_DOUBLE_EQ(sayfa["sol"].get<double>(), 56.69291305541992);
    EXPECT_EQ(sayfa["yatay"], false);

    EXPECT_EQ(anahtarlar(s.satirlar[1]), (std::vector<std::string>{"dosya", "tamam", "hata"}));
    // A .docx is named as a Word file rather than reported as a broken UDF.
    EXPECT_EQ(s.satirlar[1]["hata"], "Bu bir Word dosyası; UDF değil.");
    EXPECT_EQ(s.satirlar[2]["hata"], "Dosya bulunamadı: /yok/böyle.udf");
}

TEST(AracUdf, CikisKodlariVeYardim)
{
    // Exit 0 for one good file; no command, a command without files, or an unknown command each
    // give 2.
    EXPECT_EQ(calistir({u"udf"_s, mirvane::test::veriYolu(u"udf/basit.udf"_s)}).kod, 0);
    EXPECT_EQ(calistir({}).kod, 2);
    EXPECT_EQ(calistir({u"udf"_s}).kod, 2);
    EXPECT_EQ(calistir({u"uçur"_s, u"a"_s}).kod, 2);
    const AracSonucu yardim = calistir({u"--help"_s});
    // --help is not an error: exit 0 with the usage text on standard output.
    EXPECT_EQ(yardim.kod, 0);
    EXPECT_TRUE(yardim.cikti.contains(u"Kullanım: mirvane-arac"_s));
}

TEST(AracYaz, DegismeyenBelgeAyniBaytlarlaYazilir)
{
    QTemporaryDir klasor;
    const QString girdi = mirvane::test::veriYolu(u"udf/arabuluculuk-basvurusu.udf"_s);
    const QString cikti = klasor.filePath(u"kopya.udf"_s);
    const AracSonucu s = calistir({u"yaz"_s, girdi, cikti});
    EXPECT_EQ(s.kod, 0) << s.hataCiktisi.toStdString();
    ASSERT_EQ(s.satirlar.size(), 1u);
    // degisti false means the document did not change, and the written bytes equal the fixture's.
    EXPECT_EQ(s.satirlar[0]["degisti"], false);
    QFile yazilan(cikti);
    ASSERT_TRUE(yazilan.open(QIODevice::ReadOnly));
    EXPECT_EQ(yazilan.readAll(), mirvane::test::veri(u"udf/arabuluculuk-basvurusu.udf"_s));

    const AracSonucu kotu =
        calistir({u"yaz"_s, mirvane::test::veriYolu(u"udf/word.docx"_s), cikti});
    EXPECT_EQ(kotu.kod, 1);
    ASSERT_EQ(kotu.satirlar.size(), 1u);
    EXPECT_EQ(kotu.satirlar[0]["hata"], "Bu bir Word dosyası; UDF değil.");
    // yaz needs both an input and an output path.
    EXPECT_EQ(calistir({u"yaz"_s, girdi}).kod, 2);
}

TEST(AracPdf, HerBelgeIcinPdfVeSayfaSayisi)
{
    QTemporaryDir klasor;
    const QString hedef = klasor.filePath(u"pdfler"_s);
    const QString form = mirvane::test::veriYolu(u"udf/arabuluculuk-formu-tablolu.udf"_s);
    const QString word = mirvane::test::veriYolu(u"udf/word.docx"_s);
    const AracSonucu s = calistir({u"pdf"_s, form, word, u"--klasor"_s, hedef});
    // The Word file fails, so the exit code is 1 even though the form converted.
    EXPECT_EQ(s.kod, 1) << s.hataCiktisi.toStdString();
    ASSERT_EQ(s.satirlar.size(), 2u) << s.cikti.toStdString();

    const Json &iyi = s.satirlar[0];
    EXPECT_EQ(anahtarlar(iyi), (std::vector<std::string>{"dosya", "pdf", "sayfa"}));
    const QString pdf = hedef + u"/arabuluculuk-formu-tablolu.pdf"_s;
    EXPECT_EQ(iyi["pdf"], pdf.toStdString());
    // poppler reads the file and counts the same pages.
    QProcess bilgi;
    bilgi.start(u"pdfinfo"_s, {pdf});
    // Runs poppler's pdfinfo with a 30-second limit; pdfinfo must be on the path.
    ASSERT_TRUE(bilgi.waitForFinished(30000));
    const QString cikti = QString::fromUtf8(bilgi.readAllStandardOutput());
    // The PDF's title is the document's file name without its extension.
    EXPECT_TRUE(cikti.contains(u"Title:           arabuluculuk-formu-tablolu"_s))
        << cikti.toStdString();
    // Static so the pattern is compiled once; it captures the page count from pdfinfo's "Pages:"
    // line.
    static const QRegularExpression sayfalar(u"Pages:\\s+(\\d+)"_s);
    EXPECT_EQ(sayfalar.match(cikti).captured(1).toInt(), iyi["sayfa"].get<int>());

    EXPECT_EQ(anahtarlar(s.satirlar[1]), (std::vector<std::string>{"dosya", "hata"}));
    EXPECT_EQ(s.satirlar[1]["hata"], "Bu bir Word dosyası; UDF değil.");
    // --klasor with no folder after it is a usage error.
    EXPECT_EQ(calistir({u"pdf"_s, form, u"--klasor"_s}).kod, 2);

    // Without a folder the PDF goes next to its document.
    const QString kopya = klasor.filePath(u"dilekçe.v2.udf"_s);
    ASSERT_TRUE(QFile::copy(form, kopya));
    const AracSonucu yanina = calistir({u"pdf"_s, kopya});
    EXPECT_EQ(yanina.kod, 0);
    ASSERT_EQ(yanina.satirlar.size(), 1u);
    EXPECT_EQ(yanina.satirlar[0]["pdf"], klasor.filePath(u"dilekçe.v2.pdf"_s).toStdString());
    EXPECT_TRUE(QFile::exists(klasor.filePath(u"dilekçe.v2.pdf"_s)));
}

TEST(AracPdf, AyniAdliIkiBelgeBirbirininUzerineYazilmaz)
{
    QTemporaryDir klasor;
    const QString form = mirvane::test::veriYolu(u"udf/arabuluculuk-formu-tablolu.udf"_s);
    const QString basit = mirvane::test::veriYolu(u"udf/basit.udf"_s);
    QDir(klasor.path()).mkpath(u"a"_s);
    QDir(klasor.path()).mkpath(u"b"_s);
    ASSERT_TRUE(QFile::copy(form, klasor.filePath(u"a/x.udf"_s)));
    ASSERT_TRUE(QFile::copy(basit, klasor.filePath(u"b/x.udf"_s)));
    const QString hedef = klasor.filePath(u"D"_s);
    // Two inputs, both named x.udf, from different folders into one output folder.
    const AracSonucu s = calistir({u"pdf"_s, klasor.filePath(u"a/x.udf"_s),
                                   klasor.filePath(u"b/x.udf"_s), u"--klasor"_s, hedef});
    EXPECT_EQ(s.kod, 0) << s.hataCiktisi.toStdString();
    ASSERT_EQ(s.satirlar.size(), 2u) << s.cikti.toStdString();
    EXPECT_EQ(s.satirlar[0]["pdf"], (hedef + u"/x.pdf"_s).toStdString());
    EXPECT_EQ(anahtarlar(s.satirlar[1]),
              (std::vector<std::string>{"dosya", "pdf", "sayfa", "not"}));
    // The second file gets " (2)" before .pdf, an extra not key explains the rename, and the exit
    // code stays 0.
    EXPECT_EQ(s.satirlar[1]["pdf"], (hedef + u"/x (2).pdf"_s).toStdString());
    EXPECT_EQ(s.satirlar[1]["not"], "Bu komutta aynı adlı bir PDF zaten yazıldı; bu belgeninki "
                                    "x (2).pdf adıyla yazıldı.");
    // Each file holds its own document.
    QFile ilk(hedef + u"/x.pdf"_s);
    QFile ikinci(hedef + u"/x (2).pdf"_s);
    ASSERT_TRUE(ilk.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ikinci.open(QIODevice::ReadOnly));
    EXPECT_NE(ilk.readAll(), ikinci.readAll());
}
