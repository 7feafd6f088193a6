#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace mirvane {

// The file's bytes, read off the UI thread; absent when nothing is there.
// Only regular files are read, and only up to sinir::dosyaOkuma (checked
// before reading). A folder, a device, a pipe, a file too large or one that
// cannot be read throws Hata with a Turkish sentence naming the path.
QCoro::Task<std::optional<QByteArray>> yoldanOku(QString yol);

// Writes the bytes whole, through a temporary file beside the target that
// replaces it only when complete; only a regular file (or a new name) is
// written. The finished Turkish sentence when it fails, empty when written.
// On the calling thread.
QString yolaYaz(const QString &yol, const QByteArray &baytlar);

// The same on the calling thread, for tools that have no event loop to spare.
std::optional<QByteArray> yoldanOkuHemen(const QString &yol);

} // namespace mirvane
