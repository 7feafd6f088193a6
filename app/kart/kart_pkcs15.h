#pragma once

#include "uyum.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace mirvane {

// One BER-TLV element; multi-byte tags folded big-endian (0x5F20).
struct Tlv {
    quint32 etiket = 0;
    QByteArray deger;
    bool yapili = false;
};

struct SertifikaGirdisi {
    std::optional<QByteArray> kimlik;
    std::optional<QByteArray> yol;
};

struct PinGirdisi {
    int ref = 0;
    int tur = 1;              // pinType; 0 bcd, 1 ascii-numeric, 2 utf8
    int saklananUzunluk = 8;  // storedLength
    quint32 bayraklar = 0;    // 0x20 needs-padding, 0x40 unblockingPin, 0x80 soPin
    std::optional<int> dolgu; // padChar

    PinBicimi bicim() const;
};

struct AnahtarGirdisi {
    std::optional<QByteArray> kimlik;
    std::optional<QByteArray> yol;
    std::optional<int> ref;
    quint32 kullanim = 0; // 0x04 sign, 0x200 nonRepudiation
};

// What a PKCS#15 application's directory files list.
struct Pkcs15Dizini {
    QList<SertifikaGirdisi> sertifikalar;
    QList<PinGirdisi> pinler;
    QList<AnahtarGirdisi> ozelAnahtarlar;
    QList<AnahtarGirdisi> acikAnahtarlar;
};

// One entry of an IDPrime card's directory file.
struct IdPrimeGirdi {
    quint16 fid = 0;
    QString dosyaAdi;
    QString dizin;

    // The container number in the name (kxc01 → 1); 0 when there is none.
    int no() const;
};

// Tolerant readers for the directory files: only the fields a layout needs,
// everything else skipped. Parsing never fails; a malformed tail ends a list.
class Pkcs15 {
public:
    static QList<Tlv> tlvler(const QByteArray &tampon);
    // ODF: low four bits of the entry tag (0 private keys, 1 public keys,
    // 4 certificates, 8 authentication objects) → paths in order.
    static QMap<int, QList<QByteArray>> odf(const QByteArray &tampon);
    static QList<SertifikaGirdisi> cdf(const QByteArray &tampon);
    static QList<PinGirdisi> aodf(const QByteArray &tampon);
    static QList<AnahtarGirdisi> anahtarDf(const QByteArray &tampon);
    static std::optional<int> yoldanRef(const std::optional<QByteArray> &yol);
    // Throws KartHatasi when the stream is broken.
    static QByteArray zlibAc(const QByteArray &sikistirilmis);
    static QList<IdPrimeGirdi> idprimeDizin(const QByteArray &tampon);
};

} // namespace mirvane
