#pragma once

#include "anahtar.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sanal {

// One file of the card: a DF (with children, maybe a name to select it by) or
// a transparent EF.
struct Dosya {
    quint16 fid = 0;
    bool df = false;
    QByteArray ad;
    QByteArray icerik;
    Dosya *ust = nullptr;
    std::vector<std::unique_ptr<Dosya>> cocuklar;

    Dosya *df_(quint16 kimlik, QByteArray adi = {});
    Dosya *ef(quint16 kimlik, QByteArray veri);
    Dosya *cocuk(quint16 kimlik) const;
};

enum class PinKodu { ascii, asciiFF, ascii00 };

// How the card wants to be told to sign.
enum class ImzaKurali {
    yok,       // refuses every security command
    mseCds,    // MSE 41B6 03 84 01 k, then PSO CDS over a DigestInfo
    idprime,   // MSE 41B6 06 80 01 alg 84 01 k, PSO HASH, PSO CDS without data
    algoritma, // MSE 41B6 06 80 01 alg tag 01 k only, then PSO CDS over a DigestInfo
};

struct Profil {
    QString ad;
    QByteArray atr;
    Anahtar::Tur anahtarTuru = Anahtar::Tur::rsa;
    quint8 pinRef = 0x81;
    PinKodu pinKodu = PinKodu::ascii;
    int pinUzunluk = 0;
    int hak = 3;
    ImzaKurali imza = ImzaKurali::mseCds;
    quint8 anahtarRef = 0x01;
    quint8 algoritma = 0;
    quint8 etiket = 0x84;
    bool zincirleme = false; // data comes by 61xx, READ BINARY with Le 00 gets 6Cxx
    bool yolSecimi = true;   // SELECT by path (P1 08/09) is understood
    // Builds the file system once the certificate is known.
    std::function<std::unique_ptr<Dosya>(const QByteArray &sertifika)> dosyalar;
};

std::optional<Profil> profilBul(const QString &ad);
QStringList profilAdlari();

struct Yanit {
    QByteArray veri;
    quint16 sw = 0x9000;
    QByteArray bayt() const;
};

// The card: ISO 7816-4 file system, PIN with try counter, security environment
// and signing by the profile's rule.
class SanalKart {
public:
    SanalKart(Profil profil, Anahtar anahtar, QByteArray pin, int hak);

    const QByteArray &atr() const { return m_profil.atr; }
    // Power on, power off and reset all drop the security state.
    void sifirla();
    // A VERIFY with data is answered 6Cxx (wrong length) without being checked.
    void dogrulamadaUzunlukHatasi(bool evet) { m_dogrula6c = evet; }
    QByteArray apdu(const QByteArray &komut);

private:
    Yanit isle(const QByteArray &komut);
    Yanit sec(quint8 p1, quint8 p2, const QByteArray &veri);
    Yanit okuIkili(quint16 konum, int le);
    Yanit dogrula(quint8 p2, const QByteArray &veri, bool veriVar);
    Yanit mse(quint8 p1, quint8 p2, const QByteArray &veri);
    Yanit pso(quint8 p1, quint8 p2, const QByteArray &veri, bool veriVar);
    Yanit zincirle(Yanit y);
    QByteArray kodlanmisPin() const;
    Yanit fcp(const Dosya *d) const;

    Profil m_profil;
    Anahtar m_anahtar;
    QByteArray m_pin;
    int m_hakSiniri;
    int m_hak;
    std::unique_ptr<Dosya> m_mf;
    Dosya *m_df = nullptr;
    Dosya *m_ef = nullptr;
    bool m_dogrulandi = false;
    std::optional<quint8> m_seAnahtar;
    QByteArray m_ozet;
    QByteArray m_bekleyen; // data waiting for GET RESPONSE
    quint16 m_bekleyenSw = 0x9000;
    bool m_sonsuz = false;
    bool m_dogrula6c = false;
};

} // namespace sanal
