#pragma once

namespace mirvane {

// Qt's warnings (QBuffer, QStandardPaths, the image reader) and libtiff's,
// which the TIFF image plugin leaves on stderr, are English lines meant for
// developers; from here on they stay off the user's terminal.
// MIRVANE_QT_ILETILERI=1 lets them through for debugging. Fatal messages
// always go through.
void qtIletileriniSustur();

} // namespace mirvane
