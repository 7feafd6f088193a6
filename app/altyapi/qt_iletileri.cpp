#include "qt_iletileri.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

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

} // namespace

void qtIletileriniSustur()
{
    QtMessageHandler onceki = qInstallMessageHandler(isle);
    if (onceki != isle)
        oncekiIsleyici = onceki;
}

} // namespace mirvane
