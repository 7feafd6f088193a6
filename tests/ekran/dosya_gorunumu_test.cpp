/*
 * Drives the file preview window end to end on in-memory and fixture files. Each test builds a
 * Gorunum, which shows the window and waits until loading ends, then finds widgets by object name
 * and checks their text, counts or properties. PDFs are painted on the fly with QPdfWriter; other
 * inputs come from test::veri fixtures or byte arrays built inline. Loading runs in the
 * background, so later stages are awaited with QTest::qWaitFor rather than read at once: PDF
 * pages, the preparation stage and the filling of the text panel.
 */
#include "altyapi/sinirlar.h"
#include "altyapi/zip_arsivi.h"
#include "ekran/dosya_gorunumu.h"
#include "ekran/olcekli_resim.h"
#include "ortak/test_veri.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Paints a PDF of sayfa A6 pages into a memory buffer, each page carrying "Sayfa N"; pdf(3) gives
// three pages labelled 1 to 3.
QByteArray pdf(int sayfa)
{
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter yazici(&tampon);
    yazici.setPageSize(QPageSize(QPageSize::A6));
    QPainter ressam(&yazici);
    for (int i = 0; i < sayfa; ++i) {
        // newPage is called only between pages, since the writer already starts on the first one;
        // calling it for i == 0 would add a blank leading page.
        if (i > 0)
            yazici.newPage();
        ressam.drawText(100, 100, u"Sayfa %1"_s.arg(i + 1));
    }
    // Ending the painter finishes the PDF; reading the buffer before this would give an incomplete
    // document.
    ressam.end();
    return tampon.data();
}

// Owns one preview window and collects every string the window hands to its conversion callback.
struct Gorunum {
    std::unique_ptr<DosyaGorunumu> pencere;
    QStringList cevrilenler;

    Gorunum(const QByteArray &veri, const QString &ad)
    {
        // The callback captures this, so a Gorunum must stay where it was built; copying or moving
        // it would leave the callback writing into the old object.
        pencere = std::make_unique<DosyaGorunumu>(veri, ad,
                                                  [this](const QString &m) { cevrilenler << m; });
        pencere->resize(900, 700);
        pencere->show();
        // Waits up to 30 s for the background load; later stages such as PDF pages may still be
        // arriving after this returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pencere->yukleniyor(); }, 30000));
    }
    template <typename T = QWidget> T *bul(const QString &ad) const
    {
        // Searches all descendants by object name and returns null when no such widget exists.
        return pencere->findChild<T *>(ad);
    }
    QString yazi(const QString &ad) const
    {
        auto *e = bul<QLabel>(ad);
        // A missing label reads as an empty string, so text checks fail instead of dereferencing
        // null.
        return e ? e->text() : QString();
    }
};

} // namespace

// Sizes below 1024 print as bytes, below 1048576 as whole KB with halves rounding up, and from
// there as MB with one decimal and a comma: 1536 / 1024 = 1.5 gives "2 KB", and 1048575 still
// gives "1024 KB" because the MB form starts at exactly 1048576.
TEST(DosyaIcerigi, BoyutMetni)
{
    const struct {
        qint64 bayt;
        QString metin;
    } durumlar[] = {
        {0, u"0 bayt"_s},       {1023, u"1023 bayt"_s}, {1024, u"1 KB"_s},
        {1535, u"1 KB"_s},      {1536, u"2 KB"_s},      {1048575, u"1024 KB"_s},
        {1048576, u"1,0 MB"_s}, {1572864, u"1,5 MB"_s}, {26214400, u"25,0 MB"_s},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(DosyaIcerigi::boyutMetni(d.bayt), d.metin) << d.bayt;
}

TEST(DosyaGorunumu, PdfSayfalariTekTekGelirEnFazlaYuz)
{
    // A 3-page PDF shows all of its pages; a 150-page one stops at 100.
    for (const auto &[sayfa, beklenen] : {std::pair{3, 3}, std::pair{150, 100}}) {
        Gorunum g(pdf(sayfa), u"belge.pdf"_s);
        auto *sayfalar = g.bul<PdfSayfalari>(u"pdfSayfalari"_s);
        ASSERT_NE(sayfalar, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sayfalar->sayfaSayisi() == beklenen; }, 30000))
            << sayfa << " → " << sayfalar->sayfaSayisi();
        // The extra 200 ms catches pages that would keep arriving after the count first reaches
        // the cap.
        QTest::qWait(200);
        EXPECT_EQ(sayfalar->sayfaSayisi(), beklenen);
        EXPECT_EQ(sayfalar->findChildren<QWidget *>(u"pdfSayfasi"_s).size(), beklenen);
        // The type label is split on " · " and only its first part must be the PDF type name.
        EXPECT_EQ(g.yazi(u"dosyaTuru"_s).section(u" · "_s, 0, 0), turAdi(DosyaTuru::pdf));
    }
}

TEST(DosyaGorunumu, BozukPdfHataGosterir)
{
    // A valid header with an unreadable body: the window must still finish and show an error
    // label.
    Gorunum g("%PDF-1.4\nbozuk", u"bozuk.pdf"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.bul<QLabel>(u"pdfHatasi"_s) != nullptr; }));
    // Only the fixed start and end are checked; the reason inside the parentheses varies.
    EXPECT_TRUE(g.yazi(u"pdfHatasi"_s).startsWith(u"PDF gösterilemedi ("_s));
    EXPECT_TRUE(g.yazi(u"pdfHatasi"_s).endsWith(u"); dosya yine de imzalanabilir."_s));
}

TEST(DosyaGorunumu, BilinmeyenTurOnceHazirlanir)
{
    qputenv("MIRVANE_URETICI_SITESI", "http://127.0.0.1:9");
    // Timed from before construction, so the check below shows the preparation stage lasted at
    // least hazirlikSuresi.
    QElapsedTimer sure;
    sure.start();
    // Binary bytes around a readable stretch: no known kind, but text to show.
    const QByteArray veri = QByteArray("\x01\x02\x00\x07", 4) +
                            "Okunabilen uzunca bir metin parçası" + QByteArray(64, '\0');
    Gorunum g(veri, u"kayit.bin"_s);
    // Loading has ended here, yet preparation is still on: the two are separate states.
    EXPECT_TRUE(g.pencere->hazirlaniyor());
    EXPECT_EQ(g.yazi(u"hazirlikBasligi"_s), u"\"kayit.bin\" hazırlanıyor"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g.pencere->hazirlaniyor(); }, 15000));
    EXPECT_GE(sure.elapsed(), DosyaGorunumu::hazirlikSuresi);
    // Once preparation ends, the placeholder is no longer among the window's children.
    EXPECT_EQ(g.bul(u"hazirlaniyor"_s), nullptr);
    EXPECT_TRUE(g.yazi(u"not"_s).startsWith(u"Bu dosya türü henüz tam tanınmıyor"_s));
    EXPECT_TRUE(g.bul<QPlainTextEdit>(u"metinPaneli"_s)
                    ->toPlainText()
                    .contains(u"Okunabilen uzunca bir metin"_s));
}

TEST(DosyaGorunumu, BosCsvMetinYokDerCevirmeDugmesiYok)
{
    // An empty byte array with a CSV name: the panel shows a placeholder and, having no text,
    // offers no conversion.
    Gorunum g({}, u"x.csv"_s);
    EXPECT_FALSE(g.pencere->hazirlaniyor());
    EXPECT_EQ(g.bul<QPlainTextEdit>(u"metinPaneli"_s)->toPlainText(), u"(metin bulunamadı)"_s);
    EXPECT_EQ(g.bul(u"udfeCevir"_s), nullptr);
}

TEST(DosyaGorunumu, CevirmeDugmesiMetniVerir)
{
    Gorunum g("a;b\n1;2\n", u"tablo.csv"_s);
    QTest::mouseClick(g.bul<QPushButton>(u"udfeCevir"_s), Qt::LeftButton);
    // One click hands the whole CSV text to the callback exactly once.
    EXPECT_EQ(g.cevrilenler, QStringList{u"a;b\n1;2\n"_s});
    // Compared through QFont's resolved family, so the check holds whatever font the system
    // substitutes.
    EXPECT_EQ(g.bul<QPlainTextEdit>(u"metinPaneli"_s)->font().family(),
              QFont(u"LiberationMono"_s).family());
}

TEST(DosyaGorunumu, ZipListesindeKlasorSimgesi)
{
    const QByteArray zip = test::veri(u"udf/yalniz-klasor.zip"_s);
    Gorunum g(zip, u"arsiv.zip"_s);
    const auto satirlar = g.pencere->findChildren<QWidget *>(u"listeSatiri"_s);
    // The fixture yields two rows; the first must be the folder, marked by its klasor property and
    // shown with a trailing slash.
    ASSERT_EQ(satirlar.size(), 2);
    EXPECT_TRUE(satirlar[0]->property("klasor").toBool());
    EXPECT_EQ(satirlar[0]->findChild<QLabel *>(u"satirMetni"_s)->text(), u"belgeler/"_s);
}

TEST(DosyaGorunumu, EkliImzaKabiKartVeIcOnizleme)
{
    // An attached-signature container: the signature card is shown above a nested DosyaIcerigi for
    // the signed file.
    Gorunum g(test::veri(u"ekran/ek-belge.pdf.imz"_s), u"ek-belge.pdf.imz"_s);
    EXPECT_EQ(g.yazi(u"imzaBasligi"_s), u"e-İmzalı dosya"_s);
    EXPECT_TRUE(g.yazi(u"imzaSatirlari"_s).contains(u"İmzacı: Deneme İmzacı"_s));
    EXPECT_TRUE(g.yazi(u"imzaZinciri"_s).startsWith(u"Sertifika zinciri denetlenmedi"_s));
    auto *ic = g.bul<DosyaIcerigi>(u"icIcerik"_s);
    ASSERT_NE(ic, nullptr);
    // The inner view is named after the file inside, without the .imz suffix.
    EXPECT_EQ(ic->findChild<QLabel *>(u"dosyaAdi"_s)->toolTip(), u"ek-belge.pdf"_s);
    auto *sayfalar = ic->findChild<PdfSayfalari *>();
    ASSERT_NE(sayfalar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sayfalar->sayfaSayisi() == 1; }, 15000));
}

TEST(DosyaGorunumu, AyrikImzaIcerikGostermez)
{
    Gorunum g(test::veri(u"imza/ayrik.p7s"_s), u"imza.p7s"_s);
    EXPECT_TRUE(g.yazi(u"imzaBasligi"_s).endsWith(u" (ayrık imza: içerik dosyada yok)"_s));
    // A detached signature carries no content, so no inner view is built.
    EXPECT_EQ(g.bul(u"icIcerik"_s), nullptr);
}

TEST(DosyaGorunumu, HeicFotografiGosterilir)
{
    Gorunum g(test::veri(u"ekran/kucuk.heic"_s), u"foto.heic"_s);
    const auto gorseller = g.pencere->findChildren<OlcekliResim *>(u"gorsel"_s);
    ASSERT_EQ(gorseller.size(), 1);
    // The decoded picture keeps the fixture's 64 × 40 size.
    EXPECT_EQ(gorseller[0]->resim().size(), QSize(64, 40));
    EXPECT_EQ(g.bul(u"gorselYok"_s), nullptr);

    // A 12-byte header followed by 40 filler bytes: taken as HEIC but not decodable, so the
    // fallback label appears.
    Gorunum bozuk(QByteArray("\x00\x00\x00\x18"
                             "ftypheic",
                             12) +
                      QByteArray(40, '\x07'),
                  u"bozuk.heic"_s);
    EXPECT_TRUE(bozuk.yazi(u"gorselYok"_s).startsWith(u"HEIC fotoğrafının önizlemesi"_s));
}

TEST(DosyaGorunumu, BuyukDosyalarPencereyiDondurmaz)
{
    // 200 MB of text, and a DOCX whose document inflates to 300 MB.
    const QByteArray metin = QByteArray("Bir satır metin, uzunca bir dilekçe satırı 0123456789\n")
                                 .repeated(200 * 1024 * 1024 / 56);
    const QByteArray docx =
        ZipArsivi::yaz({{u"word/document.xml"_s,
                         QByteArray("<w:p><w:t>x</w:t></w:p>").repeated(300 * 1024 * 1024 / 24)}});
    for (const auto &[veri, ad] : {std::pair{metin, u"buyuk.txt"_s}, {docx, u"buyuk.docx"_s}}) {
        // A null callback: nothing is converted in this test.
        std::unique_ptr<DosyaGorunumu> pencere = std::make_unique<DosyaGorunumu>(veri, ad, nullptr);
        // The preview is made off the UI thread: the window is up and busy.
        EXPECT_TRUE(pencere->yukleniyor()) << ad.toStdString();
        pencere->resize(900, 700);
        pencere->show();

        // A zero timer runs once per event-loop turn; each partly filled
        // state it sees is a turn the window was free while the text went in.
        QSet<int> araDurumlar;
        QTimer tik;
        QObject::connect(&tik, &QTimer::timeout, [&] {
            if (auto *panel = pencere->findChild<QPlainTextEdit *>(u"metinPaneli"_s);
                panel && !panel->property("dolu").toBool())
                araDurumlar.insert(panel->document()->characterCount());
        });
        tik.start(0);
        // The 60 s limit covers reading hundreds of megabytes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pencere->yukleniyor(); }, 60000));
        if (auto *panel = pencere->findChild<QPlainTextEdit *>(u"metinPaneli"_s)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return panel->property("dolu").toBool(); }, 60000));
            // characterCount includes the document's final paragraph separator, hence minus one;
            // the panel holds exactly sinir::onizlemeMetni characters, not the whole file.
            EXPECT_EQ(panel->document()->characterCount() - 1, sinir::onizlemeMetni);
            // Ten or more distinct partial sizes mean the text went in over many event-loop turns.
            EXPECT_GE(araDurumlar.size(), 10) << "the text went in at once";
        } else {
            // When no text panel is made, the note label must mention 64 MB.
            EXPECT_TRUE(pencere->findChild<QLabel *>(u"not"_s)->text().contains(u"64 MB"_s));
        }
    }
}
