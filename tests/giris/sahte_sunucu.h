/*
 * A minimal HTTP/1.1 server on loopback stands in for the providers, recording every request and
 * answering through a callback that tests can replace between steps. Bytes from each connection
 * collect in a per-socket buffer until the headers and the Content-Length body are complete. The
 * request is then parsed, stored and handed to the responder, and the answer is written in one of
 * four ways. Every answer sends Connection: close, and readyRead is detached after the first
 * request, so each connection carries one request.
 */
#pragma once

// A local HTTP server standing in for an outside one: it records every
// request and answers as the test says, also slowly, hugely or never.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace mirvane::test {

struct SahteIstek {
    QByteArray yontem;
    // Header lines are split on LF and trimmed, which also removes the CR before the line end.
    QByteArray yol;                         // with the query
    QMap<QByteArray, QByteArray> basliklar; // names in lower case
    QByteArray govde;
};

struct SahteYanit {
    int durum = 200;
    QByteArray govde;
    QByteArray icerikTuru = "application/json; charset=UTF-8";
    enum class Bicim {
        normal,
        sessiz,     // never answers
        damla,      // a byte every 100 ms, forever
        uzunlukSuz, // no Content-Length: the body ends when the connection closes
    } bicim = Bicim::normal;
};

class SahteSunucu : public QObject {
public:
    using Yanitlayici = std::function<SahteYanit(const SahteIstek &)>;

    explicit SahteSunucu(Yanitlayici yanitlayici) : m_yanitlayici(std::move(yanitlayici))
    {
        // Port 0 lets the system pick a free port, which adres reports.
        m_sunucu.listen(QHostAddress::LocalHost);
        connect(&m_sunucu, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_sunucu.nextPendingConnection()) {
                // Sockets are children of the server, so they are deleted together with it.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { oku(s); });
            }
        });
    }

    QString adres() const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_sunucu.serverPort());
    }
    const QList<SahteIstek> &istekler() const { return m_istekler; }
    void yanitlayici(Yanitlayici y) { m_yanitlayici = std::move(y); }

private:
    void oku(QTcpSocket *s)
    {
        QByteArray &tampon = m_tamponlar[s];
        tampon += s->readAll();
        const qsizetype son = tampon.indexOf("\r\n\r\n");
        if (son < 0)
            return;
        SahteIstek istek;
        const QList<QByteArray> satirlar = tampon.first(son).split('\n');
        const QList<QByteArray> ilk = satirlar.value(0).trimmed().split(' ');
        istek.yontem = ilk.value(0);
        istek.yol = ilk.value(1);
        for (qsizetype i = 1; i < satirlar.size(); ++i) {
            const qsizetype iki = satirlar[i].indexOf(':');
            if (iki > 0)
                istek.basliklar.insert(satirlar[i].first(iki).trimmed().toLower(),
                                       satirlar[i].mid(iki + 1).trimmed());
        }
        // A missing Content-Length means no body. For example, with headers ending at offset 100
        // and length 20, the request is complete only at 124 bytes.
        const qsizetype uzunluk = istek.basliklar.value("content-length", "0").toLongLong();
        if (tampon.size() < son + 4 + uzunluk)
            return;
        istek.govde = tampon.mid(son + 4, uzunluk);
        m_tamponlar.remove(s);
        // Detaching readyRead keeps later bytes on this socket from being parsed as a second
        // request.
        disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        m_istekler.append(istek);
        yanitla(s, m_yanitlayici(istek));
    }

    void yanitla(QTcpSocket *s, const SahteYanit &y)
    {
        QByteArray bas = "HTTP/1.1 " + QByteArray::number(y.durum) +
                         " Yanit\r\nContent-Type: " + y.icerikTuru + "\r\nConnection: close\r\n";
        switch (y.bicim) {
        case SahteYanit::Bicim::sessiz:
            // Writes nothing and leaves the connection open, so only the client's deadline can end
            // it.
            return;
        case SahteYanit::Bicim::damla: {
            // Announces 100000 bytes but sends one byte every 100 ms. The timer belongs to the
            // socket and stops when the socket is deleted.
            s->write(bas + "Content-Length: 100000\r\n\r\n");
            auto *zaman = new QTimer(s);
            connect(zaman, &QTimer::timeout, s, [s] { s->write("x"); });
            zaman->start(100);
            return;
        }
        case SahteYanit::Bicim::uzunlukSuz:
            // Without Content-Length, only the disconnect below marks the end of the body.
            s->write(bas + "\r\n");
            s->write(y.govde);
            break;
        case SahteYanit::Bicim::normal:
            s->write(bas + "Content-Length: " + QByteArray::number(y.govde.size()) + "\r\n\r\n");
            s->write(y.govde);
            break;
        }
        s->disconnectFromHost();
    }

    Yanitlayici m_yanitlayici;
    QTcpServer m_sunucu;
    QMap<QTcpSocket *, QByteArray> m_tamponlar;
    QList<SahteIstek> m_istekler;
};

} // namespace mirvane::test
