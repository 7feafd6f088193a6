#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mirvane {

// The UYAP service window: the switch, how to use it with the portals, and
// the service log. `ileti` shows a short message at the bottom of the main
// window (the port-in-use text). Modal over `ust`; returns when closed.
void uyapHizmetiPenceresi(QWidget *ust, std::function<void(const QString &)> ileti = {});

} // namespace mirvane
