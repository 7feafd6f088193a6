// Test entry with a Qt application object, so code that needs an event loop,
// fonts or widgets runs as it does in the program.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef MIRVANE_TEST_EKRAN
#include <QApplication>
using TestUygulamasi = QApplication;
#else
#include <QCoreApplication>
using TestUygulamasi = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef MIRVANE_TEST_EKRAN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // No test reads or writes the user's own Mirvane folder.
    const QTemporaryDir mirvaneKlasoru;
    qputenv("APPDATA", mirvaneKlasoru.path().toUtf8());
    TestUygulamasi uygulama(argc, argv);
    return RUN_ALL_TESTS();
}
