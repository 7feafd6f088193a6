#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace mirvane {

// How a provider speaks the login exchange.
enum class GirisTipi { uets, edevlet, pttkep };

// A service the user can log into with the card.
struct EimzaSaglayici {
    QString kimlik;
    QString ad;
    QString aciklama;   // what to do on the provider's page to get the code
    QString veriAdresi; // where the login data is fetched from
    QString imzaAdresi; // where the signature goes, when not veriAdresi
    QString kodEtiketi;
    GirisTipi tip = GirisTipi::edevlet;
    bool yalnizRakam = false;
};

// The three providers in display order; their hosts come from the settings.
QList<EimzaSaglayici> eimzaSaglayicilari();

// The login data a provider hands out for a transaction code.
struct GirisVeri {
    int durum = -1;
    QString ileti;
    QString ozet; // Base64
    QString veri; // Base64
    QString islemKimligi;
    QString imzaTuru;
    QString gosterim;
    QString mimeTuru;
};

// What the login signature covers: the messageDigest, and the content to
// embed (absent: a detached signature).
struct ImzaGirdisi {
    QByteArray ozet;
    std::optional<QByteArray> icerik;
};

// The rules of the exchange, without the network. Provider answers are
// outside input: every surprise is a KartHatasi with a Turkish sentence.
class EimzaGiris {
public:
    // The login data from a provider's answer; `kod` is the typed code
    // (e-Devlet names the transaction by it).
    static GirisVeri veriCoz(GirisTipi tip, const nlohmann::json &yanit, const QString &kod);
    // (status, message) of the answer to a sent signature.
    static std::pair<int, QString> gonderimSonucu(GirisTipi tip, const nlohmann::json &yanit);
    // Absent when the provider asks for a signature kind this program does not make.
    static std::optional<ImzaGirdisi> imzaGirdisi(const EimzaSaglayici &saglayici,
                                                  const GirisVeri &veri);
    static QString desteklenmeyenNedeni(const EimzaSaglayici &saglayici, const GirisVeri &veri);
    // The first run of exactly eleven digits in a certificate's serialNumber.
    static std::optional<QString> kimlikNumarasi(const QString &kimlikNo);
    // A text from a server, cut for showing in a message.
    static QString sunucuMetni(const QString &metin);
};

// The requests to the providers. Every request ends within `zamanAsimi`, and
// an answer larger than `yanitSiniri` is cut off and refused.
class EimzaGirisAg {
public:
    EimzaGirisAg();
    ~EimzaGirisAg();
    EimzaGirisAg(const EimzaGirisAg &) = delete;
    EimzaGirisAg &operator=(const EimzaGirisAg &) = delete;

    static constexpr qint64 yanitSiniri = 16 * 1024 * 1024;
    std::chrono::milliseconds zamanAsimi{30'000};

    QCoro::Task<GirisVeri> veriAl(EimzaSaglayici saglayici, QString kod, QString kimlikNo);
    QCoro::Task<std::pair<int, QString>> imzaGonder(EimzaSaglayici saglayici, QString cmsBase64,
                                                    QString kimlikNo, GirisVeri veri);

    // The answer's JSON object; `ad` names the request in the messages
    // ("veri" or "imza gönderim").
    static nlohmann::json _json(int httpDurumu, const QByteArray &govde, const QString &ad);

private:
    struct Yanit {
        int durum = 0;
        QByteArray govde;
    };
    QCoro::Task<Yanit> _iste(QString adres, QByteArray yontem, QByteArray icerikTuru,
                             QByteArray govde, QString ad);

    std::unique_ptr<QNetworkAccessManager> istemci;
};

} // namespace mirvane
