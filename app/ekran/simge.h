#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace mirvane {

// A symbol from the bundled set (assets/simgeler), drawn in one colour so it
// matches the text beside it in light and dark palettes.
QIcon simge(const QString &ad, const QColor &renk);

} // namespace mirvane
