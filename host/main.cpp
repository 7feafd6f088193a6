// The executable: owns the process and the event loop, and hands the command
// line to the application library.
#include "main.h"

#include "altyapi/qt_iletileri.h"
#include "pencere_platform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    mirvane::host::konsoluBagla();
    mirvane::qtIletileriniSustur();
    QApplication uygulama(argc, argv);

    QStringList argumanlar = QCoreApplication::arguments();
    if (!argumanlar.isEmpty())
        argumanlar.removeFirst(); // the program path is never passed on
    if (!mirvane::main(argumanlar))
        return 1;
    mirvane::host::pencereyiHazirla();
    return uygulama.exec();
}
