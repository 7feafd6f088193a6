#pragma once

#include "kart_gorevi.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace mirvane {

// Signs one file: from the main screen, and from the web-editor bridge, which
// adds the text of its request.
class DosyaImzaGorevi : public KartGorevi {
public:
    DosyaImzaGorevi(QByteArray veri, QString ad, bool udf, std::optional<QString> istek = {});

    QString baslik() const override;
    QString imzaDugmesi() const override;
    QCoro::Task<QList<GorevSatiri>> hazirla(const KartHazir &hazir, KartGunlugu gunluk) override;
    QCoro::Task<GorevSonucu> calistir(const KartHazir &hazir, ImzaAkisi &akis, PinBaytlari pin,
                                      PinSonucuDinleyici pinSonucu) override;

    const QByteArray &veri() const { return m_veri; }
    const QString &ad() const { return m_ad; }
    bool udf() const { return m_udf; }
    const std::optional<QString> &istek() const { return m_istek; }

private:
    QByteArray m_veri;
    QString m_ad;
    bool m_udf;
    std::optional<QString> m_istek;
};

// Signs several files with one PIN, in the order given.
class CokluImzaGorevi : public KartGorevi {
public:
    explicit CokluImzaGorevi(QList<ImzaBelgesi> belgeler);

    QString baslik() const override;
    QString imzaDugmesi() const override;
    QCoro::Task<QList<GorevSatiri>> hazirla(const KartHazir &hazir, KartGunlugu gunluk) override;
    QCoro::Task<GorevSonucu> calistir(const KartHazir &hazir, ImzaAkisi &akis, PinBaytlari pin,
                                      PinSonucuDinleyici pinSonucu) override;

    const QList<ImzaBelgesi> &belgeler() const { return m_belgeler; }

private:
    QList<ImzaBelgesi> m_belgeler;
};

} // namespace mirvane
