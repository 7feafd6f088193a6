#pragma once

// Qt Core only: the local signing service builds it, the PIN window shows it.
#include <QList>
#include <QString>

#include <utility>

namespace mirvane {

// What a web page asks to have signed, as the PIN window shows it: a title
// and label/value rows in order.
struct AdaletIstek {
    QString baslik;
    QList<std::pair<QString, QString>> satirlar;
};

} // namespace mirvane
