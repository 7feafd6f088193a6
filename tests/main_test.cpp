/*
 * Tests the program's startup. It checks command-line parsing into files and a screen name, and
 * the light and dark palettes against WCAG-style contrast thresholds. It then checks the main
 * window and its welcome panel after main() runs, and that Qt's own file dialog shows Turkish
 * texts once the translations are loaded. The startup test ends by closing the window and waiting
 * until anaPencere() reports none.
 */
#include "karsilama.h"
#include "main.h"
#include "tema.h"
#include "uygulama.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Linearises each sRGB channel, using 0.03928 as the threshold, and sums them with the luminance
// weights: black gives 0, white gives 1.
double goreliParlaklik(const QColor &c)
{
    auto kanal = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * kanal(c.redF()) + 0.7152 * kanal(c.greenF()) + 0.0722 * kanal(c.blueF());
}

double karsitlik(const QColor &a, const QColor &b)
{
    const double x = goreliParlaklik(a), y = goreliParlaklik(b);
    // The ratio runs from 1 (the same colour) to 21 for black on white: (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

TEST(BaslangicIstegi, KomutSatiriKurallari)
{
    const struct {
        QStringList argumanlar;
        QStringList dosyalar;
        QString ekran;
    } durumlar[] = {
        {{}, {}, {}},
        {{u"a.udf"_s, u"b.udf"_s}, {u"a.udf"_s, u"b.udf"_s}, {}},
        {{u"--ekran=uyap"_s}, {}, u"uyap"_s},
        {{u"--ekran="_s, u"--ekran=giris"_s}, {}, {}},
        {{u"--ekran=giris"_s, u"--ekran=uyap"_s}, {}, u"giris"_s},
        {{u"--baska"_s, u"/ev/şule/İmza.udf"_s}, {u"/ev/şule/İmza.udf"_s}, {}},
        {{u"c.udf"_s, u"--ekran=uyap"_s, u"dilekce.udf"_s, u"-x"_s},
         {u"c.udf"_s, u"dilekce.udf"_s, u"-x"_s},
         u"uyap"_s},
    };
    // Arguments starting with "--" are dropped, and everything else, "-x" included, is a file in
    // order. The first --ekran decides the screen, even when empty: "--ekran=" followed by
    // "--ekran=giris" gives no screen.
    for (const auto &d : durumlar) {
        const BaslangicIstegi istek = baslangicIstegi(d.argumanlar);
        EXPECT_EQ(istek.dosyalar, d.dosyalar) << d.argumanlar.join(u' ').toStdString();
        EXPECT_EQ(istek.ekran, d.ekran) << d.argumanlar.join(u' ').toStdString();
    }
}

TEST(Tema, BirincilRenklerVeOkunurKarsitlik)
{
    const QPalette acik = tema::palet(false);
    const QPalette koyu = tema::palet(true);
    // The exact opaque ARGB highlight colour of each theme.
    EXPECT_EQ(acik.color(QPalette::Highlight).rgba(), 0xFFB02A1Eu);
    EXPECT_EQ(koyu.color(QPalette::Highlight).rgba(), 0xFFE57368u);
    for (const QPalette &p : {acik, koyu}) {
        // Thresholds: 7:1 for body text, 4.5:1 for text on the highlight, 3:1 for the highlight
        // against the window.
        EXPECT_GE(karsitlik(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7.0);
        EXPECT_GE(karsitlik(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0);
        EXPECT_GE(karsitlik(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5);
        EXPECT_GE(karsitlik(p.color(QPalette::Highlight), p.color(QPalette::Window)), 3.0);
    }
    // By luminance, the dark window is nearly black and the light window nearly white.
    EXPECT_LT(goreliParlaklik(koyu.color(QPalette::Window)), 0.05);
    EXPECT_GT(goreliParlaklik(acik.color(QPalette::Window)), 0.85);
}

// main() runs once per process, as in the program.
TEST(Baslangic, MainCerceveyiKurarVeArgumanlariSaklar)
{
    const QStringList argumanlar = {u"--ekran=uyap"_s, u"/tmp/dava dosyası.udf"_s};
    // baslangicDosyalari keeps the arguments exactly as given, screen option included.
    ASSERT_TRUE(mirvane::main(argumanlar));
    EXPECT_EQ(baslangicDosyalari(), argumanlar);

    auto *pencere = qobject_cast<QMainWindow *>(anaPencere());
    ASSERT_NE(pencere, nullptr);
    EXPECT_EQ(pencere->windowTitle(), u"Mirvane"_s);
    EXPECT_EQ(pencere->size(), QSize(1280, 720));
    EXPECT_EQ(pencere->pos(), QPoint(10, 10));
    EXPECT_TRUE(pencere->isVisible());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
    // The application palette follows the system's dark setting.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
              tema::palet(tema::sistemKoyu()).color(QPalette::Highlight));

    auto *karsilama = pencere->findChild<Karsilama *>();
    ASSERT_NE(karsilama, nullptr);
    EXPECT_TRUE(karsilama->isVisible());
    // Returns a visible label's text, found by object name, and an empty string otherwise, so a
    // hidden or missing label fails the comparison.
    const auto yazi = [&](const char *ad) {
        auto *etiket = karsilama->findChild<QLabel *>(QString::fromLatin1(ad));
        return etiket && etiket->isVisible() ? etiket->text() : QString();
    };
    EXPECT_EQ(yazi("baslik"), u"UDF ve 20 yaygın dosya türünü açın, e-imza ile imzalayın"_s);
    EXPECT_EQ(yazi("govde"), u"Belge cihazınızda kalır; hiçbir sunucuya gönderilmez. e-İmzalı "
                             u"belgelerde imzacı bilgisi gösterilir."_s);
    EXPECT_EQ(yazi("turler"), u"UDF, PDF, Word, Excel, PowerPoint, ODT, RTF, metin, CSV, XML, "
                              u"HTML, JPG, PNG, TIF, HEIC, ZIP, e-posta, .imz"_s);

    // Wrapped texts get the height their width needs: nothing is clipped.
    for (QLabel *etiket : karsilama->findChildren<QLabel *>())
        EXPECT_GE(etiket->height(), etiket->heightForWidth(etiket->width()))
            << etiket->objectName().toStdString();

    auto *ac = karsilama->findChild<QPushButton *>(u"dosyaAc"_s);
    auto *yeni = karsilama->findChild<QPushButton *>(u"bosBelge"_s);
    ASSERT_TRUE(ac && yeni);
    EXPECT_EQ(ac->text(), u"Dosya aç"_s);
    EXPECT_EQ(yeni->text(), u"Boş belge oluştur"_s);
    EXPECT_FALSE(ac->icon().isNull());
    // The buttons' container stays within 520 px wide.
    EXPECT_LE(ac->parentWidget()->width(), 520);
    EXPECT_GE(ac->height(), ac->sizeHint().height());

    int acilan = 0;
    // A single click on "Dosya aç" must emit acIstendi exactly once.
    QObject::connect(karsilama, &Karsilama::acIstendi, [&] { ++acilan; });
    QTest::mouseClick(ac, Qt::LeftButton);
    EXPECT_EQ(acilan, 1);

    pencere->close();
    // qWaitFor runs the event loop until the closed window no longer shows as anaPencere.
    EXPECT_TRUE(QTest::qWaitFor([] { return anaPencere() == nullptr; }));
}

TEST(Baslangic, QtDiyaloglariTurkce)
{
    // The Qt translations must be loaded before the dialog is built, so its labels come out in
    // Turkish.
    ASSERT_TRUE(qtCevirileriniYukle()) << "qt6-translations-l10n kurulu değil";
    QFileDialog d(nullptr, u"Belge seçin"_s);
    // Qt's own widget dialog is forced, so its labels and buttons can be found by object name.
    d.setOption(QFileDialog::DontUseNativeDialog);
    const auto etiket = [&](const char *ad) {
        auto *e = d.findChild<QLabel *>(QString::fromLatin1(ad));
        return e ? e->text() : QString();
    };
    auto *dugmeler = d.findChild<QDialogButtonBox *>(u"buttonBox"_s);
    ASSERT_NE(dugmeler, nullptr);
    // "Look in:", "File name:", "Open", "Cancel".
    EXPECT_EQ(etiket("lookInLabel"), u"Arama konumu:"_s);
    EXPECT_EQ(etiket("fileNameLabel"), u"Dosya a&dı:"_s);
    EXPECT_EQ(dugmeler->button(QDialogButtonBox::Open)->text(), u"&Aç"_s);
    EXPECT_EQ(dugmeler->button(QDialogButtonBox::Cancel)->text(), u"İptal"_s);
}
