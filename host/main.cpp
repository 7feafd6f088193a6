// The executable: owns the process and the event loop, and hands the command
// line to the application library, or to the Mirvane already running.
#include "main.h"

#include "altyapi/qt_iletileri.h"
#include "metin_sarma.h"
#include "mirvane_secenekleri.h"
#include "pencere_platform.h"
#include "tek_ornek.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// --help and --version are answered before anything starts: they must not
// open a window or reach a Mirvane that already runs.
bool bilgiIstendi(int argc, char *argv[])
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs("mirvane " MIRVANE_SURUM "\n", stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)
        return false;
    using namespace mirvane::kilavuz;
    std::string metin =
        "Kullanım: " + std::string(sozdizimi) + "\n" + sar(utf8(programOzeti) + u'.', 0) + '\n';
    for (const SecenekMetni &s : secenekler)
        metin += "  " + std::string(s.ad) + '\n' + sar(utf8(s.aciklama), 6);
    std::fputs(metin.c_str(), stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (bilgiIstendi(argc, argv))
        return 0;
    mirvane::host::konsoluBagla();
    mirvane::qtIletileriniSustur();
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
