#pragma once

#include "kart_pin.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirvane {

// How far support for a card family goes.
enum class Destek { sinandi, uyumlu, deneysel, taninir };
QString destekEtiketi(Destek destek);

// How the card is driven: ISO 7816 file system, or IDPrime containers.
enum class ImzaYolu { genel, idprime };

// How a PIN text becomes the VERIFY data field.
enum class PinBicimi { ascii, asciiFF, ascii00, bcd };
QString pinBicimiAdi(PinBicimi bicim);

// Where a card keeps its signing application, certificate, PIN and key.
struct KartDuzeni {
    QString ad;
    QList<quint16> dfYolu;
    std::optional<QByteArray> aid;
    QByteArray sertifikaYolu;
    int pinRef = 0x81;
    int anahtarRef = 0x01;
    PinBicimi pinBicimi = PinBicimi::ascii;
    int pinUzunluk = 0;
    bool hakOkunur = false;
    int secP1 = 0x00;
    ImzaYolu imzaYolu = ImzaYolu::genel;
    QList<int> anahtarAdaylari;

    // The VERIFY data for a PIN text; never cut to `pinUzunluk`. Throws
    // KartHatasi (without the PIN) for characters the format cannot carry.
    PinBaytlari pinKodla(QStringView pin) const;

    bool operator==(const KartDuzeni &) const = default;
};

// One row of the table of known card families.
struct KartProfili {
    QString kimlik;
    QString ad;
    QString aile;
    QString saglayicilar;
    QStringList atrDesenleri;
    Destek destek = Destek::deneysel;
    std::optional<KartDuzeni> duzen;
    QString algoritmalar;
    QString notlar;
};

// The card profile table and the ATR matching rules.
class Uyum {
public:
    static const QList<KartProfili> &kartlar();
    static const KartProfili &genelProfil(); // when no row matches
    static const KartDuzeni &akis252();
    static const QByteArray pkcs15Aid;
    static const QByteArray idprimeAid;

    // Never fails: the fallback profile when nothing matches.
    static KartProfili kartBul(const QByteArray &atr);
    // Hexadecimal pattern, "X" or "." for any nibble, "*" at the end for a prefix.
    static bool atrUyar(const QByteArray &atr, QStringView desen);
    static bool atrMaskeli(const QByteArray &atr, QStringView deger, QStringView maske);

    static KartDuzeni idprimeSablon(const QString &model);
    // The model of an IDPrime template layout that still waits for its
    // discovery (its certificate file is not known yet); absent otherwise.
    static std::optional<QString> idprimeKesfiGerekir(const KartDuzeni &duzen);
    static QList<int> idprimeAnahtar(QStringView model, int kap);
};

} // namespace mirvane
