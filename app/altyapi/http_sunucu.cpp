#include "http_sunucu.h"

#include <QMetaObject>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <future>
#include <limits>
#include <list>
#include <sstream>
#include <thread>

using namespace Qt::StringLiterals;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace mirvane {

std::optional<QByteArray> HttpIstek::baslik(QByteArrayView ad) const
{
    for (const auto &[ad2, deger] : basliklar) {
        if (ad.compare(ad2, Qt::CaseInsensitive) == 0)
            return deger;
    }
    return std::nullopt;
}

namespace http_ic {

using UiyeGonder = std::function<void(std::function<void()>)>;
using IstekGeldi = std::function<void(std::weak_ptr<Baglanti>, HttpIstek)>;

// What follows a write once it is out.
enum class Sonra { hicbiri, oku, kapat };

// A head (or a chunk's framing) and the body after it, which is written from
// the handler's own bytes rather than copied behind the head.
struct Parca {
    std::string veri;
    Sonra sonra = Sonra::hicbiri;
    QByteArray govde;
};

// A request body read straight into the QByteArray the handler gets.
struct QByteArrayGovde {
    using value_type = QByteArray;

    class reader {
    public:
        template <bool istek, class Alanlar>
        reader(bhttp::header<istek, Alanlar> &, value_type &govde) : m_govde(govde)
        {}
        void init(const boost::optional<std::uint64_t> &uzunluk, beast::error_code &ec)
        {
            // Not reserved here: this runs with the head, before the head check
            // and the body limit have looked at the length.
            m_uzunluk = uzunluk.value_or(0);
            ec = {};
        }
        template <class Tamponlar>
        std::size_t put(const Tamponlar &tamponlar, beast::error_code &ec)
        {
            // Only reached once the length passed the body limit.
            if (m_govde.isEmpty() && m_uzunluk > 0)
                m_govde.reserve(qsizetype(std::min<std::uint64_t>(m_uzunluk, 64u << 20)));
            std::size_t n = 0;
            for (const auto tampon : beast::buffers_range_ref(tamponlar)) {
                m_govde.append(static_cast<const char *>(tampon.data()), qsizetype(tampon.size()));
                n += tampon.size();
            }
            ec = {};
            return n;
        }
        void finish(beast::error_code &ec) { ec = {}; }

    private:
        value_type &m_govde;
        std::uint64_t m_uzunluk = 0;
    };
};

// Lives on the network thread; everything here runs there, except
// construction, binding and `durdur`, which the owner calls while the thread
// is not running or waits for it.
class Ag : public std::enable_shared_from_this<Ag> {
public:
    Ag(HttpAyarlari ayarlar, HttpSunucu::BasDenetimi denetim)
        : ayarlar(std::move(ayarlar)), denetim(std::move(denetim))
    {}
    ~Ag() { durdur(); }

    void dinle(const asio::ip::address &adres, quint16 port);
    void calistir();
    void durdur();
    void kabulEt(tcp::acceptor &dinleyici);

    // From the UI thread.
    void yanitla(std::weak_ptr<Baglanti> b, HttpYanit yanit, std::weak_ptr<HttpAkisi> akisi);
    void gonder(std::weak_ptr<Baglanti> b, QByteArray parca);
    void bitir(std::weak_ptr<Baglanti> b);

    // Declared first, destroyed last: the sockets below belong to it.
    asio::io_context ioc{1};
    HttpAyarlari ayarlar;
    HttpSunucu::BasDenetimi denetim;
    IstekGeldi istekGeldi;
    UiyeGonder uiye;
    std::list<tcp::acceptor> dinleyiciler;
    // Open connections; a connection leaves the list when it closes, so one
    // whose request is with the handler stays alive without a pending read.
    std::list<std::shared_ptr<Baglanti>> baglantilar;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> is;
    std::thread iplik;
};

struct Baglanti : std::enable_shared_from_this<Baglanti> {
    Baglanti(Ag &ag, tcp::socket soket, quint16 port)
        : ag(ag), akim(std::move(soket)), yerelPort(port)
    {}

    void oku();
    void basOkundu(beast::error_code ec);
    void govdeOkundu(beast::error_code ec);
    void teslimEt();
    void yanitYaz(HttpYanit yanit, std::weak_ptr<HttpAkisi> akisi);
    void parcaGonder(const QByteArray &parca);
    void akisBitir();
    void hataYaz(bhttp::status durum);
    void yaz(std::string veri, Sonra sonra, QByteArray govde = {});
    void yazmayaBasla();
    void kapanisiBekle();
    void kapat();
    void akisOku();

    Ag &ag;
    beast::tcp_stream akim;
    beast::flat_buffer tampon;
    std::optional<bhttp::request_parser<QByteArrayGovde>> ayristirici;
    HttpIstek istek;
    quint16 yerelPort;
    bool ilk = true;
    bool canliKalsin = false;
    bool kapali = false;
    bool yaziyor = false;
    std::deque<Parca> kuyruk;
    std::weak_ptr<HttpAkisi> akisi;
    std::array<char, 4096> atik{};
    std::list<std::shared_ptr<Baglanti>>::iterator konum;
    std::size_t atilan = 0;
};

namespace {

bool httpHatasi(const beast::error_code &ec)
{
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category();
}

std::string basMetni(const bhttp::response_header<> &bas)
{
    std::ostringstream os;
    os << bas;
    return os.str();
}

} // namespace

void Ag::dinle(const asio::ip::address &adres, quint16 port)
{
    tcp::acceptor dinleyici(ioc);
    const tcp::endpoint uc(adres, port);
    dinleyici.open(uc.protocol());
    if (adres.is_v6())
        dinleyici.set_option(asio::ip::v6_only(true));
#ifndef _WIN32
    // On Windows this option would let a second program take the port.
    dinleyici.set_option(tcp::acceptor::reuse_address(true));
#endif
    dinleyici.bind(uc);
    dinleyici.listen(asio::socket_base::max_listen_connections);
    dinleyiciler.push_back(std::move(dinleyici));
}

void Ag::calistir()
{
    for (tcp::acceptor &d : dinleyiciler)
        kabulEt(d);
    is.emplace(ioc.get_executor());
    iplik = std::thread([this] { ioc.run(); });
}

void Ag::kabulEt(tcp::acceptor &dinleyici)
{
    dinleyici.async_accept([this, &dinleyici](beast::error_code ec, tcp::socket soket) {
        if (ec == asio::error::operation_aborted || !dinleyici.is_open())
            return;
        if (!ec) {
            if (std::ssize(baglantilar) >= ayarlar.baglantiSiniri) {
                beast::error_code yok;
                soket.close(yok);
            } else {
                soket.set_option(tcp::no_delay(true), ec);
                auto b = std::make_shared<Baglanti>(*this, std::move(soket),
                                                    dinleyici.local_endpoint().port());
                baglantilar.push_back(b);
                b->konum = std::prev(baglantilar.end());
                b->oku();
            }
        }
        kabulEt(dinleyici);
    });
}

void Ag::durdur()
{
    if (!iplik.joinable())
        return;
    std::promise<void> bitti;
    asio::post(ioc, [this, &bitti] {
        for (tcp::acceptor &d : dinleyiciler) {
            beast::error_code yok;
            d.close(yok);
        }
        const auto acik = baglantilar;
        for (const std::shared_ptr<Baglanti> &b : acik)
            b->kapat();
        bitti.set_value();
    });
    bitti.get_future().wait();
    is.reset();
    ioc.stop();
    iplik.join();
}

void Ag::yanitla(std::weak_ptr<Baglanti> b, HttpYanit yanit, std::weak_ptr<HttpAkisi> akisi)
{
    asio::post(ioc, [this, b = std::move(b), yanit = std::move(yanit),
                     akisi = std::move(akisi)]() mutable {
        if (auto bag = b.lock())
            return bag->yanitYaz(std::move(yanit), akisi);
        // Gone before its head went out: the stream hears it at once.
        if (!akisi.expired())
            uiye([akisi] {
                if (auto a = akisi.lock())
                    a->_kapandi();
            });
    });
}

void Ag::gonder(std::weak_ptr<Baglanti> b, QByteArray parca)
{
    asio::post(ioc, [b = std::move(b), parca = std::move(parca)] {
        if (auto bag = b.lock())
            bag->parcaGonder(parca);
    });
}

void Ag::bitir(std::weak_ptr<Baglanti> b)
{
    asio::post(ioc, [b = std::move(b)] {
        if (auto bag = b.lock())
            bag->akisBitir();
    });
}

void Baglanti::oku()
{
    ayristirici.emplace();
    ayristirici->header_limit(static_cast<std::uint32_t>(ag.ayarlar.baslikSiniri));
    // The body limit is applied from the head below, after the head check,
    // so that a refused origin is refused whatever its length says.
    // (Not boost::none: this Beast compares a length with an empty limit as
    // greater.)
    ayristirici->body_limit(std::numeric_limits<std::uint64_t>::max());
    akim.expires_after(ilk ? ag.ayarlar.basSuresi : ag.ayarlar.bostaSuresi);
    ilk = false;
    bhttp::async_read_header(
        akim, tampon, *ayristirici,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->basOkundu(ec); });
}

void Baglanti::basOkundu(beast::error_code ec)
{
    if (kapali)
        return;
    if (ec == bhttp::error::header_limit)
        return hataYaz(bhttp::status::request_header_fields_too_large);
    if (ec == bhttp::error::end_of_stream || (ec && !httpHatasi(ec)))
        return kapat();
    if (ec)
        return hataYaz(bhttp::status::bad_request);

    const auto &bas = ayristirici->get();
    istek = HttpIstek{};
    istek.yontem = QByteArray(bas.method_string().data(), qsizetype(bas.method_string().size()));
    istek.hedef = QByteArray(bas.target().data(), qsizetype(bas.target().size()));
    const qsizetype soru = istek.hedef.indexOf('?');
    istek.yol = soru < 0 ? istek.hedef : istek.hedef.left(soru);
    istek.yerelPort = yerelPort;
    for (const auto &alan : bas) {
        const auto ad = alan.name_string();
        const auto deger = alan.value();
        istek.basliklar.append({QByteArray(ad.data(), qsizetype(ad.size())).toLower(),
                                QByteArray(deger.data(), qsizetype(deger.size()))});
    }
    canliKalsin = bas.keep_alive();

    // Refused requests and bodies over the limit are answered from the head;
    // their bodies are never read.
    if (ag.denetim) {
        if (std::optional<HttpYanit> red = ag.denetim(istek)) {
            canliKalsin = false;
            return yanitYaz(std::move(*red), {});
        }
    }
    const auto uzunluk = ayristirici->content_length();
    if (uzunluk && *uzunluk > ag.ayarlar.govdeSiniri)
        return hataYaz(bhttp::status::payload_too_large);

    ayristirici->body_limit(ag.ayarlar.govdeSiniri);
    if (ayristirici->is_done())
        return teslimEt();
    // Beast reads as much as the buffer has room for (at most 64 KiB): left at
    // the head's size, a body of megabytes came in thousands of small reads.
    const std::size_t oda =
        std::size_t(std::min<std::uint64_t>(uzunluk.value_or(64 * 1024), 64 * 1024));
    if (tampon.capacity() - tampon.size() < oda)
        tampon.reserve(tampon.size() + oda);
    const auto bekle = istek.baslik("expect");
    if (bekle && bekle->compare("100-continue", Qt::CaseInsensitive) == 0)
        yaz("HTTP/1.1 100 Continue\r\n\r\n", Sonra::hicbiri);
    akim.expires_after(ag.ayarlar.govdeSuresi);
    bhttp::async_read(
        akim, tampon, *ayristirici,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->govdeOkundu(ec); });
}

void Baglanti::govdeOkundu(beast::error_code ec)
{
    if (kapali)
        return;
    if (ec == bhttp::error::body_limit)
        return hataYaz(bhttp::status::payload_too_large);
    if (ec && httpHatasi(ec) && ec != bhttp::error::end_of_stream)
        return hataYaz(bhttp::status::bad_request);
    if (ec)
        return kapat();
    teslimEt();
}

void Baglanti::teslimEt()
{
    akim.expires_never();
    istek.govde = std::move(ayristirici->get().body());
    // A kept-alive connection waits with a small buffer again.
    if (tampon.capacity() > 16 * 1024 && tampon.size() == 0)
        tampon.shrink_to_fit();
    if (ag.istekGeldi)
        ag.istekGeldi(weak_from_this(), std::move(istek));
    istek = HttpIstek{};
}

void Baglanti::yanitYaz(HttpYanit yanit, std::weak_ptr<HttpAkisi> akisi)
{
    if (kapali) {
        if (!akisi.expired())
            ag.uiye([akisi] {
                if (auto a = akisi.lock())
                    a->_kapandi();
            });
        return;
    }
    bhttp::response<bhttp::empty_body> bas{static_cast<bhttp::status>(yanit.durum), 11};
    for (const auto &[ad, deger] : yanit.basliklar)
        bas.insert(beast::string_view(ad.constData(), std::size_t(ad.size())),
                   beast::string_view(deger.constData(), std::size_t(deger.size())));
    if (!akisi.expired()) {
        // An event stream: chunked, open until either side ends it.
        this->akisi = std::move(akisi);
        bas.chunked(true);
        bas.keep_alive(false);
        yaz(basMetni(bas.base()), Sonra::hicbiri);
        akim.expires_never();
        akisOku();
        return;
    }
    bas.keep_alive(canliKalsin);
    bas.content_length(std::uint64_t(yanit.govde.size()));
    yaz(basMetni(bas.base()), canliKalsin ? Sonra::oku : Sonra::kapat, std::move(yanit.govde));
}

void Baglanti::akisOku()
{
    // A stream's client sends nothing more; a read ending tells that it left.
    akim.async_read_some(asio::buffer(atik),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (self->kapali)
                                 return;
                             if (ec)
                                 return self->kapat();
                             self->akisOku();
                         });
}

void Baglanti::parcaGonder(const QByteArray &parca)
{
    if (kapali || akisi.expired() || parca.isEmpty())
        return;
    std::ostringstream os;
    os << std::hex << parca.size() << "\r\n";
    std::string veri = os.str();
    veri.append(parca.constData(), std::size_t(parca.size()));
    veri.append("\r\n");
    yaz(std::move(veri), Sonra::hicbiri);
}

void Baglanti::akisBitir()
{
    if (kapali)
        return;
    akisi.reset();
    yaz("0\r\n\r\n", Sonra::kapat);
}

void Baglanti::hataYaz(bhttp::status durum)
{
    canliKalsin = false;
    bhttp::response<bhttp::empty_body> bas{durum, 11};
    bas.keep_alive(false);
    bas.content_length(0);
    yaz(basMetni(bas.base()), Sonra::kapat);
}

void Baglanti::yaz(std::string veri, Sonra sonra, QByteArray govde)
{
    kuyruk.push_back({std::move(veri), sonra, std::move(govde)});
    if (!yaziyor)
        yazmayaBasla();
}

void Baglanti::yazmayaBasla()
{
    if (kapali || kuyruk.empty()) {
        yaziyor = false;
        return;
    }
    yaziyor = true;
    akim.expires_after(ag.ayarlar.yazmaSuresi);
    const Parca &parca = kuyruk.front();
    const std::array<asio::const_buffer, 2> tamponlar{
        asio::buffer(parca.veri),
        asio::const_buffer(parca.govde.constData(), std::size_t(parca.govde.size()))};
    asio::async_write(akim, tamponlar,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (self->kapali)
                              return;
                          if (ec)
                              return self->kapat();
                          const Sonra sonra = self->kuyruk.front().sonra;
                          self->kuyruk.pop_front();
                          self->yaziyor = false;
                          if (sonra == Sonra::kapat)
                              return self->kapanisiBekle();
                          if (sonra == Sonra::oku)
                              return self->oku();
                          self->yazmayaBasla();
                      });
}

void Baglanti::kapanisiBekle()
{
    // Closing with unread bytes would reset the connection, and the client
    // could lose the answer: stop sending, then read and drop for a moment.
    beast::error_code yok;
    akim.socket().shutdown(tcp::socket::shutdown_send, yok);
    akim.expires_after(std::chrono::seconds(1));
    akim.async_read_some(asio::buffer(atik),
                         [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                             self->atilan += n;
                             if (ec || self->atilan > 1024 * 1024)
                                 return self->kapat();
                             self->kapanisiBekle();
                         });
}

void Baglanti::kapat()
{
    if (kapali)
        return;
    kapali = true;
    const auto self = shared_from_this();
    ag.baglantilar.erase(konum);
    beast::error_code yok;
    akim.socket().shutdown(tcp::socket::shutdown_both, yok);
    akim.socket().close(yok);
    kuyruk.clear();
    if (!akisi.expired()) {
        ag.uiye([a = akisi] {
            if (auto akis = a.lock())
                akis->_kapandi();
        });
    }
}

} // namespace http_ic

using http_ic::Ag;

HttpAkisi::HttpAkisi(std::shared_ptr<Ag> ag, std::weak_ptr<http_ic::Baglanti> baglanti)
    : m_ag(std::move(ag)), m_baglanti(std::move(baglanti))
{}

bool HttpAkisi::gonder(QByteArray parca)
{
    if (!m_acik)
        return false;
    m_ag->gonder(m_baglanti, std::move(parca));
    return true;
}

void HttpAkisi::bitir()
{
    if (!m_acik)
        return;
    m_acik = false;
    m_kapaninca = nullptr;
    m_ag->bitir(m_baglanti);
}

void HttpAkisi::_kapandi()
{
    if (!m_acik)
        return;
    m_acik = false;
    if (auto geriCagri = std::move(m_kapaninca))
        geriCagri();
}

namespace {

// One request on the UI thread. Holds the network side alive (not running:
// a stopped server only drops what comes back).
QCoro::Task<> yurut(HttpSunucu::Isleyici isleyici, std::shared_ptr<Ag> ag,
                    std::weak_ptr<http_ic::Baglanti> b, HttpIstek istek)
{
    HttpYanit yanit;
    try {
        HttpYanit sonuc = co_await isleyici(std::move(istek));
        yanit = std::move(sonuc);
    } catch (...) {
        yanit = HttpYanit{500, {}, {}, {}};
    }
    auto akisFn = std::move(yanit.akis);
    yanit.akis = nullptr;
    std::shared_ptr<HttpAkisi> akisi;
    if (akisFn)
        akisi = std::make_shared<HttpAkisi>(ag, b);
    ag->yanitla(b, std::move(yanit), akisi);
    if (akisi)
        akisFn(akisi);
}

} // namespace

HttpSunucu::HttpSunucu(HttpAyarlari ayarlar, BasDenetimi denetim, Isleyici isleyici, QObject *ust)
    : QObject(ust), m_ayarlar(std::move(ayarlar)), m_denetim(std::move(denetim)),
      m_isleyici(std::move(isleyici))
{}

HttpSunucu::~HttpSunucu()
{
    durdur();
}

void HttpSunucu::baslat()
{
    if (m_ag)
        return;
    auto ag = std::make_shared<Ag>(m_ayarlar, m_denetim);
    try {
        // A server started on any free port keeps that port when restarted.
        ag->dinle(asio::ip::make_address_v4("127.0.0.1"), m_port ? m_port : m_ayarlar.port);
    } catch (const boost::system::system_error &e) {
        const bool dolu =
            e.code() == asio::error::address_in_use || e.code() == asio::error::access_denied;
        const quint16 port = m_port ? m_port : m_ayarlar.port;
        throw HttpHatasi(dolu ? u"Port %1 kullanımda."_s.arg(port)
                              : u"127.0.0.1:%1 dinlenemedi: %2"_s.arg(port).arg(
                                    QString::fromLocal8Bit(e.code().message())),
                         dolu);
    }
    const quint16 port = ag->dinleyiciler.front().local_endpoint().port();
    try {
        ag->dinle(asio::ip::make_address_v6("::1"), port);
        m_ipv6 = true;
    } catch (const boost::system::system_error &) {
        // No IPv6 loopback: the service runs on IPv4 alone.
        m_ipv6 = false;
    }
    // The network thread reaches this object only through queued calls, and
    // the thread is joined before this object goes.
    ag->uiye = [this](std::function<void()> is) {
        QMetaObject::invokeMethod(this, std::move(is), Qt::QueuedConnection);
    };
    std::weak_ptr<Ag> zayif = ag;
    ag->istekGeldi = [this, zayif](std::weak_ptr<http_ic::Baglanti> b, HttpIstek istek) {
        QMetaObject::invokeMethod(
            this,
            [this, zayif, b = std::move(b), istek = std::move(istek)]() mutable {
                std::shared_ptr<Ag> ag = zayif.lock();
                if (!ag || ag != m_ag)
                    return;
                yurut(m_isleyici, std::move(ag), std::move(b), std::move(istek));
            },
            Qt::QueuedConnection);
    };
    m_port = port;
    ag->calistir();
    m_ag = std::move(ag);
}

void HttpSunucu::durdur()
{
    if (!m_ag)
        return;
    std::shared_ptr<Ag> ag = std::move(m_ag);
    ag->durdur();
}

} // namespace mirvane
