#pragma once

#include "kart/imza_akisi.h"
#include "kart/kart_pin.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <variant>

namespace mirvane {

// A row the card signing window shows before it asks for the PIN: label, value.
using GorevSatiri = std::pair<QString, QString>;

// Hears the card's answer to the VERIFY with the PIN (the window keeps the
// PIN record with it).
using PinSonucuDinleyici = std::function<void(const PinSonucu &)>;

// What a task gives the window: one signed file, the signed files in the
// order they were given, or a login's message, which the window shows.
using GorevSonucu = std::variant<ImzaSonucu, QList<ImzaSonucu>, QString>;

// The job the card signing window runs on a prepared card. The window owns
// the order of the steps, the PIN and the card session; the task says what is
// signed and how.
class KartGorevi {
public:
    virtual ~KartGorevi() = default;

    // The window's title and the label of its sign button.
    virtual QString baslik() const = 0;
    virtual QString imzaDugmesi() const = 0;

    // The rows shown before the PIN is asked. A failure here ends the job
    // before any PIN is asked (the window offers "Yeniden dene").
    virtual QCoro::Task<QList<GorevSatiri>> hazirla(const KartHazir &hazir, KartGunlugu gunluk) = 0;

    // Signs. The PIN bytes are the task's from here on; `pinSonucu` goes to
    // the flow's PIN check. Log lines go to the flow's own log callback.
    virtual QCoro::Task<GorevSonucu> calistir(const KartHazir &hazir, ImzaAkisi &akis,
                                              PinBaytlari pin, PinSonucuDinleyici pinSonucu) = 0;
};

} // namespace mirvane
