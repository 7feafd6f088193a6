#pragma once

// The project's virtual card in a reader of pcscd's vpcd driver, for tests
// that go through the real PC/SC stack.
#include "kart/pcsc_io.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace mirvane::test {

constexpr int vpcdPortu = 35963;

// "Virtual PCD 00 00" for the first port, "Virtual PCD 00 01" for the next.
QString okuyucuAdi(int port = vpcdPortu);

// The reader scan, or the error's message in `hata`.
QList<OkuyucuBilgisi> okuyucuTara(QString *hata = nullptr);

// Empty when pcscd answers with both virtual readers; otherwise why not.
QString pcscdDurumu();

// Waits until the reader shows a card, or none. After a card went away pcscd
// polls the virtual reader; with every core busy that has taken over ten
// seconds, so the default is generous (the wait ends as soon as it sees it).
bool kartBekle(const QString &okuyucu, bool var, int sureMs = 30000);

class SanalKart {
public:
    // Starts `sanal_kart --profil PROFIL --gunluk` on the port and waits until
    // pcscd sees the card. `hazir()` tells whether that worked.
    explicit SanalKart(const QString &profil, const QStringList &ekler = {}, int port = vpcdPortu);
    ~SanalKart();
    SanalKart(const SanalKart &) = delete;
    SanalKart &operator=(const SanalKart &) = delete;

    bool hazir() const { return m_hata.isEmpty(); }
    const QString &hata() const { return m_hata; }
    QString okuyucu() const { return okuyucuAdi(m_port); }
    QByteArray sertifika() const;
    // Every line the card has printed so far: "> APDU", "< answer", "# event".
    QStringList gunluk();
    // Only the commands ("> " lines, without the marker).
    QStringList komutlar();
    // Stops the card (it leaves the reader) and waits until pcscd notices.
    void durdur();
    bool calisiyor() const { return m_surec.state() != QProcess::NotRunning; }

private:
    bool baslat(const QString &profil, const QStringList &argumanlar);
    void oku();

    int m_port;
    QTemporaryDir m_dizin;
    QProcess m_surec;
    QString m_hata;
    QByteArray m_tampon;
    QStringList m_satirlar;
};

} // namespace mirvane::test
