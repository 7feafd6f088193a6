#include "uygulama.h"

#include "karsilama.h"
#include "tema.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QPointer<QWidget> &gezgin()
{
    static QPointer<QWidget> pencere;
    return pencere;
}

} // namespace

QWidget *anaPencere()
{
    return gezgin();
}

QMainWindow *MirvaneUygulamasi::kur()
{
    if (!QGuiApplication::primaryScreen())
        return nullptr;
    QApplication::setStyle(u"Fusion"_s);
    new tema::TemaIzleyici(qApp);

    auto *pencere = new QMainWindow;
    pencere->setAttribute(Qt::WA_DeleteOnClose);
    pencere->setObjectName(u"anaPencere"_s);
    pencere->setWindowTitle(pencereBasligi);
    pencere->setCentralWidget(new Karsilama(pencere));
    pencere->resize(1280, 720);
    pencere->move(10, 10);
    gezgin() = pencere;
    pencere->show();
    return pencere;
}

} // namespace mirvane
