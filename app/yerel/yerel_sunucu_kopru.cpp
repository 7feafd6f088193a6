/*
 * Holds the web bridge's process-wide state and answers its card summary and signing requests. One
 * static KopruDurumu keeps the status text, the started server, the hooks from the application and
 * a per-card summary cache. durumKoy changes the status and announces it through the single
 * WebKoprusu notifier. baslat creates the server once, kartOzeti fills each reader's entry from
 * the cache or kartiOku with one caller at a time, and _imzala hands a document to the installed
 * signing hook.
 */
#include "imza/der.h"
#include "kart/imza_akisi.h"
#include "kart/pcsc_io.h"
#include "kart/uyum.h"
#include "yerel_sunucu.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

using Json = nlohmann::ordered_json;

struct KopruDurumu {
    QString durum = u"kapalı"_s;
    YerelSunucu *sunucu = nullptr;
    KopruKancalari kancalar;
    // Card summaries by reader and ATR, with the time they were read.
    QMap<QString, std::pair<QDateTime, Json>> onbellek;
    // True while a kartOzeti call is reading; any other call waits on okumaBitti until it drops.
    bool okunuyor = false;
};

KopruDurumu &kopru()
{
    static KopruDurumu d;
    return d;
}

void durumKoy(const QString &durum)
{
    kopru().durum = durum;
    emit WebKoprusu::bildirici()->durumDegisti(durum);
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// Reads one card: profile, then certificate through the signing flow's own
// preparation. The card is closed in every case.
QCoro::Task<Json> kartiOku(QString okuyucu, QByteArray atr)
{
    const KartProfili profil = Uyum::kartBul(atr);
    Json o{{"okuyucu", utf8(okuyucu)},
           {"kartVar", true},
           {"kart", utf8(profil.ad)},
           {"destek", utf8(destekEtiketi(profil.destek))}};
    // Shared so the signing flow's preparation can hold the open card; it stays null when opening
    // fails, leaving nothing to close.
    std::shared_ptr<AcikKart> acik;
    QString hata;
    try {
        AcikKart a = co_await KartErisim::ac(okuyucu);
        acik = std::make_shared<AcikKart>(std::move(a));
        ImzaAkisi akis([](const QString &) {});
        const KartHazir hazir = co_await akis.hazirla(acik, acik->atr());
        const Sertifika &s = hazir.sertifika;
        o["sahip"] = utf8(s.ad);
        o["saglayici"] = utf8(s.yayinciAdi);
        o["bitis"] = s.bitis ? Json(utf8(s.bitis->toUTC().toString(Qt::ISODateWithMs))) : Json();
        o["gecerli"] = s.gecerli(QDateTime::currentDateTimeUtc());
        o["anahtar"] = utf8(s.anahtarTanimi());
    } catch (const Hata &h) {
        hata = h.mesaj();
    } catch (const std::exception &e) {
        hata = QString::fromLocal8Bit(e.what());
    }
    // A failed read still returns the reader, card name and support fields, with the message under
    // okunamadi.
    if (!hata.isEmpty())
        o["okunamadi"] = utf8(hata);
    if (acik) {
        try {
            co_await acik->kapat();
        } catch (...) {
        }
    }
    co_return o;
}

int acikKartPenceresi()
{
    const auto &f = kopru().kancalar.acikKartPenceresi;
    // Without the hook no window counts as open, so summaries never treat the card as held.
    return f ? f() : 0;
}

} // namespace

std::function<QDateTime()> WebKoprusu::saat = [] { return QDateTime::currentDateTimeUtc(); };

QString WebKoprusu::durum()
{
    return kopru().durum;
}

WebKoprusu *WebKoprusu::bildirici()
{
    static WebKoprusu *b = new WebKoprusu;
    return b;
}

YerelSunucu *WebKoprusu::sunucu()
{
    return kopru().sunucu;
}

void WebKoprusu::kancalariKur(KopruKancalari kancalar)
{
    kopru().kancalar = std::move(kancalar);
}

const KopruKancalari &WebKoprusu::kancalar()
{
    return kopru().kancalar;
}

void WebKoprusu::gunlukYaz(const QString &metin)
{
    if (const auto &f = kopru().kancalar.gunlukYaz)
        f(metin);
}

QCoro::Task<> WebKoprusu::baslat(quint16 port)
{
    KopruDurumu &d = kopru();
    // Only a started server stops a second call; after a bind failure sunucu stays null, so a
    // later call tries the port again.
    if (d.sunucu)
        co_return;
    auto sunucu = std::make_unique<YerelSunucu>(port);
    try {
        sunucu->baslat();
    } catch (const Hata &) {
        // Nothing is retried: the state tells the user.
        durumKoy(u"port "_s + QString::number(port) + u" dolu"_s);
        co_return;
    }
    d.sunucu = sunucu.release();
    // The listeners close with the application, not at static destruction.
    if (QCoreApplication *uygulama = QCoreApplication::instance()) {
        // Without an application instance no connection is made and this code never deletes the
        // server.
        QObject::connect(uygulama, &QObject::destroyed, [] {
            delete kopru().sunucu;
            kopru().sunucu = nullptr;
        });
    }
    durumKoy(u"açık"_s);
}

QCoro::Task<nlohmann::ordered_json> WebKoprusu::kartOzeti()
{
    KopruDurumu &d = kopru();
    // One summary at a time: a second request waits and then mostly finds
    // the cache filled.
    while (d.okunuyor)
        co_await qCoro(bildirici(), &WebKoprusu::okumaBitti);
    d.okunuyor = true;
    // Clears the flag and wakes the waiters on every exit, including the early return with a
    // single "hata" object when listing readers fails.
    struct Bitir {
        ~Bitir()
        {
            kopru().okunuyor = false;
            emit bildirici()->okumaBitti();
        }
    } bitir;

    QList<OkuyucuBilgisi> okuyucular;
    try {
        QList<OkuyucuBilgisi> liste = co_await KartErisim::okuyucular();
        okuyucular = std::move(liste);
    } catch (const Hata &h) {
        co_return Json::array({Json{{"hata", utf8(h.mesaj())}}});
    }

    Json sonuc = Json::array();
    for (const OkuyucuBilgisi &o : okuyucular) {
        if (!o.atr) {
            sonuc.push_back(Json{{"okuyucu", utf8(o.okuyucu)}, {"kartVar", false}});
            continue;
        }
        // The key is the reader name, '|' and the hex ATR, so a different card in the same reader
        // gets its own entry.
        const QString anahtar = o.okuyucu + u'|' + hex(*o.atr);
        const auto onceki = d.onbellek.constFind(anahtar);
        const bool pencereAcik = acikKartPenceresi() >= 1;
        if (onceki != d.onbellek.cend()) {
            const qint64 yas = onceki->first.secsTo(saat());
            // A cached entry is reused while it is under 30 seconds old, or at any age while a
            // card window is open; a negative age from a clock set back forces a new read.
            // Example: read at 10:00:00, asked at 10:00:29 gives 29 and reuses it; at 10:00:30 the
            // card is read again.
            if (pencereAcik || (yas >= 0 && yas <= 29)) {
                sonuc.push_back(onceki->second);
                continue;
            }
        }
        // With no cached entry and a window holding the card, the reader is only reported busy.
        if (pencereAcik) {
            sonuc.push_back(
                Json{{"okuyucu", utf8(o.okuyucu)}, {"kartVar", true}, {"mesgul", true}});
            continue;
        }
        Json kart = co_await kartiOku(o.okuyucu, *o.atr);
        // The time comes from saat so tests can age the cache; summaries with okunamadi are cached
        // too.
        d.onbellek.insert(anahtar, {saat(), kart});
        sonuc.push_back(std::move(kart));
    }
    co_return sonuc;
}

QCoro::Task<std::optional<YerelSonuc>> WebKoprusu::_imzala(QByteArray udf, QString ad)
{
    const auto &f = kopru().kancalar.imzala;
    // With no hook nothing can sign, and the caller sees the same empty result as a cancel.
    if (!f)
        co_return std::nullopt;
    std::optional<YerelSonuc> sonuc = co_await f(std::move(udf), std::move(ad));
    co_return sonuc;
}

} // namespace mirvane
