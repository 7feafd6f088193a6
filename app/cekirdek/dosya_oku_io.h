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

// Writes the bytes into the folder under the name, or under the first free
// one of "ad (2).ext", "ad (3).ext" … when a file of that name is there; a
// name without an extension (or whose only "." is its first character) gets
// the number at its end. Whole or not at all, as yolaYaz; off the UI thread.
// The path written; throws Hata with the Turkish reason when it fails.
QCoro::Task<QString> klasoreYaz(QString klasor, QString ad, QByteArray baytlar);

// The k-th candidate name (k ≥ 2) for klasoreYaz.
QString numaraliAd(const QString &ad, int k);

// The same on the calling thread, for tools that have no event loop to spare.
std::optional<QByteArray> yoldanOkuHemen(const QString &yol);

} // namespace mirvane
