/*
 * Tests the recent-documents list at two levels. The first is SonBelgeler on its own, which writes
 * and reads a JSON file. The second is through AnaEkran, where documents opened in one window
 * appear as buttons on the welcome screen of a later window. The fixture gives each test a fresh
 * APPDATA folder, so the list the screens read and write starts empty and stays inside the test's
 * temporary folder.
 */
#include "ana_ekran.h"
#include "ileti_cubugu.h"
#include "karsilama.h"
#include "ortak/sahte_diyaloglar.h"
#include "son_belgeler.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Root of the committed fixtures; SetUp copies udf/basit.udf from here.
const QString veri = QStringLiteral(MIRVANE_TEST_VERI);

} // namespace

TEST(SonBelgeler, EnYenisiBasta_TekrarYok_EnFazlaOn_DosyadanGeriOkunur)
{
    QTemporaryDir klasor;
    // The alt/ subfolder does not exist yet, so saving has to create it for the second read to
    // find anything.
    const QString dosya = klasor.filePath(u"alt/son_belgeler.json"_s);
    SonBelgeler son(dosya);
    EXPECT_TRUE(son.yollar().isEmpty());
    for (int i = 1; i <= 12; ++i)
        son.ekle(u"/belgeler/%1.udf"_s.arg(i));
    // Repeating 5 moves it to the front instead of adding a second entry.
    son.ekle(u"/belgeler/5.udf"_s);
    // A relative path is stored made absolute against the current directory.
    son.ekle(u"goreli.udf"_s);

    // Newest first: goreli, then 5, then 12 down to 6, then 4. Entries 3, 2 and 1 are the oldest
    // and fall off the ten-entry limit.
    const QStringList beklenen = {QDir::current().absoluteFilePath(u"goreli.udf"_s),
                                  u"/belgeler/5.udf"_s,
                                  u"/belgeler/12.udf"_s,
                                  u"/belgeler/11.udf"_s,
                                  u"/belgeler/10.udf"_s,
                                  u"/belgeler/9.udf"_s,
                                  u"/belgeler/8.udf"_s,
                                  u"/belgeler/7.udf"_s,
                                  u"/belgeler/6.udf"_s,
                                  u"/belgeler/4.udf"_s};
    EXPECT_EQ(son.yollar(), beklenen);
    // A second instance over the same file shows that every ekle has already saved.
    EXPECT_EQ(SonBelgeler(dosya).yollar(), beklenen);
}

TEST(SonBelgeler, BozukDosyaBosListedir)
{
    QTemporaryDir klasor;
    const QString dosya = klasor.filePath(u"son_belgeler.json"_s);
    const QByteArray bozuklar[] = {
        "{\"belgeler\": [\"/a.udf\"", // cut short
        "[\"/a.udf\"]",               // not an object
        "{\"belgeler\": \"/a.udf\"}", // not a list
    };
    // Each broken content overwrites the file through Truncate and must read back as an empty
    // list, not a partial list or a throw.
    for (const QByteArray &bozuk : bozuklar) {
        QFile yazilan(dosya);
        ASSERT_TRUE(yazilan.open(QIODevice::WriteOnly | QIODevice::Truncate));
        yazilan.write(bozuk);
        yazilan.close();
        EXPECT_TRUE(SonBelgeler(dosya).yollar().isEmpty()) << bozuk.constData();
    }
    // Other values and repeats in a list are skipped, the rest is kept.
    QFile yazilan(dosya);
    ASSERT_TRUE(yazilan.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A number, an empty string and a repeated /a.udf are mixed in; only the two distinct paths
    // survive, in their first order.
    yazilan.write(R"({"belgeler": ["/a.udf", 3, "", "/b.udf", "/a.udf"]})");
    yazilan.close();
    EXPECT_EQ(SonBelgeler(dosya).yollar(), (QStringList{u"/a.udf"_s, u"/b.udf"_s}));
}

class SonBelgelerEkranTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(klasor.isValid());
        // Overrides the folder main sets, so each test starts without recent documents.
        qputenv("APPDATA", klasor.filePath(u"ayar"_s).toUtf8());
        qputenv("MIRVANE_URETICI_SITESI", "http://127.0.0.1:9");
        // One real UDF and one plain text file, so that both kinds are opened.
        ASSERT_TRUE(QFile::copy(veri + u"/udf/basit.udf"_s, yol(u"dilekçe.udf"_s)));
        QFile metin(yol(u"not.txt"_s));
        ASSERT_TRUE(metin.open(QIODevice::WriteOnly));
        metin.write("merhaba");
    }

    QString yol(const QString &ad) const { return klasor.filePath(ad); }

    // Waits until the window is exposed, so the visibility checks and clicks below act on a widget
    // that is shown.
    std::unique_ptr<AnaEkran> ekranAc()
    {
        auto ekran = std::make_unique<AnaEkran>(diyaloglar);
        ekran->resize(1280, 720);
        ekran->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ekran.get()));
        return ekran;
    }

    static QList<QPushButton *> sonDugmeler(AnaEkran &ekran)
    {
        // Recent-document buttons are the Karsilama children named sonBelge.
        return ekran.findChild<Karsilama *>()->findChildren<QPushButton *>(u"sonBelge"_s);
    }

    static QStringList metinler(const QList<QPushButton *> &dugmeler)
    {
        QStringList sonuc;
        for (QPushButton *d : dugmeler)
            sonuc << d->text();
        return sonuc;
    }

    QTemporaryDir klasor;
    test::SahteDiyaloglar diyaloglar;
};

TEST_F(SonBelgelerEkranTest, KomutSatirindakiHerDosyaSirayAcilirVeKarsilamadaListelenir)
{
    auto ilk = ekranAc();
    EXPECT_TRUE(sonDugmeler(*ilk).isEmpty());
    // With no recent documents, the list's heading stays hidden.
    EXPECT_FALSE(ilk->findChild<QLabel *>(u"sonBaslik"_s)->isVisible());

    // The --ekran=yok option between the two files is not treated as a file; both files still
    // open, in command-line order.
    ilk->baslangiciPlanla({yol(u"dilekçe.udf"_s), u"--ekran=yok"_s, yol(u"not.txt"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ilk->durum().acikBelgeler().size() == 2; }));
    EXPECT_EQ(ilk->durum().acikBelgeler()[0].ad, u"dilekçe.udf"_s);
    EXPECT_EQ(ilk->durum().acikBelgeler()[1].ad, u"not.txt"_s);
    EXPECT_EQ(ilk->durum().secili(), 0);
    EXPECT_EQ(ilk->findChild<IletiCubugu *>()->metin(),
              u"2 belge açıldı; diğerleri yandaki listede."_s);
    // not.txt was opened last, so it heads the list.
    EXPECT_EQ(metinler(sonDugmeler(*ilk)), (QStringList{u"not.txt"_s, u"dilekçe.udf"_s}));

    // A new window shows them from the settings folder; a click opens one.
    auto ikinci = ekranAc();
    EXPECT_TRUE(ikinci->findChild<QLabel *>(u"sonBaslik"_s)->isVisible());
    const QList<QPushButton *> dugmeler = sonDugmeler(*ikinci);
    ASSERT_EQ(metinler(dugmeler), (QStringList{u"not.txt"_s, u"dilekçe.udf"_s}));
    // The tooltip holds the full path with native separators.
    EXPECT_EQ(dugmeler[1]->toolTip(), QDir::toNativeSeparators(yol(u"dilekçe.udf"_s)));
    ASSERT_TRUE(dugmeler[1]->isVisible());
    QTest::mouseClick(dugmeler[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ikinci->durum().belge() != nullptr; }));
    EXPECT_EQ(ikinci->durum().belgeAdi(), u"dilekçe"_s);
    // Opening dilekçe.udf from the list moves it to the front.
    EXPECT_EQ(metinler(sonDugmeler(*ikinci)), (QStringList{u"dilekçe.udf"_s, u"not.txt"_s}));
}

TEST_F(SonBelgelerEkranTest, SilinmisBelgeTiklanincaBulunamadiDenir)
{
    // An entry whose file never existed is saved before the window opens, so it shows as the only
    // button.
    SonBelgeler(SonBelgeler::varsayilanDosya()).ekle(yol(u"gitti.udf"_s));
    auto ekran = ekranAc();
    const QList<QPushButton *> dugmeler = sonDugmeler(*ekran);
    ASSERT_EQ(dugmeler.size(), 1);
    dugmeler[0]->setFocus();
    QTest::keyClick(dugmeler[0], Qt::Key_Space); // the keyboard reaches it too
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return ekran->findChild<IletiCubugu *>()->metin() ==
               u"Dosya bulunamadı: "_s + yol(u"gitti.udf"_s);
    }));
    // The missing file leaves no document open.
    EXPECT_TRUE(ekran->durum().acikBelgeler().isEmpty());
}
