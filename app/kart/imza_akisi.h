#pragma once

#include "imza/sertifika.h"
#include "kart_hazirla.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace mirvane {

// A card ready for the PIN: command layer with its final layout, profile,
// and the signing certificate.
struct KartHazir {
    std::shared_ptr<Kart> kart;
    KartProfili profil;
    Sertifika sertifika;
};

// The card's answer to a VERIFY with a PIN.
struct PinSonucu {
    quint16 sw = 0;
    QString aciklama() const;
};

// A PIN the card refused. Once one is refused, no PIN is tried again while
// the program runs.
class PinReddedildi : public KartHatasi {
public:
    explicit PinReddedildi(quint16 sw);
    quint16 sw() const noexcept { return m_sw; }

private:
    quint16 m_sw;
};

// Whether a PIN was refused (or may have been, the connection having broken
// during VERIFY). The program keeps one for its whole run; once set it stays
// set, and no PIN is tried again on any card.
class PinDurumu {
public:
    bool basarisiz() const { return m_basarisiz; }
    void isaretle() { m_basarisiz = true; }

    // The program's own, read and written on the UI thread only.
    static PinDurumu &calisma();

private:
    bool m_basarisiz = false;
};

// The one road from an open card to the PIN check, guarding the card's PIN
// counter: no PIN with fewer than three tries left, at most one refused PIN
// per run, and a connection lost during VERIFY counted as a refusal.
class ImzaAkisi {
public:
    using Saat = std::function<QDateTime()>;

    // `durum` defaults to the program's own (PinDurumu::calisma()).
    explicit ImzaAkisi(KartGunlugu gunluk, Saat saat = {}, PinDurumu *durum = nullptr);

    // Profile by ATR, application or discovery, certificate; refuses a card
    // it cannot sign with and a certificate outside its validity.
    QCoro::Task<KartHazir> hazirla(std::shared_ptr<ApduKanali> kanal, QByteArray atr);
    // Why no PIN may be asked for, or absent.
    QCoro::Task<std::optional<QString>> pinOncesiEngel(const KartHazir &hazir);
    // VERIFY with the encoded PIN; `sonuc` hears the card's answer. Throws
    // PinReddedildi when the card refuses it.
    QCoro::Task<> pinDogrula(const KartHazir &hazir, const PinBaytlari &pin,
                             std::function<void(const PinSonucu &)> sonuc);

    // Set by a refused PIN or a connection lost during VERIFY; never reset
    // while the program runs.
    static bool pinBasarisiz() { return PinDurumu::calisma().basarisiz(); }

private:
    KartGunlugu m_gunluk;
    Saat m_saat;
    PinDurumu *m_durum;
};

} // namespace mirvane
