#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace mirvane {

// What a later start sends: the length of the rest (4 bytes, big-endian), then
// the arguments in UTF-8, each ended by a NUL (which no argument can hold).
QByteArray devirIletisi(const QStringList &argumanlar);
// The arguments of one whole message; absent when it is malformed, cut short,
// longer than its length says or larger than a command line can be.
std::optional<QStringList> devirIletisiCoz(const QByteArray &ileti);

// One Mirvane per user: the first start listens on a local socket, and a
// later start hands its command line to it and ends. Qt Core and Network only.
class TekOrnek : public QObject {
    Q_OBJECT
public:
    // The socket of this user: in the runtime folder (XDG_RUNTIME_DIR, which
    // only the user can enter), a per-user pipe on Windows; empty when there
    // is no private place for it.
    static QString kullaniciYeri();

    explicit TekOrnek(QString yer = kullaniciYeri(), QObject *ust = nullptr);
    ~TekOrnek() override;

    // True when a running Mirvane took the arguments (file paths made
    // absolute) and this start should end. Otherwise this object listens from
    // now on and reports later starts through argumanlarGeldi. A socket left
    // by a crashed run is taken over.
    bool devret(const QStringList &argumanlar);

    bool dinliyor() const;

Q_SIGNALS:
    void argumanlarGeldi(const QStringList &argumanlar);

private:
    void dinle();
    void baglantiGeldi();
    void oku(QLocalSocket *soket);

    QString m_yer;
    std::unique_ptr<QLockFile> m_kilit;
    QLocalServer *m_sunucu = nullptr;
};

} // namespace mirvane
