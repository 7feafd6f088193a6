#include "belge_gorunumu.h"
#include "cekirdek/pdf_cikti.h"
#include "cekirdek/sayfa_ornekleri.h"
#include "cekirdek/udf_ornek.h"
#include "sayfa_gorunumu.h"
#include "yazdirma.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

// The printer gets the laid-out pages on the document's paper: printed to a
// PDF file, the pages have the paper's size and the words stand where the
// layout put them.
TEST(Yazdirma, DuzendekiSayfalarKagidinaBasilir)
{
    static const YaziTipleri yt = yaziTipleriniYukle();
    QString metin;
    QString govde;
    for (int i = 1; i <= 60; ++i) {
        const QString satir = u"Satır%1"_s.arg(i);
        govde += u"<paragraph>"_s + test::obekEtiketi(int(metin.size()), int(satir.size() + 1)) +
                 u"</paragraph>"_s;
        metin += satir + u'\n';
    }
    const struct {
        const char *ad;
        QString sayfa;
        QSizeF kagit;
    } durumlar[] = {
        {"A5 yatay",
         u"<pageFormat mediaSizeName=\"A5\" paperOrientation=\"2\" />"_s,
         {595.28, 419.53}},
        {"A4 dik", u"<pageFormat />"_s, {595.28, 841.89}},
    };
    for (const auto &d : durumlar) {
        const UdfBelge belge = UdfBelge::ac(test::udfXml(metin, govde, d.sayfa));
        const SayfaDuzeni duzen = sayfalariDiz(belgePlani(belge, yt));
        QTemporaryDir klasor;
        const QString yol = klasor.filePath(u"baski.pdf"_s);
        QPrinter yazici(QPrinter::HighResolution);
        yazici.setOutputFormat(QPrinter::PdfFormat);
        yazici.setOutputFileName(yol);
        yaziciyiHazirla(yazici, duzen, u"Baskı"_s);
        sayfalariYazdir(yazici, duzen);

        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(yol), QPdfDocument::Error::None) << d.ad;
        ASSERT_EQ(pdf.pageCount(), duzen.sayfalar.size()) << d.ad;
        EXPECT_NEAR(pdf.pagePointSize(0).width(), d.kagit.width(), 0.5) << d.ad;
        EXPECT_NEAR(pdf.pagePointSize(0).height(), d.kagit.height(), 0.5) << d.ad;

        // The first word of the last page, as poppler reads it.
        QProcess surec;
        surec.start(u"pdftotext"_s,
                    {u"-bbox"_s, u"-f"_s, QString::number(pdf.pageCount()), yol, u"-"_s});
        ASSERT_TRUE(surec.waitForFinished(30000));
        const QString xml = QString::fromUtf8(surec.readAllStandardOutput());
        const SayfaSozcugu &ilk = duzen.sayfalar.last().sozcukler.first();
        const auto m = QRegularExpression(u"<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" "
                                          u"xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">"_s +
                                          QRegularExpression::escape(ilk.metin))
                           .match(xml);
        ASSERT_TRUE(m.hasMatch()) << d.ad << xml.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), ilk.taban.x(), 0.5) << d.ad;
        EXPECT_NEAR(m.captured(2).toDouble(), ilk.taban.y() + 0.216 * ilk.boyut, 0.5) << d.ad;
    }
}

// The screen shows the same pages: as many, with the words where the layout
// put them, "sayfa N / M" while scrolling, and zoom that only scales.
TEST(SayfaGorunumu, AyniSayfalarKaydirmaVeYakinlik)
{
    static const YaziTipleri yt = yaziTipleriniYukle();
    QString metin;
    QString govde;
    for (int i = 1; i <= 150; ++i) {
        const QString satir = u"Satır %1"_s.arg(i);
        govde += u"<paragraph>"_s + test::obekEtiketi(int(metin.size()), int(satir.size() + 1)) +
                 u"</paragraph>"_s;
        metin += satir + u'\n';
    }
    const UdfBelge belge = UdfBelge::ac(test::udfXml(metin, govde, u"<pageFormat />"_s));
    auto duzen = std::make_shared<const SayfaDuzeni>(sayfalariDiz(belgePlani(belge, yt)));
    ASSERT_EQ(duzen->sayfalar.size(), 3);

    SayfaGorunumu gorunum;
    gorunum.resize(700, 900);
    gorunum.show();
    gorunum.goster(duzen);
    EXPECT_EQ(gorunum.sayfaSayisi(), 3);
    EXPECT_EQ(gorunum.sayfaMetni(), u"sayfa 1 / 3"_s);

    // The first word is drawn where the layout put it: ink in its box, none
    // in the margin just before it.
    const QImage resim = gorunum.viewport()->grab().toImage();
    const QRectF alan = gorunum.sayfaAlani(0);
    const double z = gorunum.yakinlik();
    const SayfaSozcugu &ilk = duzen->sayfalar[0].sozcukler[0];
    ASSERT_EQ(ilk.metin, u"Satır"_s);
    auto murekkep = [&](double x, double genislik) {
        int koyu = 0;
        const QPointF sol = alan.topLeft() + QPointF(x, ilk.taban.y() - 8) * z;
        for (double px = 0; px < genislik * z; ++px) {
            for (double py = 0; py < 8 * z; ++py) {
                const QPoint n = ((sol + QPointF(px, py)) * resim.devicePixelRatio()).toPoint();
                koyu += resim.valid(n) && qGray(resim.pixel(n)) < 128;
            }
        }
        return koyu;
    };
    EXPECT_GT(murekkep(ilk.taban.x(), 25), 20);
    EXPECT_EQ(murekkep(ilk.taban.x() - 30, 28), 0);

    gorunum.verticalScrollBar()->setValue(gorunum.verticalScrollBar()->maximum());
    EXPECT_EQ(gorunum.sayfaMetni(), u"sayfa 3 / 3"_s);

    // Zoom keeps the point at the top of the view and the pages' proportions.
    gorunum.verticalScrollBar()->setValue(int(gorunum.sayfaAlani(1).top() + 1000));
    const double ust = gorunum.verticalScrollBar()->value() / gorunum.yakinlik();
    gorunum.yakinlikKoy(gorunum.yakinlik() * 1.25);
    EXPECT_NEAR(gorunum.verticalScrollBar()->value() / gorunum.yakinlik(), ust, 1);
    EXPECT_NEAR(gorunum.sayfaAlani(0).width() / gorunum.sayfaAlani(0).height(),
                duzen->kagit.width() / duzen->kagit.height(), 0.01);
    EXPECT_EQ(gorunum.sayfaSayisi(), 3);
}

// The page window shows the first page at once and the rest as they are laid
// out, ending with the pages of the whole layout.
TEST(SayfaGorunumu, PencereIlkSayfayiHemenGosterir)
{
    static const YaziTipleri yt = yaziTipleriniYukle();
    QString metin;
    QString govde;
    for (int i = 1; i <= 400; ++i) {
        const QString satir = u"Satır %1"_s.arg(i);
        govde += u"<paragraph>"_s + test::obekEtiketi(int(metin.size()), int(satir.size() + 1)) +
                 u"</paragraph>"_s;
        metin += satir + u'\n';
    }
    const UdfBelge belge = UdfBelge::ac(test::udfXml(metin, govde, u"<pageFormat />"_s));
    const qsizetype toplam = sayfalariDiz(belgePlani(belge, yt)).sayfalar.size();
    ASSERT_GT(toplam, 5);
    SayfaPenceresi pencere(belgePlani(belge, yt), u"Dilekçe"_s);
    pencere.show();
    EXPECT_EQ(pencere.gorunum()->sayfaSayisi(), 1);
    EXPECT_FALSE(pencere.tamamlandi());

    // "Yazdır" before the rest is shown prints every page all the same.
    int sorulanSayfa = 0;
    yaziciSorusunuKoy([&](QPrinter &, QWidget *, int sayfa) -> QCoro::Task<bool> {
        sorulanSayfa = sayfa;
        co_return false;
    });
    QTest::mouseClick(pencere.findChild<QPushButton *>(u"yazdir"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sorulanSayfa > 0; }));
    yaziciSorusunuKoy({});
    EXPECT_EQ(sorulanSayfa, toplam);
    for (int i = 0; i < 1000 && !pencere.tamamlandi(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(pencere.tamamlandi());
    EXPECT_EQ(pencere.gorunum()->sayfaSayisi(), toplam);
    EXPECT_EQ(pencere.gorunum()->sayfaMetni(), u"sayfa 1 / %1"_s.arg(toplam));
}

// The document view on the main screen shows the fixtures as the PDF has
// them: as many pages, on the paper's proportions, each word where the
// layout put it; a tap on a page finds the block standing there.
TEST(BelgeGorunumu, OrneklerPdfIleAyniSayfalarda)
{
    static const YaziTipleri yt = yaziTipleriniYukle();
    BelgeGorunumu gorunum;
    gorunum.resize(900, 1000);
    gorunum.show();
    for (const test::SayfaOrnegi &d : test::sayfaOrnekleri()) {
        auto belge = std::make_shared<const UdfBelge>(UdfBelge::ac(d.dosya));
        gorunum.goster(belge, std::nullopt, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gorunum.tamamlandi(); })) << d.ad;
        auto gorev = [&]() -> QCoro::Task<int> {
            PdfBelgesi pdf = co_await udfdenPdf(*belge, yt, u"Sınama"_s);
            co_return pdf.sayfaSayisi;
        };
        const int pdfSayfasi = QCoro::waitFor(gorev());
        EXPECT_EQ(gorunum.sayfaSayisi(), pdfSayfasi) << d.ad;
        EXPECT_EQ(gorunum.sayfaSayisi(), d.sayfa) << d.ad;
        EXPECT_EQ(gorunum.sayfaMetni(), u"sayfa 1 / %1"_s.arg(d.sayfa)) << d.ad;
        const QRectF alan = gorunum.sayfaAlani(0);
        EXPECT_NEAR(alan.width() / alan.height(), d.kagit.width() / d.kagit.height(), 0.01) << d.ad;
        // The screen's pages are the layout's: the same words on page 1.
        const SayfaDuzeni duzen = sayfalariDiz(belgePlani(*belge, yt));
        ASSERT_EQ(gorunum.duzen()->sayfalar.size(), duzen.sayfalar.size()) << d.ad;
        QStringList ekranda, duzende;
        for (const SayfaSozcugu &w : gorunum.duzen()->sayfalar[0].sozcukler)
            ekranda << w.metin + u'@' + QString::number(w.taban.x(), 'f', 1);
        for (const SayfaSozcugu &w : duzen.sayfalar[0].sozcukler)
            duzende << w.metin + u'@' + QString::number(w.taban.x(), 'f', 1);
        EXPECT_EQ(ekranda, duzende) << d.ad;

        // Every paragraph region of the first page answers a tap with its block.
        for (const SayfaBolgesi &b : gorunum.duzen()->sayfalar[0].bolgeler) {
            const QPointF orta = alan.topLeft() + b.alan.center() * gorunum.yakinlik();
            if (!gorunum.viewport()->rect().contains(orta.toPoint()))
                continue;
            const std::optional<Blok> blok = gorunum.blokAt(orta.toPoint());
            ASSERT_TRUE(blok.has_value()) << d.ad << " " << b.blok;
            EXPECT_EQ(blok->dugum, belge->bloklar()[b.blok].dugum) << d.ad << " " << b.blok;
        }
    }
}

// The system's print dialog behind the question: opened over the window
// without a nested event loop, titled "Yazdır", limited to the pages; its
// answer is the question's.
TEST(Yazdirma, PencereninCevabiSorununCevabidir)
{
    for (const bool kabul : {false, true}) {
        QPrinter yazici;
        std::optional<bool> sonuc;
        auto gorev = [&]() -> QCoro::Task<> {
            const bool cevap = co_await yazdirmaPenceresi(yazici, nullptr, 3);
            sonuc = cevap;
        };
        gorev();
        QPrintDialog *pencere = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *p = qobject_cast<QPrintDialog *>(w); p && p->isVisible())
                    pencere = p;
            }
            return pencere != nullptr;
        }));
        EXPECT_EQ(pencere->windowTitle(), u"Yazdır"_s);
        EXPECT_EQ(pencere->maxPage(), 3);
        EXPECT_FALSE(sonuc.has_value());
        kabul ? pencere->accept() : pencere->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sonuc.has_value(); }));
        EXPECT_EQ(*sonuc, kabul);
    }
}
