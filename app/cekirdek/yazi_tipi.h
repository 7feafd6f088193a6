#pragma once

#include <QString>

namespace mirvane {

// The shipped family that stands in for a document's font family:
// "LiberationSerif", "LiberationSans" or "LiberationMono". The document view
// and the PDF output both choose through here.
QString yaziTipiAilesi(const QString &aile);

} // namespace mirvane
