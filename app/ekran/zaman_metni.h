#pragma once

#include <QDateTime>
#include <QString>

namespace mirvane {

// A signing time as the screens show it: local time, year-month-day hour:minute.
inline QString zamanMetni(const QDateTime &an)
{
    return an.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace mirvane
