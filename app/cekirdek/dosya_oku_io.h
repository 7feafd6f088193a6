#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace mirvane {

// The file's bytes, read off the UI thread; absent when no file is there.
// A file that exists but cannot be read throws Hata.
QCoro::Task<std::optional<QByteArray>> yoldanOku(QString yol);

// Writes the bytes whole, through a temporary file beside the target; the
// reason when it fails, empty when written. On the calling thread.
QString yolaYaz(const QString &yol, const QByteArray &baytlar);

// The same on the calling thread, for tools that have no event loop to spare.
std::optional<QByteArray> yoldanOkuHemen(const QString &yol);

} // namespace mirvane
