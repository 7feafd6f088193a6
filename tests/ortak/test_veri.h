#pragma once

#include "altyapi/hata.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <gtest/gtest.h>

namespace mirvane::test {

inline QString veriYolu(const QString &ad)
{
    return QStringLiteral(MIRVANE_TEST_VERI "/") + ad;
}

// A committed fixture from tests/veri; a missing one fails the test loudly.
inline QByteArray veri(const QString &ad)
{
    QFile dosya(veriYolu(ad));
    if (!dosya.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "fixture missing: " << ad.toStdString();
        return {};
    }
    return dosya.readAll();
}

// The finished message of the error an operation throws, or "(hata yok)".
inline QString hataMetni(const std::function<void()> &islem)
{
    try {
        islem();
    } catch (const Hata &h) {
        return h.mesaj();
    }
    return QStringLiteral("(hata yok)");
}

} // namespace mirvane::test

// Lets GoogleTest print QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &metin, std::ostream *akis)
{
    *akis << '"' << metin.toStdString() << '"';
}
QT_END_NAMESPACE
