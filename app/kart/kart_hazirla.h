#pragma once

#include "kart.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>

namespace mirvane {

// A card made ready for signing, before any PIN: its profile, the command
// layer with the card's final layout, and the certificate as read.
struct HazirKart {
    KartProfili profil;
    std::shared_ptr<Kart> kart;
    QByteArray sertifika; // DER
};

// The profile for the card's ATR, logged. A card the program recognises but
// cannot sign with is refused here (KartHatasi with the profile's notes),
// before a single command is sent to it.
KartProfili kartProfili(const QByteArray &atr, const KartGunlugu &gunluk);

// Finds the signing application of the profile's layout (AKİS 2.5.2 when the
// profile has none): an IDPrime template by the card's container directory,
// any other layout by selecting it and, when it does not fit, by the card's
// PKCS#15 directory. Then reads the certificate. Sends no PIN.
QCoro::Task<HazirKart> kartHazirla(std::shared_ptr<ApduKanali> kanal, KartProfili profil,
                                   KartGunlugu gunluk);

} // namespace mirvane
