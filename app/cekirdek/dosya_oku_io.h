#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace mirvane {

// The file's bytes, read off the UI thread; absent when no file is there.
// A file that exists but cannot be read throws Hata.
QCoro::Task<std::optional<QByteArray>> yoldanOku(QString yol);

// The same on the calling thread, for tools that have no event loop to spare.
std::optional<QByteArray> yoldanOkuHemen(const QString &yol);

} // namespace mirvane
