#pragma once

namespace mirvane {

// Qt's and its plugins' warnings (libtiff through the image reader, QBuffer,
// QStandardPaths) are English lines meant for developers; from here on they
// stay off the user's terminal. MIRVANE_QT_ILETILERI=1 lets them through for
// debugging. Fatal messages always go through.
void qtIletileriniSustur();

} // namespace mirvane
