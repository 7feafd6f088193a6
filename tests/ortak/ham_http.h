#pragma once

// A plain HTTP client for the tests of the local services: it writes exactly
// the bytes it is given and reads what comes back, on a thread of its own,
// while the test's event loop keeps serving (the servers answer on it).
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace mirvane::test {

struct HamYanit {
    bool baglandi = false;
    QByteArray ham;       // every byte received
    bool kapandi = false; // the server closed the connection
    int durum = 0;
    QList<std::pair<QByteArray, QByteArray>> basliklar; // names in lower case
    QByteArray govde;                                   // chunked bodies joined

    std::optional<QByteArray> baslik(QByteArrayView ad) const
    {
        for (const auto &[a, d] : basliklar) {
            if (ad.compare(a, Qt::CaseInsensitive) == 0)
                return d;
        }
        return std::nullopt;
    }
};

// Reads the head and body of the first answer out of `ham`.
inline void yanitiAyir(HamYanit &y)
{
    const qsizetype son = y.ham.indexOf("\r\n\r\n");
    if (son < 0)
        return;
    const QList<QByteArray> satirlar = y.ham.left(son).split('\n');
    const QList<QByteArray> ilk = satirlar.value(0).trimmed().split(' ');
    y.durum = ilk.value(1).toInt();
    for (qsizetype i = 1; i < satirlar.size(); ++i) {
        const qsizetype iki = satirlar[i].indexOf(':');
        if (iki > 0)
            y.basliklar.append(
                {satirlar[i].left(iki).trimmed().toLower(), satirlar[i].mid(iki + 1).trimmed()});
    }
    QByteArray govde = y.ham.mid(son + 4);
    if (y.baslik("transfer-encoding") == "chunked") {
        qsizetype i = 0;
        while (i < govde.size()) {
            const qsizetype satirSonu = govde.indexOf("\r\n", i);
            if (satirSonu < 0)
                break;
            bool tamam = false;
            const qsizetype n = govde.mid(i, satirSonu - i).toLongLong(&tamam, 16);
            if (!tamam || n == 0)
                break;
            y.govde += govde.mid(satirSonu + 2, n);
            i = satirSonu + 2 + n + 2;
        }
    } else if (auto uzunluk = y.baslik("content-length")) {
        y.govde = govde.left(uzunluk->toLongLong());
    } else {
        y.govde = govde;
    }
}

// Connects, writes `veri` (in pieces with pauses when `parcalar` is set),
// then reads until the server closes, `dur` says the answer is enough, or
// `sure` passes. Blocking: run it through `arkada`.
inline HamYanit hamIstek(const QString &adres, quint16 port, const QByteArray &veri,
                         std::chrono::milliseconds sure = std::chrono::seconds(5),
                         std::function<bool(const QByteArray &)> dur = {})
{
    HamYanit y;
    QTcpSocket soket;
    soket.connectToHost(QHostAddress(adres), port);
    if (!soket.waitForConnected(2000))
        return y;
    y.baglandi = true;
    if (!veri.isEmpty()) {
        soket.write(veri);
        soket.waitForBytesWritten(2000);
    }
    QElapsedTimer saat;
    saat.start();
    while (saat.elapsed() < sure.count()) {
        if (dur && dur(y.ham))
            break;
        if (soket.state() != QAbstractSocket::ConnectedState && soket.bytesAvailable() == 0) {
            y.kapandi = true;
            break;
        }
        if (soket.waitForReadyRead(50) || soket.bytesAvailable() > 0)
            y.ham += soket.readAll();
        else if (soket.state() != QAbstractSocket::ConnectedState)
            y.kapandi = true;
        if (y.kapandi)
            break;
    }
    yanitiAyir(y);
    return y;
}

// Runs `is` on a thread and keeps this thread's event loop turning until it
// ends.
template <typename F> auto arkada(F is)
{
    auto sonuc = std::async(std::launch::async, std::move(is));
    while (sonuc.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return sonuc.get();
}

// Keeps the event loop turning until `kosul` holds or `sure` passes.
inline bool dongude(const std::function<bool()> &kosul,
                    std::chrono::milliseconds sure = std::chrono::seconds(5))
{
    QElapsedTimer saat;
    saat.start();
    while (!kosul()) {
        if (saat.elapsed() > sure.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace mirvane::test
