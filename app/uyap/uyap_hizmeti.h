#pragma once

#include "adalet_sunucu.h"

#include <QStringList>

namespace mirvane {

// The switch, state and log of the local signing service, one per process.
class UyapHizmeti {
public:
    static constexpr quint16 port = 5975;

    // "kapalı", "açık" or "port 5975 dolu".
    static QString durum();
    // Newest last, at most 300 lines of "HH:MM:SS message" (local time).
    static QStringList gunluk();
    static void gunlukYaz(const QString &mesaj);

    // Whether uyap.json asks for the service: only a JSON object whose
    // "acik" is true; anything else (no file, bad JSON, a text) is false.
    static bool acikIstendi();
    // Absent when it runs (or already ran); the port-in-use text when the
    // port is taken. Other failures are thrown.
    static std::optional<QString> baslat();
    static void durdur();
    // Starts the service at launch when uyap.json asks for it, after `once`
    // (the other local service's start). Never throws.
    static QCoro::Task<> acilistaBaslat(std::function<QCoro::Task<>()> once = {});

    // How the PIN window is opened; the application frame installs it. Without
    // one no PIN can be asked for.
    static void pinSaglayiciKur(AdaletSunucu::PinIste saglayici);
    static QCoro::Task<std::optional<PinBaytlari>> _pinIste(AdaletIstek istek, KartHazir hazir);
    static void _kaydet(bool acik);
    // The running server, for the window and the tests.
    static std::shared_ptr<AdaletSunucu> _sunucu();

    static const QString portDoluMetni;
};

} // namespace mirvane
