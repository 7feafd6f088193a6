// The UYAP service window through its real widgets. It uses port 5975 itself,
// under the lock the other tests of that port take.
#include "ana_ekran.h"
#include "ileti_cubugu.h"
#include "ortak/sahte_diyaloglar.h"
#include "uyap/uyap_hizmeti.h"
#include "uyap_penceresi.h"

#include <QCheckBox>
#include <QDialog>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Returns the visible top-level widget named uyapHizmetiPenceresi, cast to QDialog, or null when
// none is shown; the tests poll it to see the window open and close.
QDialog *pencere()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"uyapHizmetiPenceresi" && w->isVisible())
            return static_cast<QDialog *>(w);
    }
    return nullptr;
}

} // namespace

TEST(UyapPenceresi, AnahtarDurumuGunlukVeDoluPort)
{
    QLockFile kilit(u"/tmp/mirvane-5975.kilit"_s);
    kilit.setStaleLockTime(0);
    // This is the lock file the other tests of port 5975 use. The test waits up to 120000 ms for
    // them to release it.
    ASSERT_TRUE(kilit.tryLock(120000));
    QWidget ana;
    QStringList iletiler;
    // Every message the window hands out lands in iletiler, so the test can count the port-clash
    // reports one by one.
    uyapHizmetiPenceresi(&ana, [&](const QString &m) { iletiler.append(m); });
    QDialog *p = pencere();
    ASSERT_TRUE(p);
    auto *anahtar = p->findChild<QCheckBox *>(u"hizmetAnahtari"_s);
    ASSERT_TRUE(anahtar);
    EXPECT_EQ(anahtar->text(), u"Hizmet kapalı"_s);
    EXPECT_FALSE(anahtar->isChecked());
    // An empty log shows no log box.
    EXPECT_FALSE(p->findChild<QPlainTextEdit *>(u"hizmetGunlugu"_s)->isVisible());
    EXPECT_EQ(p->width(), 560);

    {
        QTcpServer tutan;
        // While tutan holds the port, each click fails. After two clicks there are two messages,
        // both portDoluMetni, and the switch is still unchecked.
        ASSERT_TRUE(tutan.listen(QHostAddress::LocalHost, UyapHizmeti::port));
        for (int i = 0; i < 2; ++i) {
            anahtar->click();
            EXPECT_EQ(anahtar->text(), u"Hizmet port 5975 dolu"_s);
            EXPECT_FALSE(anahtar->isChecked());
            EXPECT_EQ(iletiler.size(), i + 1);
            EXPECT_EQ(iletiler.value(i), UyapHizmeti::portDoluMetni);
        }
    }
    // tutan went out of scope at the closing brace and freed the port, so this click starts the
    // service and the log box appears.
    anahtar->click();
    EXPECT_EQ(anahtar->text(), u"Hizmet açık"_s);
    EXPECT_TRUE(anahtar->isChecked());
    auto *gunluk = p->findChild<QPlainTextEdit *>(u"hizmetGunlugu"_s);
    EXPECT_TRUE(gunluk->isVisible());
    EXPECT_TRUE(
        gunluk->toPlainText().endsWith(u"UYAP yerel imza hizmeti açık: http://localhost:5975"_s));
    // Switching off also clears the saved wish.
    anahtar->click();
    EXPECT_EQ(anahtar->text(), u"Hizmet kapalı"_s);
    EXPECT_FALSE(UyapHizmeti::acikIstendi());
    p->reject();
}

TEST(UyapPenceresi, BaslangicEkraniVeUstCubuk)
{
    test::SahteDiyaloglar diyaloglar;
    AnaEkran ekran(diyaloglar);
    ekran.show();
    ekran.baslangiciPlanla({u"--ekran=uyap"_s});
    // The startup screen opens later, not inside baslangiciPlanla, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([] { return pencere() != nullptr; }));
    pencere()->reject();
    EXPECT_TRUE(QTest::qWaitFor([] { return pencere() == nullptr; }));
    // Other values open nothing.
    ekran.baslangiciPlanla({u"--ekran=baska"_s});
    // The 50 ms pause gives any scheduled start time to open a window before the null check.
    QTest::qWait(50);
    EXPECT_EQ(pencere(), nullptr);
    auto *giris = ekran.findChild<QToolButton *>(u"uyapHizmeti"_s);
    ASSERT_TRUE(giris);
    EXPECT_EQ(giris->toolTip(), u"UYAP e-imza hizmeti (Adalet E-İmza uyumlu)"_s);
    // The window is open right after the click, with no wait.
    QTest::mouseClick(giris, Qt::LeftButton);
    ASSERT_TRUE(pencere());
    pencere()->reject();
}
