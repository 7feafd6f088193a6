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

// Qt's own texts (file dialogs, standard buttons, context menus) in Turkish,
// from Qt's translations folder; false when they are not installed there.
// Once per run; later calls do nothing.
bool qtCevirileriniYukle();

// The main window for the whole run, for opening dialogs over it; null before
// the frame is built and after the window closed.
QWidget *anaPencere();

} // namespace mirvane
