#pragma once

#include "eimza_giris.h"
#include "kart_gorevi.h"

#include <memory>
#include <optional>

namespace mirvane {

// An e-signature login run by the card signing window: the login data is
// fetched before the PIN, the signature is sent after it.
class GirisGorevi : public KartGorevi {
public:
    GirisGorevi(EimzaSaglayici saglayici, QString kod,
                std::shared_ptr<EimzaGirisAg> ag = std::make_shared<EimzaGirisAg>());

    QString baslik() const override;
    QString imzaDugmesi() const override;
    QCoro::Task<QList<GorevSatiri>> hazirla(const KartHazir &hazir, KartGunlugu gunluk) override;
    QCoro::Task<GorevSonucu> calistir(const KartHazir &hazir, ImzaAkisi &akis, PinBaytlari pin,
                                      PinSonucuDinleyici pinSonucu) override;

    const EimzaSaglayici &saglayici() const { return m_saglayici; }
    const QString &kod() const { return m_kod; }
    const std::optional<GirisVeri> &veri() const { return m_veri; }
    const std::optional<ImzaGirdisi> &girdi() const { return m_girdi; }
    const QString &kimlikNo() const { return m_kimlikNo; }

private:
    EimzaSaglayici m_saglayici;
    QString m_kod;
    std::shared_ptr<EimzaGirisAg> m_ag;
    std::optional<GirisVeri> m_veri;
    std::optional<ImzaGirdisi> m_girdi;
    QString m_kimlikNo;
    KartGunlugu m_gunluk;
};

} // namespace mirvane
