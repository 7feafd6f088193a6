/*
 * Builds the application frame once at start: Fusion style, icon, Qt's Turkish texts, a theme
 * watcher, the bundled Liberation fonts, then the main window with its AnaEkran home screen. The
 * window is held in a QPointer, so anaPencere gives null once the window is deleted on close.
 * Without a primary screen, kur returns null before any of this setup.
 */
#include "uygulama.h"

#include "ana_ekran.h"
#include "main.h"
#include "qt_diyaloglari.h"
#include "tema.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QPointer<QWidget> &gezgin()
{
    // QPointer clears itself when the widget is destroyed, as WA_DeleteOnClose does on close.
    static QPointer<QWidget> pencere;
    return pencere;
}

// The shipped Liberation files, reachable under the family names the views
// ask for ("LiberationSerif") as well as their own ("Liberation Serif").
void yaziTipleriniKaydet()
{
    for (const QString &aile : {u"Serif"_s, u"Sans"_s, u"Mono"_s}) {
        for (const QString &bicim : {u"Regular"_s, u"Bold"_s, u"Italic"_s, u"BoldItalic"_s})
            QFontDatabase::addApplicationFont(u":/fontlar/Liberation"_s + aile + u'-' + bicim +
                                              u".ttf"_s);
        // Lets a request for "LiberationSerif" resolve to the registered family "Liberation
        // Serif", and likewise for Sans and Mono.
        QFont::insertSubstitution(u"Liberation"_s + aile, u"Liberation "_s + aile);
    }
}

} // namespace

bool qtCevirileriniYukle()
{
    static QTranslator *ceviri = nullptr;
    // A later call reports the first result without loading again: the translator is empty only
    // when that load failed.
    if (ceviri)
        return !ceviri->isEmpty();
    // Parented to qApp so it lasts for the run; it is installed only when loading succeeded.
    ceviri = new QTranslator(qApp);
    const bool yuklendi = ceviri->load(QLocale(QLocale::Turkish, QLocale::Turkey), u"qtbase"_s,
                                       u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (yuklendi)
        QCoreApplication::installTranslator(ceviri);
    return yuklendi;
}

QWidget *anaPencere()
{
    return gezgin();
}

QMainWindow *MirvaneUygulamasi::kur()
{
    if (!QGuiApplication::primaryScreen())
        return nullptr;
    QApplication::setStyle(u"Fusion"_s);
    QApplication::setWindowIcon(QIcon(u":/masaustu/mirvane.svg"_s));
    qtCevirileriniYukle();
    new tema::TemaIzleyici(qApp);
    yaziTipleriniKaydet();
    // Static, so the object handed to AnaEkran outlives kur and every window built over it.
    static QtDiyaloglari diyaloglar;

    auto *pencere = new QMainWindow;
    pencere->setAttribute(Qt::WA_DeleteOnClose);
    pencere->setObjectName(u"anaPencere"_s);
    pencere->setWindowTitle(pencereBasligi);
    auto *anaEkran = new AnaEkran(diyaloglar, pencere);
    pencere->setCentralWidget(anaEkran);
    pencere->resize(1280, 720);
    pencere->move(10, 10);
    gezgin() = pencere;
    pencere->show();
    // Called after show, so the start-up files are planned for a window that is already on screen.
    anaEkran->baslangiciPlanla(baslangicDosyalari());
    return pencere;
}

} // namespace mirvane
