// The executable: owns the process and the event loop, and hands the command
// line to the application library, or to the Mirvane already running.
#include "main.h"

#include "pencere_platform.h"
#include "tek_ornek.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    mirvane::host::konsoluBagla();
    QApplication uygulama(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("mirvane"));

    QStringList argumanlar = QCoreApplication::arguments();
    if (!argumanlar.isEmpty())
        argumanlar.removeFirst(); // the program path is never passed on
    mirvane::TekOrnek tekOrnek;
    if (tekOrnek.devret(argumanlar))
        return 0; // the running window opens them
    if (!mirvane::main(argumanlar))
        return 1;
    QObject::connect(&tekOrnek, &mirvane::TekOrnek::argumanlarGeldi, &mirvane::sonrakiBaslangic);
    mirvane::host::pencereyiHazirla();
    return uygulama.exec();
}
