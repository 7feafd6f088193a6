#include "yerel_sunucu.h"

#include "altyapi/arkada.h"
#include "altyapi/ayarlar.h"
#include "altyapi/hata.h"
#include "kart/kart_hatasi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

using Json = nlohmann::ordered_json;

const QString mesgulIletisi = u"Mirvane'da süren bir imza var; önce onu bitirin."_s;

HttpBasliklari corsBasliklari(const QByteArray &koken)
{
    // Echoes the request's own Origin; Vary: Origin keeps caches from reusing an answer for
    // another origin.
    return {{"Access-Control-Allow-Origin", koken}, {"Vary", "Origin"}};
}

HttpYanit jsonYanit(int durum, const QByteArray &govde, const QByteArray &koken)
{
    HttpYanit y;
    y.durum = durum;
    y.basliklar = corsBasliklari(koken);
    y.basliklar.emplaceBack("Content-Type", "application/json");
    y.govde = govde;
    return y;
}

QByteArray jsonMetni(const Json &j)
{
    // ensure_ascii is off and error_handler_t::replace substitutes invalid UTF-8 instead of
    // throwing, so a message with bad bytes still gives a body.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray hataGovdesi(const QString &ileti)
{
    return jsonMetni(Json{{"durum", "hata"}, {"ileti", ileti.toStdString()}});
}

// What a signing request carries, read off the UI thread: a 25 MB document
// is some 35 MB of JSON.
struct CozulmusIstek {
    QByteArray udf;
    QString ad;
};

CozulmusIstek istegiCoz(const QByteArray &govde)
{
    // Qt's reader: strict UTF-8, and eight times as fast as nlohmann's on a
    // 35 MB string.
    CozulmusIstek c;
    QJsonParseError hata;
    const QJsonDocument belge = QJsonDocument::fromJson(govde, &hata);
    if (hata.error != QJsonParseError::NoError || !belge.isObject())
        throw Hata(u"İstek gövdesi bir JSON nesnesi değil."_s);
    const QJsonObject kok = belge.object();
    const QJsonValue udf = kok.value(u"udf");
    // A missing or null udf leaves c.udf empty, which the UDF check below refuses; a value that is
    // not a text counts as not Base64.
    if (!udf.isUndefined() && !udf.isNull()) {
        std::optional<QByteArray> cozulen;
        if (udf.isString()) {
            // toLatin1 turns any non-Latin-1 character into '?', which the aborting decoder
            // rejects.
            auto r = QByteArray::fromBase64Encoding(udf.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
            if (r)
                cozulen = std::move(r.decoded);
        }
        if (!cozulen)
            throw Hata(u"Gönderilen belge Base64 biçiminde değil."_s);
        c.udf = std::move(*cozulen);
    }
    // A ZIP archive begins with "PK"; the size limit is checked on the decoded bytes.
    if (c.udf.size() < 4 || !c.udf.startsWith("PK"))
        throw Hata(u"Gönderilen belge UDF değil."_s);
    if (c.udf.size() > YerelSunucu::enBuyukUdf)
        throw Hata(u"Belge çok büyük (en çok 25 MB)."_s);
    const QJsonValue ad = kok.value(u"ad");
    c.ad = YerelSunucu::adTemizle(ad.isString() ? ad.toString() : QString());
    return c;
}

} // namespace

YerelSunucu::YerelSunucu(quint16 port)
    : m_port(port), m_alan(ureticiAlani()), m_mesgul(std::make_shared<std::atomic<bool>>(false))
{}

YerelSunucu::~YerelSunucu() = default;

QString YerelSunucu::ureticiAlani()
{
    QString alan = QUrl(sunucuAdresi(Ayar::ureticiSitesi)).host().toLower();
    if (alan.startsWith(u"www."))
        alan.remove(0, 4);
    return alan;
}

bool YerelSunucu::kokenUygun(const QByteArray &koken, const QString &alan)
{
    if (alan.isEmpty())
        return false;
    const QByteArray alanBaytlari = alan.toUtf8();
    // Exact byte comparison: http, a port, a trailing slash or any other subdomain fails, and an
    // empty host refuses every origin.
    return koken == "https://" + alanBaytlari || koken == "https://www." + alanBaytlari;
}

QString YerelSunucu::adTemizle(const QString &ad)
{
    QString temiz = ad.trimmed().isEmpty() ? u"belge.udf"_s : ad;
    for (QChar &c : temiz) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    if (temiz.size() > enUzunAd) {
        // A name of enUzunAd + 5 characters keeps its last enUzunAd from index 5, or from index 6
        // when index 5 is a low surrogate.
        qsizetype bas = temiz.size() - enUzunAd;
        // Never start with the second half of a surrogate pair.
        if (temiz.at(bas).isLowSurrogate())
            ++bas;
        temiz = temiz.mid(bas);
    }
    return temiz;
}

std::optional<HttpYanit> YerelSunucu::_basDenetimi(const HttpIstek &istek,
                                                   const std::atomic<bool> &mesgul,
                                                   const QString &alan)
{
    const std::optional<QByteArray> koken = istek.baslik("origin");
    if (!koken || !kokenUygun(*koken, alan))
        return HttpYanit{403, {}, {}, {}};
    // Only a signing request is refused while busy; status and card requests still pass, so the
    // page can show the busy state.
    if (mesgul.load() && istek.yontem == "POST" && istek.yol == "/v1/imzala")
        return jsonYanit(200, hataGovdesi(mesgulIletisi), *koken);
    return std::nullopt;
}

void YerelSunucu::baslat()
{
    if (m_sunucu && m_sunucu->calisiyor())
        return;
    HttpAyarlari ayarlar;
    ayarlar.port = m_port;
    // The Origin and the busy state are decided from the head alone, so a
    // refused request never has its body read.
    auto denetim = [mesgul = m_mesgul, alan = m_alan](const HttpIstek &istek) {
        return _basDenetimi(istek, *mesgul, alan);
    };
    m_sunucu = std::make_unique<HttpSunucu>(
        ayarlar, denetim, [this](HttpIstek istek) { return _isle(std::move(istek)); });
    m_sunucu->baslat();
}

quint16 YerelSunucu::port() const
{
    return m_sunucu ? m_sunucu->port() : m_port;
}

QCoro::Task<HttpYanit> YerelSunucu::_isle(HttpIstek istek)
{
    const std::optional<QByteArray> koken = istek.baslik("origin");
    // Checked again here, so the handler does not depend on the head check having run.
    if (!koken || !kokenUygun(*koken, m_alan))
        co_return HttpYanit{403, {}, {}, {}};
    try {
        if (istek.yontem == "OPTIONS") {
            HttpYanit y{204, corsBasliklari(*koken), {}, {}};
            y.basliklar.emplaceBack("Access-Control-Allow-Methods", "GET, POST");
            y.basliklar.emplaceBack("Access-Control-Allow-Headers", "content-type");
            y.basliklar.emplaceBack("Access-Control-Max-Age", "600");
            // Answers a Private Network Access preflight only when the browser asks, allowing a
            // public https page to reach this local address.
            if (istek.baslik("access-control-request-private-network")
                    .value_or(QByteArray())
                    .compare("true", Qt::CaseInsensitive) == 0)
                y.basliklar.emplaceBack("Access-Control-Allow-Private-Network", "true");
            co_return y;
        }
        if (istek.yontem == "GET" && istek.yol == "/v1/durum") {
            const Json j{{"uygulama", "Mirvane"}, {"surum", "1"}, {"mesgul", mesgul()}};
            co_return jsonYanit(200, jsonMetni(j), *koken);
        }
        if (istek.yontem == "GET" && istek.yol == "/v1/kart") {
            Json okuyucular = co_await WebKoprusu::kartOzeti();
            Json j{{"uygulama", "Mirvane"}, {"surum", "1"}, {"mesgul", mesgul()}};
            j["okuyucular"] = std::move(okuyucular);
            co_return jsonYanit(200, jsonMetni(j), *koken);
        }
        if (istek.yontem == "POST" && istek.yol == "/v1/imzala") {
            HttpYanit y = co_await _imzalaIstegi(std::move(istek));
            co_return y;
        }
        co_return jsonYanit(404, hataGovdesi(u"bilinmeyen istek"_s), *koken);
    } catch (const Hata &h) {
        // A 200 with a JSON error lets the page read the message through CORS instead of seeing a
        // failed fetch.
        co_return jsonYanit(200, hataGovdesi(h.mesaj()), *koken);
    } catch (const std::exception &e) {
        co_return jsonYanit(200, hataGovdesi(QString::fromLocal8Bit(e.what())), *koken);
    }
}

QCoro::Task<HttpYanit> YerelSunucu::_imzalaIstegi(HttpIstek istek)
{
    const QByteArray koken = istek.baslik("origin").value_or(QByteArray());
    // Busy from here on, also while the body is read, so that two requests
    // can never both reach the card window.
    if (m_mesgul->exchange(true))
        co_return jsonYanit(200, hataGovdesi(mesgulIletisi), koken);
    // Clears the flag when the coroutine ends, also when istegiCoz or _imzala throws, so an error
    // never leaves the server busy.
    struct Birak {
        std::shared_ptr<std::atomic<bool>> m;
        ~Birak() { m->store(false); }
    } birak{m_mesgul};

    const QByteArray govde = std::move(istek.govde);
    // A refusal is answered by _isle, after the busy state is given back.
    QCoro::Task<CozulmusIstek> cozum = arkadaCalistir([govde] { return istegiCoz(govde); });
    const CozulmusIstek c = co_await cozum;

    WebKoprusu::gunlukYaz(m_alan + u" editöründen imza isteği: "_s + c.ad + u" ("_s +
                          QString::number(c.udf.size()) + u" bayt)"_s);
    const std::optional<YerelSonuc> sonuc = co_await WebKoprusu::_imzala(c.udf, c.ad);
    // An absent result means the signing was cancelled in the application; that is a "vazgecildi"
    // answer, not an error.
    if (!sonuc) {
        const Json j{{"durum", "vazgecildi"},
                     {"ileti", "İmza Mirvane uygulamasında iptal edildi."}};
        co_return jsonYanit(200, jsonMetni(j), koken);
    }
    // Written by hand: the Base64 needs no escaping, and a copy of 35 MB
    // through the JSON writer would cost time on the UI thread.
    const QByteArray govdeMetni =
        "{\"durum\":\"tamam\",\"ad\":" + jsonMetni(Json(sonuc->ad.toStdString())) + ",\"udf\":\"" +
        sonuc->udf.toBase64() +
        "\",\"imzalayan\":" + jsonMetni(Json(sonuc->imzalayan.toStdString())) + "}";
    co_return jsonYanit(200, govdeMetni, koken);
}

} // namespace mirvane
