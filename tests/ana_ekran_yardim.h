/*
 * Builds UDF archives in memory and a gtest fixture that shows the real main screen with fake
 * dialogs and drives it through its widgets. The fixture owns the screen, the fake dialogs it was
 * built with, and a temporary folder. A test opens files by queueing a choice in the fake dialogs
 * and clicking the open button, then works through button clicks, key presses and clicks on
 * document blocks. Edit windows open as separate top-level widgets, so they are looked up among
 * the application's windows and removed in TearDown.
 */
#pragma once
// The main screen driven through its real widgets, with fake dialogs: shared
// by the main screen's test files.
#include "altyapi/zip_arsivi.h"
#include "ana_ekran.h"
#include "belge_gorunumu.h"
#include "belge_listesi.h"
#include "duzen_penceresi.h"
#include "ekran/dosya_gorunumu.h"
#include "ileti_cubugu.h"
#include "karsilama.h"
#include "ortak/sahte_diyaloglar.h"
#include "ortak/test_veri.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirvane::test {

using namespace Qt::StringLiterals;

// A UDF container around a text section and an elements body.
inline QByteArray udf(const QString &metin, const QString &govde, bool imzali = false)
{
    // The whole text sits once in the CDATA content, and the elements body points into it only by
    // offsets. The optional sign entry is added beside content.xml, and the archive is written by
    // ZipArsivi.
    const QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
                        u"<content><![CDATA["_s +
                        metin +
                        u"]]></content><properties><pageFormat mediaSizeName=\"1\" /></properties>"
                        u"<elements resolver=\"hvl-default\">"_s +
                        govde + u"</elements><styles/></template>"_s;
    QList<ZipGirdisi> girdiler = {{u"content.xml"_s, xml.toUtf8()}};
    if (imzali)
        girdiler.append({u"sign.sgn"_s, QByteArray(32, '\0')});
    return ZipArsivi::yaz(girdiler);
}

// Offsets and lengths count UTF-16 units, as QString::size does. `oz` fills %1 right after
// "content", so it must bring its own leading space when it adds attributes.
inline QString paragraf(int bas, const QString &metin, const QString &oz = {})
{
    return u"<paragraph><content%1 startOffset=\"%2\" length=\"%3\" /></paragraph>"_s.arg(oz)
        .arg(bas)
        .arg(metin.size());
}

// Two paragraphs: "Birinci satır\n" and "İkinci satır\n".
inline QByteArray ikiParagraf(bool imzali = false)
{
    const QString a = u"Birinci satır\n"_s, b = u"İkinci satır\n"_s;
    // Traced: "Birinci satır\n" has 14 units, so the second paragraph starts at offset 14 with
    // length 13.
    return udf(a + b, paragraf(0, a) + paragraf(a.size(), b), imzali);
}

// Keeps processing events until the condition holds, and returns false once `sure` milliseconds
// (5000 by default) have passed.
inline bool bekle(const std::function<bool()> &kosul, int sure = 5000)
{
    return QTest::qWaitFor(kosul, sure);
}

class AnaEkranTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Set before the screen is constructed, so it is already in the environment when AnaEkran
        // is built.
        qputenv("MIRVANE_URETICI_SITESI", "http://127.0.0.1:9");
        ekran = std::make_unique<AnaEkran>(diyaloglar);
        ekran->resize(1280, 720);
        ekran->show();
        // The assertion keeps a test from starting before the window is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ekran.get()));
    }
    void TearDown() override
    {
        // Edit windows are top-level and not children of `ekran`, so destroying the screen leaves
        // them alive. deleteLater only queues their removal.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<DuzenPenceresi *>(w))
                w->deleteLater();
        }
    }

    AnaEkranDurum &durum() { return ekran->durum(); }
    QString ileti() { return ekran->findChild<IletiCubugu *>()->metin(); }
    QString baslik() { return ekran->findChild<QLabel *>(u"baslik"_s)->toolTip(); }
    template <typename T = QWidget> T *bul(const QString &ad)
    {
        // Rows and views that went are deleted later; they must not be found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Searches recursively by object name and returns nullptr when nothing matches.
        return ekran->findChild<T *>(ad);
    }
    // A key as the user presses it: to the window, which is active again
    // once a dialog over it has closed.
    void tus(int tus, Qt::KeyboardModifiers degisken = Qt::NoModifier)
    {
        ekran->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ekran.get()));
        QTest::keyClick(ekran.get(), Qt::Key(tus), degisken);
    }
    void tikla(const QString &ad)
    {
        auto *d = bul<QAbstractButton>(ad);
        ASSERT_NE(d, nullptr) << ad.toStdString();
        ASSERT_TRUE(d->isVisible()) << ad.toStdString();
        QTest::mouseClick(d, Qt::LeftButton);
    }
    void dosyaAc(QList<SecilenDosya> dosyalar)
    {
        // The choice is queued before the click, so the fake dialog has it when asked. The wait
        // ends only once a new question is recorded, and the events processed afterwards let the
        // opened file reach the screen.
        const qsizetype once = diyaloglar.sorulanlar.size();
        diyaloglar.secimler.enqueue(std::move(dosyalar));
        tikla(u"dosyaAc"_s);
        ASSERT_TRUE(bekle([&] { return diyaloglar.sorulanlar.size() > once; }));
        QCoreApplication::processEvents();
    }
    BelgeGorunumu *gorunum() { return ekran->findChild<BelgeGorunumu *>(); }
    void blogaTikla(int sira)
    {
        BelgeGorunumu *g = gorunum();
        ASSERT_TRUE(g->isVisible());
        // An invalid rectangle means no block has that index, and the test stops there.
        const QRect alan = g->blokAlani(sira);
        ASSERT_TRUE(alan.isValid()) << sira;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, alan.center());
    }
    DuzenPenceresi *duzenPenceresi()
    {
        // Returns nullptr if no visible edit window appears within five seconds. When several are
        // visible, the last one listed wins.
        DuzenPenceresi *p = nullptr;
        bekle([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<DuzenPenceresi *>(w); d && d->isVisible())
                    p = d;
            }
            return p != nullptr;
        });
        return p;
    }
    QString sayfaMetni() { return gorunum()->metin(); }
    // A path in the test's own folder, for the fake save dialog to write to.
    QString yol(const QString &ad) const { return klasor.filePath(ad); }

    QTemporaryDir klasor;

    test::SahteDiyaloglar diyaloglar;
    // Declared after `diyaloglar`, so it is destroyed first and never outlives the dialogs it was
    // built with.
    std::unique_ptr<AnaEkran> ekran;
};

} // namespace mirvane::test
