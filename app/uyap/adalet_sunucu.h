#pragma once

#include "altyapi/http_sunucu.h"
#include "ekran/adalet_istek.h"
#include "kart/imza_akisi.h"
#include "kart/pcsc_io.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirvane {

using Json = nlohmann::ordered_json;

// The card layer as the service sees it; tests may hand another.
class PcscErisimi {
public:
    virtual ~PcscErisimi();
    virtual QCoro::Task<QList<OkuyucuBilgisi>> okuyucular();
    virtual QCoro::Task<AcikKart> ac(QString okuyucu);
};

// One card certificate found in a reader.
struct SertifikaKaydi {
    QString okuyucu;
    Sertifika sertifika;
    QString kimlik; // certificateId
};

// 40 upper-case hex digits: the SHA-1 of the RSA modulus (no leading zero
// byte), of 04 ‖ x ‖ y for an EC point, else of the whole certificate.
QString sertifikaKimligi(const Sertifika &sertifika);

// The origins whose pages may call the service: https, one or more
// lower-case labels, then one of the four judicial domains; no port.
bool kokenUygun(QByteArrayView koken);

// The service's own addresses as a Host header names them.
bool hostUygun(QByteArrayView host, quint16 port);

// The local signing API that the UYAP portals call on 5975.
class AdaletSunucu : public QObject, public std::enable_shared_from_this<AdaletSunucu> {
public:
    using PinIste = std::function<QCoro::Task<std::optional<PinBaytlari>>(AdaletIstek, KartHazir)>;
    using Gunluk = std::function<void(const QString &)>;
    using PinSonucuYaz = std::function<void(const PinSonucu &)>;
    // A signing job: the prepared card, its flow and the verified PIN.
    using KartIsi =
        std::function<QCoro::Task<Json>(const KartHazir &, ImzaAkisi &, const PinBaytlari &)>;

    struct Ayarlar {
        quint16 port = 5975;
        std::chrono::milliseconds akisAraligi{3000}; // reader checks of the event stream
        QString imzaSunucusu;                        // base URL of the ministry's e-signature API
        std::chrono::milliseconds girisSuresi{30000};
        std::chrono::milliseconds saatSuresi{10000};
    };

    AdaletSunucu(Ayarlar ayarlar, std::shared_ptr<PcscErisimi> erisim, PinIste pinIste,
                 Gunluk gunlukYaz, PinSonucuYaz pinSonucu);
    ~AdaletSunucu() override;

    // Throws HttpHatasi (portDolu) when 127.0.0.1 cannot be bound.
    void baslat();
    void durdur();
    bool calisiyor() const;
    quint16 port() const;
    bool mesgul() const { return m_mesgul; }

    // One request, head already checked (tests call it directly too).
    QCoro::Task<HttpYanit> _isle(HttpIstek istek);
    // Host and origin, from the head alone: an answer refuses the request.
    static std::optional<HttpYanit> basDenetimi(const HttpIstek &istek);

private:
    // Absent when no route takes the request.
    QCoro::Task<std::optional<Json>> _yonlendir(const QByteArray &yontem, const QByteArray &yol,
                                                Json govde, QString koken);
    HttpYanit _yanit(const Json &veri, const std::optional<QString> &hata = std::nullopt);

    // Serial queue.
    struct SiraBekle;
    QCoro::Task<Json> _sirayla(std::function<QCoro::Task<Json>()> is);
    void _siradakiniBaslat();

    QCoro::Task<Json> _kartla(SertifikaKaydi kayit, AdaletIstek istek, KartIsi is);

    // Certificates and readers.
    QCoro::Task<Json> _sertifikalar();
    HttpYanit _usbAkisi(HttpBasliklari cors);
    QCoro::Task<> _akisIzle(std::shared_ptr<HttpAkisi> akis);
    QCoro::Task<> _kartOku(QString okuyucu, QString anahtar);
    QCoro::Task<QString> _okuyucuImzasi();
    QCoro::Task<std::optional<QString>> _imzaYokla(); // absent when it fails
    SertifikaKaydi _kayitBul(const Json &govde) const;

    // Signing and verification.
    QCoro::Task<Json> _giris(Json govde, QString koken);
    QCoro::Task<Json> _ozetImza(Json govde, QString koken, bool kep);
    QCoro::Task<Json> _mirvane(Json govde, QString koken);
    // A pure function of the body: it runs on a worker thread.
    static Json _udfDogrula(Json govde);
    QCoro::Task<QDateTime> _sunucuSaati();

    Ayarlar m_ayarlar;
    std::shared_ptr<PcscErisimi> m_erisim;
    PinIste m_pinIste;
    Gunluk m_gunlukYaz;
    PinSonucuYaz m_pinSonucu;
    std::unique_ptr<HttpSunucu> m_sunucu;
    QNetworkAccessManager *m_istemci;
    // By card key: reader name, "|", ATR in upper-case hex.
    QMap<QString, SertifikaKaydi> m_kayitlar;
    bool m_mesgul = false;
    std::deque<std::coroutine_handle<>> m_sira;
};

} // namespace mirvane
