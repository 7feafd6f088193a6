#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mirvane {

// The command line as the host passed it, without the program path; set once
// by main() and never changed afterwards.
const QStringList &baslangicDosyalari();

// What the command line asks for at start.
struct BaslangicIstegi {
    std::optional<QString> dosya; // the first argument that is not an option
    QString ekran;                // the first "--ekran=" value, or empty
};
BaslangicIstegi baslangicIstegi(const QStringList &argumanlar);

// Library entry called by the host: stores the arguments and builds the
// application frame. False when the window cannot be created.
bool main(const QStringList &argumanlar);

} // namespace mirvane
