#pragma once

#include <QString>

class QMainWindow;
class QWidget;

namespace mirvane {

inline const QString pencereBasligi = QStringLiteral("Mirvane");

// The application root: builds the frame (themes, the main window and its
// home screen) and holds no state of its own.
class MirvaneUygulamasi {
public:
    // The shown main window, or null when no screen is there to show it on.
    static QMainWindow *kur();
};

// The main window for the whole run, for opening dialogs over it; null before
// the frame is built and after the window closed.
QWidget *anaPencere();

} // namespace mirvane
