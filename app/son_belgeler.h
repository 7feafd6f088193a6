#pragma once

#include <QString>
#include <QStringList>

namespace mirvane {

// The documents opened last, newest first, kept in son_belgeler.json of the
// Mirvane folder. Qt Core only.
class SonBelgeler {
public:
    static constexpr int enFazla = 10;

    static QString varsayilanDosya();

    // Reads the list; a missing or damaged file is an empty list.
    explicit SonBelgeler(QString dosya = varsayilanDosya());

    const QStringList &yollar() const { return m_yollar; }

    // Puts the file first (once), keeps the newest ten, writes the list and
    // tells the desktop where it keeps a list of its own.
    void ekle(const QString &yol);

private:
    void yaz() const;

    QString m_dosya;
    QStringList m_yollar;
};

} // namespace mirvane
