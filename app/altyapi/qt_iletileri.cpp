#include "qt_iletileri.h"

#include <QString>
#include <QtGlobal>

#include <cstdarg>
#include <cstdio>

#ifdef MIRVANE_LIBTIFF
#include <tiffio.h>
#endif

namespace mirvane {
namespace {

QtMessageHandler oncekiIsleyici = nullptr;

void isle(QtMsgType tur, const QMessageLogContext &baglam, const QString &ileti)
{
    static const bool goster = qEnvironmentVariableIntValue("MIRVANE_QT_ILETILERI") != 0;
    if (tur != QtFatalMsg && !goster)
        return;
    if (oncekiIsleyici)
        oncekiIsleyici(tur, baglam, ileti);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tur, baglam, ileti)));
}

#ifdef MIRVANE_LIBTIFF
// libtiff's warnings and errors become Qt warnings, and so obey the switch above.
void tiffIletisi(const char *modul, const char *bicim, va_list argumanlar)
{
    const QString ileti = QString::vasprintf(bicim, argumanlar);
    if (modul)
        qWarning("%s: %s", modul, qPrintable(ileti));
    else
        qWarning("%s", qPrintable(ileti));
}
#endif

} // namespace

void qtIletileriniSustur()
{
    QtMessageHandler onceki = qInstallMessageHandler(isle);
    if (onceki != isle)
        oncekiIsleyici = onceki;
#ifdef MIRVANE_LIBTIFF
    // The plugin shares the system's libtiff, whose handlers are process-wide.
    TIFFSetWarningHandler(tiffIletisi);
    TIFFSetErrorHandler(tiffIletisi);
#endif
}

} // namespace mirvane
