#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace mirvane {

// Tells the maker's site that a file of an unknown kind was opened, by its
// cleaned extension, size and coarse class only; the content is never sent.
// True only when the site answers 200; every failure gives false within
// about six seconds.
QCoro::Task<bool> turTalebiGonder(QByteArray veri, QString ad);

} // namespace mirvane
