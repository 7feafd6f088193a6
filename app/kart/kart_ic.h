#pragma once

// Helpers shared by the kart*.cpp files.
#include <QByteArray>
#include <QString>

namespace mirvane::kart_ic {

// Upper-case hexadecimal, left-padded with "0" to the width.
inline QString x(qint64 deger, int genislik = 2)
{
    return QStringLiteral("%1").arg(deger, genislik, 16, QChar(u'0')).toUpper();
}

inline QByteArray bayt(std::initializer_list<int> b)
{
    QByteArray s;
    s.reserve(qsizetype(b.size()));
    for (const int v : b)
        s.append(char(v));
    return s;
}

inline bool kabul(quint16 sw)
{
    return sw == 0x9000 || (sw >> 8) == 0x61 || (sw >> 8) == 0x62;
}

} // namespace mirvane::kart_ic
