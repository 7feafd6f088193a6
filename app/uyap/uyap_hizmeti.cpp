/*
 * Keeps the process-wide state of the local signing service behind static functions: a status
 * text, a bounded log, the running AdaletSunucu and the installed PIN provider, all in one
 * function-local Durum. baslat builds a server on port 5975 with a new PcscErisimi. It routes the
 * server's PIN requests through _pinIste to whatever provider pinSaglayiciKur installed, and sends
 * its log lines to gunlukYaz and its PIN results to PinKaydi. Starting or stopping saves the
 * wanted state to uyap.json, so acilistaBaslat can restore it at the next launch.
 */
#include "uyap_hizmeti.h"

#include "altyapi/ayarlar.h"
#include "kart/pin_kaydi.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTime>

using namespace Qt::StringLiterals;

namespace mirvane {

const QString UyapHizmeti::portDoluMetni =
    u"Port 5975 kullanımda: resmî Adalet E-İmza uygulaması açık olabilir. Onu kapatıp yeniden deneyin."_s;

namespace {

// Read and written on the UI thread only.
struct Durum {
    QString durum = u"kapalı"_s;
    QStringList gunluk;
    std::shared_ptr<AdaletSunucu> sunucu;
    AdaletSunucu::PinIste pinSaglayici;
};

Durum &durum()
{
    static Durum d;
    return d;
}

QString ayarDosyasi()
{
    return QDir(mirvaneKlasoru()).filePath(u"uyap.json"_s);
}

} // namespace

QString UyapHizmeti::durum()
{
    return mirvane::durum().durum;
}

QStringList UyapHizmeti::gunluk()
{
    return mirvane::durum().gunluk;
}

void UyapHizmeti::gunlukYaz(const QString &mesaj)
{
    QStringList &g = mirvane::durum().gunluk;
    g.append(QTime::currentTime().toString(u"HH:mm:ss"_s) + u' ' + mesaj);
    // Removes from the front so the newest line stays last; since each call appends one line to a
    // list of at most 300, the loop drops at most one.
    while (g.size() > 300)
        g.removeFirst();
}

bool UyapHizmeti::acikIstendi()
{
    QFile dosya(ayarDosyasi());
    // A file over 64 KB is refused unread. Because allow_exceptions is false, bad JSON gives a
    // discarded value instead of throwing, and is_object then rejects it.
    if (!dosya.open(QIODevice::ReadOnly) || dosya.size() > 64 * 1024)
        return false;
    const QByteArray metin = dosya.readAll();
    const nlohmann::json json = nlohmann::json::parse(metin.begin(), metin.end(), nullptr, false);
    if (!json.is_object())
        return false;
    const auto acik = json.find("acik");
    return acik != json.end() && acik->is_boolean() && acik->get<bool>();
}

void UyapHizmeti::_kaydet(bool acik)
{
    // A setting that cannot be written only means the next start asks again.
    QDir().mkpath(mirvaneKlasoru());
    // QSaveFile writes to a temporary file and replaces uyap.json only on commit, so a failed
    // write leaves the earlier setting in place.
    QSaveFile dosya(ayarDosyasi());
    if (!dosya.open(QIODevice::WriteOnly))
        return;
    const std::string metin = nlohmann::json{{"acik", acik}}.dump();
    dosya.write(metin.data(), qint64(metin.size()));
    dosya.commit();
}

std::optional<QString> UyapHizmeti::baslat()
{
    Durum &d = mirvane::durum();
    // A call while the server runs changes nothing and reports success.
    if (d.sunucu && d.sunucu->calisiyor())
        return std::nullopt;
    AdaletSunucu::Ayarlar ayarlar;
    ayarlar.port = port;
    ayarlar.imzaSunucusu = sunucuAdresi(Ayar::adaletImzaSunucusu);
    auto sunucu = std::make_shared<AdaletSunucu>(
        ayarlar, std::make_shared<PcscErisimi>(), &UyapHizmeti::_pinIste, &UyapHizmeti::gunlukYaz,
        [](const PinSonucu &sonuc) { PinKaydi::sonucuYaz(sonuc); });
    try {
        sunucu->baslat();
    } catch (const HttpHatasi &h) {
        // Only a port-in-use failure becomes the returned text and the status; any other
        // HttpHatasi reaches the caller. In both cases d.sunucu and uyap.json stay as they were.
        if (!h.portDolu())
            throw;
        d.durum = u"port 5975 dolu"_s;
        return portDoluMetni;
    }
    d.sunucu = std::move(sunucu);
    d.durum = u"açık"_s;
    _kaydet(true);
    return std::nullopt;
}

void UyapHizmeti::durdur()
{
    Durum &d = mirvane::durum();
    if (d.sunucu)
        d.sunucu->durdur();
    // Reset even when there is no server, so the status always ends as "kapalı" and the saved wish
    // as false.
    d.sunucu.reset();
    d.durum = u"kapalı"_s;
    _kaydet(false);
}

QCoro::Task<> UyapHizmeti::acilistaBaslat(std::function<QCoro::Task<>()> once)
{
    try {
        if (once)
            co_await once();
        if (acikIstendi())
            baslat();
    } catch (const Hata &h) {
        gunlukYaz(u"Hata: "_s + h.mesaj());
    } catch (const std::exception &e) {
        gunlukYaz(u"Hata: "_s + QString::fromUtf8(e.what()));
    }
}

void UyapHizmeti::pinSaglayiciKur(AdaletSunucu::PinIste saglayici)
{
    mirvane::durum().pinSaglayici = std::move(saglayici);
}

QCoro::Task<std::optional<PinBaytlari>> UyapHizmeti::_pinIste(AdaletIstek istek, KartHazir hazir)
{
    // The provider is copied before the await, so one installed by pinSaglayiciKur during the wait
    // does not change this request; with none installed, the request gets no PIN.
    AdaletSunucu::PinIste saglayici = mirvane::durum().pinSaglayici;
    if (!saglayici)
        co_return std::nullopt;
    std::optional<PinBaytlari> pin = co_await saglayici(std::move(istek), std::move(hazir));
    co_return pin;
}

std::shared_ptr<AdaletSunucu> UyapHizmeti::_sunucu()
{
    return mirvane::durum().sunucu;
}

} // namespace mirvane
