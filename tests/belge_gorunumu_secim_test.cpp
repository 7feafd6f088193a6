// Choosing text on the document view's pages with the mouse and the
// keyboard, and what the clipboard then holds.
#include "belge_gorunumu.h"
#include "cekirdek/sayfa_ornekleri.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// A word on a page: its text and which of the page's words with that text
// (from the end when negative).
struct Sozcuk {
    int sayfa;
    QString metin;
    int kacinci = 0;
};

int sozcukSirasi(const DuzenSayfasi &s, const Sozcuk &w)
{
    QList<int> bulunan;
    for (int i = 0; i < s.sozcukler.size(); ++i) {
        if (s.sozcukler[i].metin == w.metin)
            bulunan.append(i);
    }
    const int k = w.kacinci < 0 ? int(bulunan.size()) + w.kacinci : w.kacinci;
    return k >= 0 && k < bulunan.size() ? bulunan[k] : -1;
}

// The middle of a word on the viewport.
QPoint noktasi(const BelgeGorunumu &g, const Sozcuk &w)
{
    const DuzenSayfasi &s = g.duzen()->sayfalar[w.sayfa];
    const int i = sozcukSirasi(s, w);
    EXPECT_GE(i, 0) << w.metin.toStdString();
    if (i < 0)
        return {};
    return (g.sayfaAlani(w.sayfa).topLeft() + s.sozcukler[i].alan.center() * g.yakinlik())
        .toPoint();
}

void surukle(QWidget *w, QPoint bas, QPoint son)
{
    QTest::mousePress(w, Qt::LeftButton, {}, bas);
    QTest::mouseMove(w, (bas + son) / 2);
    QTest::mouseMove(w, son);
    QTest::mouseRelease(w, Qt::LeftButton, {}, son);
}

QByteArray sekmeliIkiParagraf()
{
    return test::paragraflar({u"Birinci  satır bir"_s, u"İkinci\tsatır iki"_s},
                             u"<pageFormat />"_s);
}

// The header and footer fixture: "Üstte" above, "Alt" and "N/3" below, 90
// long lines over three pages.
QByteArray ustAltBilgili()
{
    for (const test::SayfaOrnegi &o : test::sayfaOrnekleri()) {
        if (std::string_view(o.ad) == "üst ve alt bilgi, iki sayfa")
            return o.dosya;
    }
    return {};
}

class BelgeSecimi : public ::testing::Test {
public:
    void SetUp() override
    {
        gorunum.resize(900, 1000);
        gorunum.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gorunum));
    }
    void ac(const QByteArray &dosya)
    {
        belge = std::make_shared<const UdfBelge>(UdfBelge::ac(dosya));
        gorunum.goster(belge, std::nullopt, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gorunum.tamamlandi(); }));
    }
    QString pano() const { return QApplication::clipboard()->text(); }

    BelgeGorunumu gorunum;
    std::shared_ptr<const UdfBelge> belge;
};

} // namespace

// A drag (or a press and a Shift+click) from one word to another chooses the
// words between in reading order; Ctrl+C copies them with the text's own
// spaces and tabs, a line break between paragraphs and cells, headers and
// footers only when the selection starts in one. No drag edits a block.
TEST_F(BelgeSecimi, SuruklemeSozcukleriOkumaSirasiylaKopyalar)
{
    const struct {
        const char *ad;
        QByteArray dosya;
        Sozcuk bas, son;
        QString beklenen; // %1: the number of the first line on page 2
        bool shiftIle = false;
    } durumlar[] = {
        {"iki paragraf",
         sekmeliIkiParagraf(),
         {0, u"Birinci"_s},
         {0, u"satır"_s, 1},
         u"Birinci  satır bir\nİkinci\tsatır"_s},
        {"geriye",
         sekmeliIkiParagraf(),
         {0, u"iki"_s},
         {0, u"satır"_s},
         u"satır bir\nİkinci\tsatır iki"_s},
        {"Shift ile",
         sekmeliIkiParagraf(),
         {0, u"bir"_s},
         {0, u"İkinci"_s},
         u"bir\nİkinci"_s,
         true},
        {"tablo hücreleri",
         test::tablo(u"<table>"_s),
         {0, u"Hücre01"_s},
         {0, u"Hücre11"_s},
         u"Hücre01\nHücre10\nHücre11"_s},
        {"sayfa sonundan öbür sayfaya",
         ustAltBilgili(),
         {0, u"yazı."_s, -1},
         {1, u"ile"_s},
         u"yazı.\nSatır %1 ile"_s},
        {"üst bilgiden başlayan",
         ustAltBilgili(),
         {0, u"Üstte"_s},
         {0, u"ile"_s, 1},
         u"Üstte\nSatır 1 ile sayfalar dolsun diye biraz uzun yazı.\nSatır 2 ile"_s},
    };
    for (const auto &d : durumlar) {
        ac(d.dosya);
        // Small enough for two pages' edges to be in view at once.
        if (gorunum.sayfaSayisi() > 1) {
            gorunum.yakinlikKoy(0.4);
            gorunum.verticalScrollBar()->setValue(int(gorunum.sayfaAlani(1).top()) -
                                                  gorunum.viewport()->height() / 2);
        }
        QString beklenen = d.beklenen;
        if (beklenen.contains(u"%1"_s)) {
            const DuzenSayfasi &s = gorunum.duzen()->sayfalar[1];
            beklenen = beklenen.arg(s.sozcukler[sozcukSirasi(s, {1, u"Satır"_s}) + 1].metin);
        }
        QApplication::clipboard()->setText(u"önceki"_s);
        int duzenleme = 0;
        const auto baglanti =
            QObject::connect(&gorunum, &BelgeGorunumu::blokSecildi, [&] { ++duzenleme; });
        const QPoint bas = noktasi(gorunum, d.bas), son = noktasi(gorunum, d.son);
        if (d.shiftIle) {
            QTest::mouseClick(gorunum.viewport(), Qt::LeftButton, {}, bas);
            QTest::mouseClick(gorunum.viewport(), Qt::LeftButton, Qt::ShiftModifier, son);
            duzenleme = 0; // the first click is a tap
        } else {
            surukle(gorunum.viewport(), bas, son);
        }
        QObject::disconnect(baglanti);
        EXPECT_EQ(duzenleme, 0) << d.ad;
        EXPECT_EQ(gorunum.seciliMetin(), beklenen) << d.ad;
        EXPECT_EQ(pano(), u"önceki"_s) << d.ad << ": only Ctrl+C copies";
        QTest::keyClick(&gorunum, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(pano(), beklenen) << d.ad;
        if (QApplication::clipboard()->supportsSelection()) {
            EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), beklenen) << d.ad;
        }

        // Zoom keeps the selection and draws it where the words are.
        gorunum.yakinlikKoy(0.8);
        EXPECT_EQ(gorunum.seciliMetin(), beklenen) << d.ad;
    }

    // The selection is drawn under the text in the highlight colour.
    ac(sekmeliIkiParagraf());
    surukle(gorunum.viewport(), noktasi(gorunum, {0, u"Birinci"_s}),
            noktasi(gorunum, {0, u"bir"_s}));
    const QImage resim = gorunum.viewport()->grab().toImage();
    const QPoint ara = (noktasi(gorunum, {0, u"satır"_s}) * resim.devicePixelRatio());
    const QColor vurgu = gorunum.palette().color(QPalette::Highlight);
    bool vurgulu = false;
    for (int dx = -6; dx <= 6 && !vurgulu; ++dx) {
        const QColor c = resim.pixelColor(ara + QPoint(dx, 0));
        vurgulu = c.blue() > c.red() + 20 && qGray(c.rgb()) > 60;
    }
    EXPECT_TRUE(vurgulu) << vurgu.name().toStdString();

    // Showing the document again (after an edit, a reload) lets go of it.
    gorunum.goster(belge, std::nullopt, false);
    EXPECT_FALSE(gorunum.secimVar());
    EXPECT_EQ(gorunum.seciliMetin(), QString());
}

// Dragging past the bottom edge scrolls the view and the selection goes on
// with it.
TEST_F(BelgeSecimi, KenarinOtesindeKendiligindenKaydirir)
{
    ac(ustAltBilgili());
    ASSERT_EQ(gorunum.sayfaSayisi(), 3);
    QWidget *vp = gorunum.viewport();
    const QPoint bas = noktasi(gorunum, {0, u"Satır"_s});
    QTest::mousePress(vp, Qt::LeftButton, {}, bas);
    QTest::mouseMove(vp, bas + QPoint(0, 40));
    QTest::mouseMove(vp, QPoint(bas.x(), vp->height() + 60));
    const int once = gorunum.verticalScrollBar()->value();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return gorunum.verticalScrollBar()->value() > once + 2 * vp->height(); }));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(bas.x(), vp->height() + 60));
    const QString secilen = gorunum.seciliMetin();
    EXPECT_TRUE(secilen.startsWith(u"Satır 1 ile"_s)) << secilen.toStdString();
    EXPECT_TRUE(secilen.contains(u"Satır 40 ile"_s)) << secilen.toStdString();
    EXPECT_FALSE(secilen.contains(u"Üstte"_s));
    EXPECT_FALSE(secilen.contains(u"Alt"_s));
    // It has stopped with the button.
    const int birakilan = gorunum.verticalScrollBar()->value();
    QTest::qWait(100);
    EXPECT_EQ(gorunum.verticalScrollBar()->value(), birakilan);
}

// "Tümünü seç" then "Kopyala" on a long document still being laid out: the
// clipboard gets the whole text once the last page is laid out, and the view
// answers meanwhile. By keys and by the context menu.
TEST_F(BelgeSecimi, TumunuSecKopyalaBitmemisDuzende)
{
    QStringList satirlar;
    for (int i = 1; i <= 3000; ++i)
        satirlar.append(u"Paragraf %1 bir iki üç"_s.arg(i));
    const QByteArray dosya = test::paragraflar(satirlar, u"<pageFormat />"_s);
    const QString beklenen = satirlar.join(u'\n');
    for (const bool menuyle : {false, true}) {
        belge = std::make_shared<const UdfBelge>(UdfBelge::ac(dosya));
        gorunum.goster(belge, std::nullopt, false);
        ASSERT_FALSE(gorunum.tamamlandi());
        QApplication::clipboard()->setText(u"önceki"_s);
        if (menuyle) {
            const auto eylem = [&](const QString &ad) {
                QContextMenuEvent olay(QContextMenuEvent::Mouse, QPoint(100, 100),
                                       gorunum.viewport()->mapToGlobal(QPoint(100, 100)));
                QApplication::sendEvent(gorunum.viewport(), &olay);
                auto *menu = gorunum.findChild<QMenu *>(u"belgeMenusu"_s);
                ASSERT_NE(menu, nullptr);
                auto *a = menu->findChild<QAction *>(ad);
                ASSERT_NE(a, nullptr);
                a->trigger();
                menu->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            eylem(u"tumunuSec"_s);
            eylem(u"kopyala"_s);
        } else {
            QTest::keyClick(&gorunum, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&gorunum, Qt::Key_C, Qt::ControlModifier);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return pano() != u"önceki"_s; }, 20000)) << menuyle;
        EXPECT_TRUE(gorunum.tamamlandi());
        EXPECT_EQ(pano(), beklenen) << menuyle;
    }

    // A selection made while the copy waits replaces it: nothing is copied.
    belge = std::make_shared<const UdfBelge>(UdfBelge::ac(dosya));
    gorunum.goster(belge, std::nullopt, false);
    QApplication::clipboard()->setText(u"önceki"_s);
    QTest::keyClick(&gorunum, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&gorunum, Qt::Key_C, Qt::ControlModifier);
    surukle(gorunum.viewport(), noktasi(gorunum, {0, u"Paragraf"_s}),
            noktasi(gorunum, {0, u"Paragraf"_s, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gorunum.tamamlandi(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(gorunum.seciliMetin(), satirlar.mid(0, 2).join(u'\n') + u"\nParagraf"_s);
    EXPECT_EQ(pano(), u"önceki"_s);
}
