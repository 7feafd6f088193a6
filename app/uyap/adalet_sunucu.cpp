/*
 * Serves a local HTTP API to the judicial sites. Each request first passes basDenetimi on the
 * network thread, then _isle checks its Origin, answers CORS preflights and routes it. Signing
 * calls go through _yonlendir into _sirayla, which runs one card job at a time and queues the
 * others as suspended coroutines that _siradakiniBaslat resumes in arrival order. _kartla opens
 * the card, checks it is the listed one, asks for and verifies the PIN, runs the job and then
 * closes the card whether the job succeeded or threw. zarfMetni wraps every answer in a data and
 * metadata envelope.
 */
#include "adalet_sunucu.h"

#include "altyapi/arkada.h"
#include "uyap_ic.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

using namespace Qt::StringLiterals;

namespace mirvane {

namespace {

// The MESSAGE put in metadata when no error is given.
const QString basariMetni = u"İşlem başarıyla gerçekleştirildi!"_s;

HttpYanit kokenReddi()
{
    // The same reply for a bad Origin in basDenetimi and in _isle.
    return HttpYanit{403, {{"Content-Type", "text/plain"}}, "Invalid CORS request", {}};
}

// Bytes that a JSON text of Base64 holds unescaped.
bool base64Harfi(unsigned char c)
{
    // Built once on first use; any byte outside the set, such as a quote or backslash, would need
    // escaping in JSON.
    static const auto tablo = [] {
        std::array<bool, 256> t{};
        for (unsigned char h :
             std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
            t[h] = true;
        return t;
    }();
    return tablo[c];
}

bool yazildigiGibi(const Json &deger)
{
    if (!deger.is_string())
        return false;
    const std::string &metin = deger.get_ref<const std::string &>();
    // Only strings of 4096 bytes or more made wholly of these bytes are copied raw; every other
    // value goes through the library's writer.
    return metin.size() >= 4096 && std::all_of(metin.begin(), metin.end(), [](char c) {
               return base64Harfi(static_cast<unsigned char>(c));
           });
}

std::string jsonYaz(const Json &deger)
{
    // Compact output with no indent; invalid UTF-8 is replaced rather than raising an exception.
    return deger.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

namespace uyap_ic {

Json govdeCoz(const QByteArray &yontem, const QByteArray &govde)
{
    // A non-POST request or a blank body reads as an empty object rather than an error.
    if (yontem != "POST" || govde.trimmed().isEmpty())
        return Json::object();
    if (!utf8Mi(govde))
        throw Hata(u"İstek gövdesi UTF-8 değil."_s);
    // Parsing without exceptions lets a bad body become this code's own Hata message.
    Json json = Json::parse(govde.begin(), govde.end(), nullptr, false);
    if (json.is_discarded())
        throw Hata(u"İstek gövdesi geçerli JSON değil."_s);
    if (!json.is_object())
        throw Hata(u"İstek gövdesi bir JSON nesnesi değil."_s);
    return json;
}

QByteArray zarfMetni(const Json &veri, const std::optional<QString> &hata)
{
    QByteArray metin;
    const auto ekle = [&metin](const std::string &parca) {
        metin.append(parca.data(), qsizetype(parca.size()));
    };
    metin += "{\"data\":";
    // On error, data is null whatever veri holds.
    if (hata) {
        metin += "null";
    } else if (!veri.is_object()) {
        ekle(jsonYaz(veri));
    } else {
        // Written member by member as the library writes an object (no
        // blanks), each long Base64 text copied in whole.
        std::size_t boyut = 0;
        // Adds up the raw Base64 lengths first so one reserve holds a megabyte answer, with 4096
        // bytes more for the rest.
        for (const Json &deger : veri)
            boyut += yazildigiGibi(deger) ? deger.get_ref<const std::string &>().size() : 0;
        metin.reserve(qsizetype(boyut) + 4096);
        metin += '{';
        // Members in the library's iteration order, joined by commas with no blanks, as the
        // compact writer would join them.
        for (auto it = veri.begin(); it != veri.end(); ++it) {
            if (it != veri.begin())
                metin += ',';
            ekle(jsonYaz(Json(it.key())));
            metin += ':';
            if (yazildigiGibi(*it)) {
                // The quotes are added here; yazildigiGibi already ensured the text needs no
                // escaping.
                metin += '"';
                ekle(it->get_ref<const std::string &>());
                metin += '"';
            } else {
                ekle(jsonYaz(*it));
            }
        }
        metin += '}';
    }
    Json ust = Json::object();
    // metadata carries STATUS, ERROR or SUCCESS, and MESSAGE, the error text or basariMetni.
    ust["STATUS"] = hata ? "ERROR" : "SUCCESS";
    ust["MESSAGE"] = (hata ? *hata : basariMetni).toStdString();
    metin += ",\"metadata\":";
    ekle(jsonYaz(ust));
    metin += '}';
    return metin;
}

} // namespace uyap_ic

bool kokenUygun(QByteArrayView koken)
{
    // Built per thread: the head check runs on the network thread.
    thread_local const QRegularExpression desen(QRegularExpression::anchoredPattern(
        u"https://(?:[a-z0-9-]+\\.)+(?:uyap|adalet|yargitay|danistay)\\.gov\\.tr"_s));
    return desen.match(QString::fromLatin1(koken.data(), koken.size())).hasMatch();
}

bool hostUygun(QByteArrayView host, quint16 port)
{
    // Host must be a loopback name followed by the very port the request arrived on: on port 8080
    // "localhost:8080" passes, "localhost" alone fails.
    const QByteArray p = ':' + QByteArray::number(port);
    for (const QByteArray &ad :
         {QByteArray("127.0.0.1"), QByteArray("localhost"), QByteArray("[::1]")}) {
        if (host.compare(ad + p, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

PcscErisimi::~PcscErisimi() = default;

QCoro::Task<QList<OkuyucuBilgisi>> PcscErisimi::okuyucular()
{
    return KartErisim::okuyucular();
}

QCoro::Task<AcikKart> PcscErisimi::ac(QString okuyucu)
{
    return KartErisim::ac(std::move(okuyucu));
}

AdaletSunucu::AdaletSunucu(Ayarlar ayarlar, std::shared_ptr<PcscErisimi> erisim, PinIste pinIste,
                           Gunluk gunlukYaz, PinSonucuYaz pinSonucu)
    : m_ayarlar(std::move(ayarlar)), m_erisim(std::move(erisim)), m_pinIste(std::move(pinIste)),
      m_gunlukYaz(std::move(gunlukYaz)), m_pinSonucu(std::move(pinSonucu)),
      m_istemci(new QNetworkAccessManager(this))
{
    // Empty callbacks become no-ops so the rest of the code calls them unchecked.
    if (!m_gunlukYaz)
        m_gunlukYaz = [](const QString &) {};
    if (!m_pinSonucu)
        m_pinSonucu = [](const PinSonucu &) {};
}

AdaletSunucu::~AdaletSunucu() = default;

void AdaletSunucu::baslat()
{
    if (calisiyor())
        return;
    HttpAyarlari ayarlar;
    ayarlar.port = m_ayarlar.port;
    // The handler holds only a weak pointer; once the service object is gone, requests get 503
    // instead of reaching it.
    std::weak_ptr<AdaletSunucu> zayif = weak_from_this();
    m_sunucu = std::make_unique<HttpSunucu>(
        ayarlar, &AdaletSunucu::basDenetimi, [zayif](HttpIstek istek) -> QCoro::Task<HttpYanit> {
            if (std::shared_ptr<AdaletSunucu> s = zayif.lock())
                return s->_isle(std::move(istek));
            // A coroutine lambda called at once, since this branch must return a Task as well.
            return []() -> QCoro::Task<HttpYanit> { co_return HttpYanit{503, {}, {}, {}}; }();
        });
    try {
        m_sunucu->baslat();
    } catch (...) {
        // A server that failed to start is dropped so calisiyor stays false and baslat can run
        // again.
        m_sunucu.reset();
        throw;
    }
    // From here port() reports the server's own port.
    m_ayarlar.port = m_sunucu->port();
    m_gunlukYaz(u"UYAP yerel imza hizmeti açık: http://localhost:%1"_s.arg(m_ayarlar.port));
}

void AdaletSunucu::durdur()
{
    if (!m_sunucu)
        return;
    m_sunucu->durdur();
    m_sunucu.reset();
    m_gunlukYaz(u"UYAP yerel imza hizmeti kapatıldı."_s);
}

bool AdaletSunucu::calisiyor() const
{
    return m_sunucu && m_sunucu->calisiyor();
}

quint16 AdaletSunucu::port() const
{
    return m_ayarlar.port;
}

std::optional<HttpYanit> AdaletSunucu::basDenetimi(const HttpIstek &istek)
{
    // A page that rebinds its own name to 127.0.0.1 would be same-origin and
    // send no Origin: only the service's own addresses are served.
    const std::optional<QByteArray> host = istek.baslik("host");
    // Checked before Origin, so a request without Origin still needs a loopback Host.
    if (!host || !hostUygun(*host, istek.yerelPort))
        return HttpYanit{403, {{"Content-Type", "text/plain"}}, "Invalid Host header", {}};
    const std::optional<QByteArray> koken = istek.baslik("origin");
    // A request without Origin passes; a wrong one is refused.
    if (koken && !kokenUygun(*koken))
        return kokenReddi();
    return std::nullopt;
}

QCoro::Task<HttpYanit> AdaletSunucu::_isle(HttpIstek istek)
{
    // The shared pointer keeps the object alive across the suspensions below.
    const auto self = shared_from_this();
    HttpBasliklari cors;
    const std::optional<QByteArray> kokenBasligi = istek.baslik("origin");
    if (kokenBasligi) {
        if (!kokenUygun(*kokenBasligi))
            co_return kokenReddi();
        // The accepted Origin is echoed rather than a wildcard, which browsers refuse together
        // with credentials.
        cors = {{"Access-Control-Allow-Origin", *kokenBasligi},
                {"Access-Control-Allow-Credentials", "true"},
                {"Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers"}};
        // A preflight is answered without routing, granting whatever method and headers it asks
        // for.
        if (istek.yontem == "OPTIONS") {
            HttpYanit on{200, cors, {}, {}};
            if (auto yontem = istek.baslik("access-control-request-method"))
                on.basliklar.push_back({"Access-Control-Allow-Methods", *yontem});
            if (auto basliklar = istek.baslik("access-control-request-headers"))
                on.basliklar.push_back({"Access-Control-Allow-Headers", *basliklar});
            // An absent header compares unequal, so the grant is sent only when asked for.
            if (istek.baslik("access-control-request-private-network") == "true")
                on.basliklar.push_back({"Access-Control-Allow-Private-Network", "true"});
            co_return on;
        }
    }
    // The root answers 200 with an empty body.
    if (istek.yol.isEmpty() || istek.yol == "/")
        co_return HttpYanit{200, cors, {}, {}};
    if (istek.yontem == "GET" && istek.yol == "/api/v1/usb-stream")
        co_return _usbAkisi(cors);

    const QString koken = kokenBasligi ? QString::fromLatin1(*kokenBasligi) : u"-"_s;
    HttpYanit yanit;
    try {
        if (istek.yontem == "POST" && istek.yol == "/api/v1/docsignature/verifySignUdf") {
            // A document of megabytes: the body, its check and the answer's
            // JSON on a worker, so that the window and the other requests go on.
            // (Named first: GCC 12 destroys an init-capture lambda inside a
            // co_await operand twice.)
            auto is = [govde = istek.govde] {
                // Parsing, checking and building the envelope all happen on the worker; only the
                // finished bytes come back.
                return uyap_ic::zarfMetni(_udfDogrula(uyap_ic::govdeCoz("POST", govde)));
            };
            QByteArray metin = co_await arkadaCalistir(std::move(is));
            yanit = HttpYanit{200, {{"Content-Type", "application/json"}}, std::move(metin), {}};
        } else {
            Json govde;
            // Bodies up to 64 KiB are parsed on this thread; larger ones go to a worker.
            if (istek.govde.size() > 64 * 1024) {
                // A UDF to sign: parsed off the UI thread.
                auto is = [yontem = istek.yontem, g = istek.govde] {
                    return uyap_ic::govdeCoz(yontem, g);
                };
                Json cozulen = co_await arkadaCalistir(std::move(is));
                govde = std::move(cozulen);
            } else {
                govde = uyap_ic::govdeCoz(istek.yontem, istek.govde);
            }
            std::optional<Json> veri =
                co_await _yonlendir(istek.yontem, istek.yol, std::move(govde), koken);
            // An unknown route still answers 200, with an error envelope that names the path
            // without its slash: "/x" gives "Runtime exception:{0}:No static resource x.".
            if (veri)
                yanit = _yanit(*veri);
            else
                yanit = _yanit(nullptr, u"Runtime exception:{0}:No static resource "_s +
                                            QString::fromUtf8(istek.yol.mid(1)) + u"."_s);
        }
    } catch (const KartHatasi &h) {
        // Card errors reach the page as they are; other errors get the "İşlem tamamlanamadı"
        // prefix.
        m_gunlukYaz(u"Hata: "_s + h.mesaj());
        yanit = _yanit(nullptr, h.mesaj());
    } catch (const Hata &h) {
        m_gunlukYaz(u"Hata: "_s + h.mesaj());
        yanit = _yanit(nullptr, u"İşlem tamamlanamadı: "_s + h.mesaj());
    } catch (const std::exception &e) {
        const QString metin = QString::fromUtf8(e.what());
        m_gunlukYaz(u"Hata: "_s + metin);
        yanit = _yanit(nullptr, u"İşlem tamamlanamadı: "_s + metin);
    }
    // CORS headers go ahead of the others on every answer, errors included.
    yanit.basliklar = cors + yanit.basliklar;
    co_return yanit;
}

QCoro::Task<std::optional<Json>>
AdaletSunucu::_yonlendir(const QByteArray &yontem, const QByteArray &yol, Json govde, QString koken)
{
    const auto self = shared_from_this();
    // Listing certificates does not wait in the card queue.
    if (yontem == "GET" && yol == "/api/v1/signature/getCertificates") {
        Json sonuc = co_await _sertifikalar();
        co_return sonuc;
    }
    if (yontem != "POST")
        co_return std::nullopt;
    // Each job copies govde and koken into its lambda, so it keeps its own data while it waits in
    // the queue.
    std::function<QCoro::Task<Json>()> is;
    if (yol == "/api/v1/signature/sign")
        is = [this, govde, koken] { return _giris(govde, koken); };
    else if (yol == "/api/v1/docsignature/signdigest")
        is = [this, govde, koken] { return _ozetImza(govde, koken, false); };
    else if (yol == "/api/v1/docsignature/signkep")
        is = [this, govde, koken] { return _ozetImza(govde, koken, true); };
    else if (yol == "/api/v1/docsignature/signUdf")
        is = [this, govde, koken] { return _mirvane(govde, koken); };
    else
        co_return std::nullopt;
    Json sonuc = co_await _sirayla(std::move(is));
    co_return sonuc;
}

HttpYanit AdaletSunucu::_yanit(const Json &veri, const std::optional<QString> &hata)
{
    return HttpYanit{
        200, {{"Content-Type", "application/json"}}, uyap_ic::zarfMetni(veri, hata), {}};
}

// Waits for the queue: ready at once when no job runs; otherwise resumed by
// the job before it, which hands its turn over (mesgul stays true).
struct AdaletSunucu::SiraBekle {
    AdaletSunucu *sunucu;
    // Ready when idle; m_mesgul is set by _sirayla right after, with no suspension in between.
    bool await_ready() const noexcept { return !sunucu->m_mesgul; }
    void await_suspend(std::coroutine_handle<> devam) { sunucu->m_sira.push_back(devam); }
    void await_resume() const noexcept {}
};

QCoro::Task<Json> AdaletSunucu::_sirayla(std::function<QCoro::Task<Json>()> is)
{
    const auto self = shared_from_this();
    co_await SiraBekle{this};
    // When resumed from the queue the flag is still true, since it was handed over and not
    // cleared.
    m_mesgul = true;
    std::exception_ptr hata;
    Json sonuc;
    try {
        Json r = co_await is();
        sonuc = std::move(r);
    } catch (...) {
        hata = std::current_exception();
    }
    // The turn passes on before any rethrow, so a failed job never stalls the ones waiting.
    _siradakiniBaslat();
    if (hata)
        std::rethrow_exception(hata);
    co_return sonuc;
}

void AdaletSunucu::_siradakiniBaslat()
{
    // Only an empty queue clears the busy flag; otherwise it stays set and passes straight to the
    // next waiter, so a new arrival cannot jump ahead.
    if (m_sira.empty()) {
        m_mesgul = false;
        return;
    }
    const std::coroutine_handle<> sonraki = m_sira.front();
    m_sira.pop_front();
    // Resumed from the event loop, not from inside the job that just ended.
    QMetaObject::invokeMethod(
        this, [sonraki] { sonraki.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<Json> AdaletSunucu::_kartla(SertifikaKaydi kayit, AdaletIstek istek, KartIsi is)
{
    const auto self = shared_from_this();
    // Opened outside the try: if opening fails, there is nothing to close.
    AcikKart acik = co_await m_erisim->ac(kayit.okuyucu);
    auto kanal = std::make_shared<AcikKart>(std::move(acik));
    std::optional<PinBaytlari> pin;
    std::exception_ptr hata;
    Json sonuc;
    try {
        ImzaAkisi akis(m_gunlukYaz);
        KartHazir hazir = co_await akis.hazirla(kanal, kanal->atr());
        // A card other than the one listed empties the stored records before the request fails.
        if (sertifikaKimligi(hazir.sertifika) != kayit.kimlik) {
            m_kayitlar.clear();
            throw KartHatasi(u"Takılı kart değişti; sayfayı yenileyip yeniden deneyin."_s);
        }
        std::optional<QString> engel = co_await akis.pinOncesiEngel(hazir);
        if (engel)
            throw KartHatasi(*engel);
        std::optional<PinBaytlari> girilen = co_await m_pinIste(istek, hazir);
        // An empty answer means no PIN was given.
        if (!girilen)
            throw KartHatasi(u"PIN code was not entered."_s);
        pin = std::move(girilen);
        co_await akis.pinDogrula(hazir, *pin, m_pinSonucu);
        Json r = co_await is(hazir, akis, *pin);
        sonuc = std::move(r);
    } catch (...) {
        hata = std::current_exception();
    }
    // The PIN is dropped before the card closes and before any rethrow.
    pin.reset(); // the buffer wipes itself
    // Closed on success and failure alike; the first error is rethrown afterwards.
    co_await kanal->kapat();
    if (hata)
        std::rethrow_exception(hata);
    co_return sonuc;
}

} // namespace mirvane
