#pragma once

// Shared by the fuzz targets: a property check that stops the run with a
// readable line, and a Qt application object for code that needs one.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#define FUZZ_DENETLE(kosul, aciklama)                                                              \
    do {                                                                                           \
        if (!(kosul)) {                                                                            \
            std::fprintf(stderr, "özellik bozuldu: %s (%s:%d)\n", aciklama, __FILE__, __LINE__);   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline void fuzzQtHazirla()
{
    static int argc = 1;
    static char ad[] = "fuzz";
    static char *argv[] = {ad, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
