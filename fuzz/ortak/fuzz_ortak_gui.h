#pragma once

// For targets whose code paints or decodes pictures (PDF output, previews):
// a GUI application object on the offscreen platform, with Qt's and
// libtiff's messages routed as the program routes them.
#include "altyapi/qt_iletileri.h"

#include <QGuiApplication>

inline void fuzzQtGuiHazirla()
{
    static int argc = 1;
    static char ad[] = "fuzz";
    static char *argv[] = {ad, nullptr};
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
    mirvane::qtIletileriniSustur();
}
