#pragma once

#include "hata.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mirvane {

// Header names in lower case, in the order they came.
using HttpBasliklari = QList<std::pair<QByteArray, QByteArray>>;

struct HttpIstek {
    QByteArray yontem; // "GET", "POST", … as sent
    QByteArray hedef;  // the request target as sent ("/a/b?x=1")
    QByteArray yol;    // the target without its query
    HttpBasliklari basliklar;
    QByteArray govde;    // empty while the head is checked
    quint16 yerelPort{}; // the port the connection came in on

    // The first header of that name (any letter case), or absent.
    std::optional<QByteArray> baslik(QByteArrayView ad) const;
};

namespace http_ic {
class Ag;
struct Baglanti;
} // namespace http_ic

// An answer that stays open (text/event-stream): parts are sent as they
// come until either side ends it. Used on the UI thread only.
class HttpAkisi {
public:
    // Queues a part; false once the answer is closed.
    bool gonder(QByteArray parca);
    // Ends the answer and closes the connection.
    void bitir();
    bool acik() const { return m_acik; }
    // Called once, on the UI thread, when the client goes away or the server
    // stops (not after `bitir`).
    void kapaninca(std::function<void()> geriCagri) { m_kapaninca = std::move(geriCagri); }

    HttpAkisi(std::shared_ptr<http_ic::Ag> ag, std::weak_ptr<http_ic::Baglanti> baglanti);
    void _kapandi();

private:
    std::shared_ptr<http_ic::Ag> m_ag;
    std::weak_ptr<http_ic::Baglanti> m_baglanti;
    bool m_acik = true;
    std::function<void()> m_kapaninca;
};

struct HttpYanit {
    int durum = 200;
    HttpBasliklari basliklar;
    QByteArray govde;
    // When set, the head goes out without a length (chunked) and the answer
    // stays open; the function receives the stream on the UI thread.
    std::function<void(std::shared_ptr<HttpAkisi>)> akis;
};

// Why a server could not listen: a taken port is told apart, so that a
// service can show it as its state.
class HttpHatasi : public Hata {
public:
    HttpHatasi(QString mesaj, bool portDolu) : Hata(std::move(mesaj)), m_portDolu(portDolu) {}
    bool portDolu() const noexcept { return m_portDolu; }

private:
    bool m_portDolu;
};

struct HttpAyarlari {
    quint16 port = 0; // 0: any free port (tests)
    std::size_t baslikSiniri = 16 * 1024;
    // A 25 MB UDF in Base64 with its JSON around it.
    std::uint64_t govdeSiniri = 48ull * 1024 * 1024;
    // The head of a first request must be whole within this time, …
    std::chrono::milliseconds basSuresi{10'000};
    // … the body within this one, …
    std::chrono::milliseconds govdeSuresi{60'000};
    // … and a kept-alive connection may wait this long for its next request.
    std::chrono::milliseconds bostaSuresi{15'000};
    // Every write of an answer.
    std::chrono::milliseconds yazmaSuresi{30'000};
    // Connections open at once; more are closed as they come.
    int baglantiSiniri = 64;
};

// The HTTP server of the local services, on the loopback addresses only
// (127.0.0.1 must bind, ::1 is taken when it can be). Sockets live on one
// network thread; every request that passes the head check is handed whole
// to the handler, a coroutine on the thread that owns this object (the UI
// thread), and its answer goes back to the network thread.
class HttpSunucu : public QObject {
public:
    using Isleyici = std::function<QCoro::Task<HttpYanit>(HttpIstek)>;
    // Runs on the network thread with the head alone, before any body byte is
    // read: an answer refuses the request (it is sent and the connection is
    // closed). It must only look at its argument.
    using BasDenetimi = std::function<std::optional<HttpYanit>(const HttpIstek &)>;

    HttpSunucu(HttpAyarlari ayarlar, BasDenetimi denetim, Isleyici isleyici,
               QObject *ust = nullptr);
    ~HttpSunucu() override;

    // Throws HttpHatasi when 127.0.0.1 cannot be bound. Does nothing while
    // listening.
    void baslat();
    // Closes the listeners and every open connection; answers still being
    // made are dropped when they come.
    void durdur();
    bool calisiyor() const { return static_cast<bool>(m_ag); }
    quint16 port() const { return m_port; }
    bool ipv6() const { return m_ipv6; }

private:
    HttpAyarlari m_ayarlar;
    BasDenetimi m_denetim;
    Isleyici m_isleyici;
    std::shared_ptr<http_ic::Ag> m_ag;
    quint16 m_port = 0;
    bool m_ipv6 = false;
};

} // namespace mirvane
