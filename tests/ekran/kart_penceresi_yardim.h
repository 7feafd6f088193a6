#pragma once
// Driving the card signing window through its widgets, with the virtual card
// in the first reader of pcscd.
#include "ekran/kart_imza_io.h"
#include "kart/sanal_kart_sureci.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace mirvane::test {

// The card signing window on screen, if any.
inline KartImzaPenceresi *gorunenKartPenceresi()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<KartImzaPenceresi *>(w); p && p->isVisible())
            return p;
    }
    return nullptr;
}

// Waits for the window to leave its waiting stages (card work is slow on a
// busy machine, so the limit is generous).
inline bool asamaBekle(KartImzaPenceresi *p, KartAsamasi asama, int sure = 30000)
{
    return QTest::qWaitFor([&] { return p->durum().asama == asama; }, sure);
}

inline QString asamaAdi(KartAsamasi a)
{
    return QString::number(int(a));
}

// VERIFY commands that carried a PIN, as the card logged them.
inline int pinDogrulamalari(SanalKart &kart)
{
    int n = 0;
    for (const QString &k : kart.komutlar())
        n += k.startsWith(QStringLiteral("0020")) && k.size() > 8;
    return n;
}

// Types the PIN as the user does and presses the sign button.
inline void pinYazVeImzala(KartImzaPenceresi *p, const QString &pin)
{
    auto *alan = p->findChild<QLineEdit *>(QStringLiteral("pinAlani"));
    ASSERT_NE(alan, nullptr);
    QTest::keyClicks(alan, pin);
    auto *imzala = p->findChild<QPushButton *>(QStringLiteral("imzala"));
    ASSERT_TRUE(imzala->isVisible());
    ASSERT_TRUE(imzala->isEnabled());
    QTest::mouseClick(imzala, Qt::LeftButton);
}

} // namespace mirvane::test
