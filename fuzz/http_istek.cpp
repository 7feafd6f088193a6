// Raw bytes to the HTTP adapter, as any local program may send them: over a
// real loopback connection to a server set up as the UYAP service sets it up
// (its head check, its limits), so that Beast's parser, the head check, the
// body limit, Expect, keep-alive and pipelining all see them. The client
// half-closes after sending. Properties: the server answers and closes within
// a few seconds (never stalls or dies), everything it sends is a sequence of
// well-formed HTTP/1.1 answers with the statuses the adapter uses, and what
// reaches the handler passed the head check.
#include "fuzz_ortak.h"
#include "uyap/adalet_sunucu.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mirvane;
namespace bhttp = boost::beast::http;

namespace {

// The server listens on a free port; the head is judged as the service's on
// 5975 would be.
std::optional<HttpYanit> basDenetimi(const HttpIstek &istek)
{
    HttpIstek bas = istek;
    bas.yerelPort = 5975;
    return AdaletSunucu::basDenetimi(bas);
}

QCoro::Task<HttpYanit> yanitla(HttpIstek istek)
{
    FUZZ_DENETLE(!basDenetimi(istek), "baş denetiminden geçmeyen istek işlendi");
    co_return HttpYanit{200, {{"Content-Type", "text/plain"}}, istek.govde, {}};
}

HttpSunucu &sunucu()
{
    static HttpSunucu *s = [] {
        HttpAyarlari ayarlar; // the service's: only its port differs
        // A stall is a finding long before the service's own time limits.
        ayarlar.basSuresi = ayarlar.govdeSuresi = std::chrono::seconds(2);
        auto *yeni = new HttpSunucu(ayarlar, &basDenetimi, &yanitla);
        yeni->baslat();
        return yeni;
    }();
    return *s;
}

// libFuzzer's timer signal interrupts blocking calls; an interrupted connect
// goes on in the background, so it is waited for, not failed.
bool baglan(int soket, const sockaddr_in &adres)
{
    for (int deneme = 0; deneme < 100; ++deneme) {
        if (::connect(soket, reinterpret_cast<const sockaddr *>(&adres), sizeof adres) == 0 ||
            errno == EISCONN)
            return true;
        if (errno != EINTR && errno != EALREADY) {
            std::fprintf(stderr, "connect: %s\n", std::strerror(errno));
            return false;
        }
        pollfd p{soket, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
    return false;
}

// Everything the server sends until it closes; absent when it does not close.
std::optional<QByteArray> gonder(const QByteArray &girdi, quint16 port)
{
    const int soket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Closed with a reset where it can be. The client half-closes first, so
    // its side of most connections still waits a minute after closing:
    // connecting from another loopback address each time (127.0.0.2 to
    // 127.0.0.254) gives every address its own ports, so a thousand
    // connections a second do not use them up.
    const linger hemen{1, 0};
    ::setsockopt(soket, SOL_SOCKET, SO_LINGER, &hemen, sizeof hemen);
    static quint32 sonKaynak = 0;
    sonKaynak = sonKaynak % 253 + 1;
    sockaddr_in kaynak{};
    kaynak.sin_family = AF_INET;
    kaynak.sin_addr.s_addr = htonl(INADDR_LOOPBACK + sonKaynak);
    ::bind(soket, reinterpret_cast<sockaddr *>(&kaynak), sizeof kaynak);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(port);
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_DENETLE(baglan(soket, adres), "bağlanılamadı");
    // Inputs are a few KiB: the socket takes them whole.
    qsizetype yazilan = 0;
    while (yazilan < girdi.size()) {
        const ssize_t n = ::send(soket, girdi.constData() + yazilan,
                                 std::size_t(girdi.size() - yazilan), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the server closed early (a refused head): allowed
        yazilan += n;
    }
    ::shutdown(soket, SHUT_WR);
    QByteArray gelen;
    QElapsedTimer saat;
    saat.start();
    bool kapandi = false;
    while (!kapandi && saat.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        pollfd p{soket, POLLIN, 0};
        if (::poll(&p, 1, 2) <= 0)
            continue;
        char tampon[16384];
        const ssize_t n = ::recv(soket, tampon, sizeof tampon, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            kapandi = true;
        else
            gelen.append(tampon, n);
    }
    ::close(soket);
    if (!kapandi)
        return std::nullopt;
    return gelen;
}

// The answers one after the other; false when the bytes are not HTTP answers.
bool yanitlarDuzgun(const QByteArray &gelen)
{
    std::string_view kalan(gelen.constData(), std::size_t(gelen.size()));
    while (!kalan.empty()) {
        bhttp::response_parser<bhttp::string_body> ayristirici;
        ayristirici.eager(true);
        boost::beast::error_code ec;
        const std::size_t n = ayristirici.put(boost::asio::buffer(kalan.data(), kalan.size()), ec);
        if (ec || !ayristirici.is_done())
            return false;
        const unsigned durum = ayristirici.get().result_int();
        if (durum != 100 && durum != 200 && durum != 400 && durum != 403 && durum != 413 &&
            durum != 431)
            return false;
        kalan.remove_prefix(n);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtHazirla();
    const quint16 port = sunucu().port();
    const std::optional<QByteArray> gelen = gonder(
        QByteArray(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut)), port);
    FUZZ_DENETLE(gelen.has_value(), "sunucu yanıtlayıp kapatmadı");
    FUZZ_DENETLE(yanitlarDuzgun(*gelen), "gönderilen baytlar düzgün HTTP yanıtları değil");
    return 0;
}
