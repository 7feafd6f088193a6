#pragma once

#include <QString>
#include <QStringList>

namespace mirvane {

// The command line as the host passed it, without the program path; set once
// by main() and never changed afterwards.
const QStringList &baslangicDosyalari();

// What the command line asks for at start.
struct BaslangicIstegi {
    QStringList dosyalar; // every argument that is not an option, in order
    QString ekran;        // the first "--ekran=" value, or empty
};
BaslangicIstegi baslangicIstegi(const QStringList &argumanlar);

// Library entry called by the host: stores the arguments and builds the
// application frame. False when the window cannot be created.
bool main(const QStringList &argumanlar);

// The command line of a later start that a running Mirvane took over: its
// files open in the main window, which comes to the front.
void sonrakiBaslangic(const QStringList &argumanlar);

} // namespace mirvane
