// The login-choice window driven through its widgets, and the two desktop
// functions beside it.
#include "ekran/giris_secim_penceresi.h"
#include "ortak/test_veri.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Catches what would go to the browser.
class TarayiciYakalayici : public QObject {
    Q_OBJECT
public:
    // Routes every https openUrl call to the slot named "ac", so no browser starts; the string
    // must match the slot's name.
    TarayiciYakalayici() { QDesktopServices::setUrlHandler(u"https"_s, this, "ac"); }
    // Removing the handler restores normal https handling for later tests.
    ~TarayiciYakalayici() override { QDesktopServices::unsetUrlHandler(u"https"_s); }
    // URLs in the order they were opened.
    QStringList acilanlar;

public slots:
    void ac(const QUrl &adres) { acilanlar.append(adres.toString()); }
};

struct Pencere {
    std::unique_ptr<GirisSecimPenceresi> p = std::make_unique<GirisSecimPenceresi>();

    Pencere(const QString &pano = QString())
    {
        // The clipboard is set before show because the field is filled from it only after showing;
        // the default empty text offers nothing to pick up.
        QGuiApplication::clipboard()->setText(pano);
        p->show();
        QTest::qWait(20); // the clipboard is read once the window is up
    }
    template <typename T = QWidget> T *bul(const QString &ad) const
    {
        return p->findChild<T *>(ad);
    }
    QLineEdit *kod() const { return bul<QLineEdit>(u"kod"_s); }
    void sec(const QString &kimlik) const
    {
        // On the label: a radio button takes clicks on its mark and text only.
        QRadioButton *d = bul<QRadioButton>(u"saglayici_"_s + kimlik);
        // x = 8 at half height falls inside the radio button's clickable area near its left edge.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(8, d->height() / 2));
    }
    QString hata() const
    {
        auto *l = bul<QLabel>(u"kodHatasi"_s);
        // A hidden error label counts as no error, so stale text left in it does not leak into
        // checks.
        return l->isVisible() ? l->text() : QString();
    }
    // Types the code and presses Enter in the field.
    void yaz(const QString &metin) const
    {
        kod()->clear();
        QTest::keyClicks(kod(), metin);
        QTest::keyClick(kod(), Qt::Key_Return);
    }
};

} // namespace

TEST(GirisSecimPenceresi, PanodakiKod)
{
    // Pairs of clipboard text and expected field text. Surrounding spaces are trimmed, and 40
    // characters still fit while 41 do not. Three characters, an inner space or a non-ASCII letter
    // leave the field empty.
    const std::pair<QString, QString> durumlar[] = {
        {u"  ab-12  "_s, u"ab-12"_s}, {u"A"_s.repeated(40), u"A"_s.repeated(40)},
        {u"abc"_s, QString()},        {u"A"_s.repeated(41), QString()},
        {u"ab 12"_s, QString()},      {u"12345ş"_s, QString()},
    };
    for (const auto &[pano, alan] : durumlar) {
        Pencere p(pano);
        EXPECT_EQ(p.kod()->text(), alan) << pano.toStdString();
    }

    // A field that already has text is left alone.
    QGuiApplication::clipboard()->setText(u"PANO-123"_s);
    // Filled before show, so the clipboard read happens with text already in the field.
    GirisSecimPenceresi dolu;
    dolu.findChild<QLineEdit *>(u"kod"_s)->setText(u"yazilan"_s);
    dolu.show();
    QTest::qWait(20);
    EXPECT_EQ(dolu.findChild<QLineEdit *>(u"kod"_s)->text(), u"yazilan"_s);
}

TEST(GirisSecimPenceresi, SaglayiciVeKodDenetimi)
{
    Pencere p;
    // e-Devlet is the default provider, its system list is shown and the code field has focus.
    EXPECT_TRUE(p.bul<QRadioButton>(u"saglayici_edevlet"_s)->isChecked());
    EXPECT_TRUE(p.bul(u"edevletSistemleri"_s)->isVisible());
    EXPECT_TRUE(p.kod()->hasFocus());

    p.yaz(u"   "_s);
    EXPECT_EQ(p.hata(), u"İşlem kodu girilmedi."_s);
    // A rejected code keeps the dialog open.
    EXPECT_TRUE(p.p->isVisible());

    // The error stays when the provider changes, until the next "Devam".
    p.sec(u"pttkep"_s);
    EXPECT_FALSE(p.bul(u"edevletSistemleri"_s)->isVisible());
    EXPECT_EQ(p.hata(), u"İşlem kodu girilmedi."_s);
    EXPECT_TRUE(p.bul<QLabel>(u"aciklama"_s)->text().contains(u"3 dakika"_s));
    // A ten-digit code and one with a letter both get the digits-only message, and no choice is
    // made.
    for (const QString &yanlis : {u"1234567890"_s, u"12a456"_s}) {
        p.yaz(yanlis);
        EXPECT_EQ(p.hata(), u"Bu işlem kodu yalnız rakamlardan oluşur."_s) << yanlis.toStdString();
        EXPECT_FALSE(p.p->secim());
    }
    p.sec(u"uets"_s);
    EXPECT_FALSE(p.bul(u"edevletSistemleri"_s)->isVisible());
    p.yaz(QString());
    // UETS words the empty case differently.
    EXPECT_EQ(p.hata(), u"İşlem numarası girilmedi."_s);

    p.sec(u"pttkep"_s);
    // Surrounding spaces are trimmed before the check, and a valid code accepts the dialog.
    p.yaz(u" 123456 "_s);
    ASSERT_TRUE(p.p->secim());
    EXPECT_EQ(p.p->secim()->saglayici.kimlik, u"pttkep"_s);
    EXPECT_EQ(p.p->secim()->kod, u"123456"_s);
    EXPECT_EQ(p.p->result(), QDialog::Accepted);

    // Letters are fine for e-Devlet; "Devam" does what Enter does.
    Pencere e;
    QTest::keyClicks(e.kod(), u"AbC-9"_s);
    QTest::mouseClick(e.bul<QPushButton>(u"devam"_s), Qt::LeftButton);
    ASSERT_TRUE(e.p->secim());
    EXPECT_EQ(e.p->secim()->saglayici.kimlik, u"edevlet"_s);
    EXPECT_EQ(e.p->secim()->kod, u"AbC-9"_s);

    Pencere v;
    QTest::keyClicks(v.kod(), u"AbC-9"_s);
    QTest::mouseClick(v.bul<QPushButton>(u"vazgec"_s), Qt::LeftButton);
    EXPECT_FALSE(v.p->secim());
    EXPECT_EQ(v.p->result(), QDialog::Rejected);
}

TEST(GirisSecimPenceresi, SistemSatirlariTarayicidaAcilir)
{
    TarayiciYakalayici tarayici;
    Pencere p;
    const QList<QPushButton *> satirlar =
        p.bul(u"edevletSistemleri"_s)->findChildren<QPushButton *>(u"sistem"_s);
    // Seven system rows: the second is clicked and the seventh activated with Space, and both must
    // reach the handler in that order.
    ASSERT_EQ(satirlar.size(), 7);
    QTest::mouseClick(satirlar[1], Qt::LeftButton);
    satirlar[6]->setFocus();
    QTest::keyClick(satirlar[6], Qt::Key_Space);
    EXPECT_EQ(tarayici.acilanlar,
              (QStringList{u"https://avukat.uyap.gov.tr/"_s,
                           u"https://www.turkiye.gov.tr/sosyal-guvenlik-kurumu"_s}));
    // Opening a system leaves the dialog open.
    EXPECT_TRUE(p.p->isVisible());
}

TEST(GirisSecimPenceresi, PencereyiOneGetir)
{
    QWidget ana;
    ana.setWindowTitle(u"Mirvane"_s);
    ana.showMinimized();
    QTest::qWait(20);
    ASSERT_TRUE(ana.isMinimized());
    // A minimized top-level window titled "Mirvane" is restored.
    pencereyiOneGetir();
    EXPECT_FALSE(ana.isMinimized());
    EXPECT_TRUE(ana.isVisible());

    // With no such window it does nothing.
    ana.setWindowTitle(u"Başka"_s);
    ana.showMinimized();
    // After retitling, the same window is left minimized.
    pencereyiOneGetir();
    EXPECT_TRUE(ana.isMinimized());
}

#include "giris_secim_penceresi_test.moc"
