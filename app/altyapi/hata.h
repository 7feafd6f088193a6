#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace mirvane {

// Base of every area's error type: one finished Turkish sentence that screens
// and services show unchanged.
class Hata : public std::exception {
public:
    explicit Hata(QString mesaj) : m_mesaj(std::move(mesaj)), m_utf8(m_mesaj.toUtf8()) {}

    const QString &mesaj() const noexcept { return m_mesaj; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mesaj;
    QByteArray m_utf8;
};

} // namespace mirvane
