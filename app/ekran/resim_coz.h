#pragma once

#include <QByteArray>
#include <QImage>

namespace mirvane {

// A picture from its file bytes: whatever Qt's image readers decode, and HEIC
// photos through libheif. A null image when neither can.
QImage resimCoz(const QByteArray &veri);

} // namespace mirvane
