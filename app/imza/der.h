#pragma once

#include "imza/imza_hatasi.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <gmpxx.h>
#include <optional>

namespace mirvane {

// One element found in a buffer: offsets into that buffer, no copy of it.
struct DerOge {
    int etiket = 0;
    qsizetype bas = 0;   // the tag byte
    qsizetype icBas = 0; // first content byte
    qsizetype son = 0;   // just past the content

    bool operator==(const DerOge &) const = default;
};

// A structural DER reader (tag, length, offsets) and a writer for the few
// types the system writes. Reading throws ImzaHatasi("DER uzunluğu taşıyor").
class Der {
public:
    static const QByteArray bos; // NULL

    static DerOge oku(const QByteArray &tampon, qsizetype konum);
    static QList<DerOge> cocuklar(const QByteArray &tampon, const DerOge &ust);
    static QByteArray ic(const QByteArray &tampon, const DerOge &oge);
    static QByteArray ham(const QByteArray &tampon, const DerOge &oge);

    static QByteArray tlv(int etiket, const QByteArray &icerik);
    static QByteArray seq(const QList<QByteArray> &ogeler);
    static QByteArray set(const QList<QByteArray> &ogeler); // in the given order
    static QByteArray oid(QStringView noktali);
    static QByteArray oktet(const QByteArray &baytlar);
    static QByteArray tamsayi(); // INTEGER 1, the version of every CMS structure written
    static QByteArray utc(const QDateTime &zaman);
};

// Upper-case hexadecimal, no separators: how keys, OIDs and elements are
// shown, logged and compared.
QString hex(const QByteArray &baytlar);
// White space and ':' are ignored; a last unpaired digit is dropped.
QByteArray hexCoz(QStringView metin);

// Unsigned big-endian bytes as a number, and back to exactly `genislik` bytes
// (higher bytes dropped).
mpz_class bigint(const QByteArray &baytlar);
QByteArray baytlar(const mpz_class &sayi, qsizetype genislik);

QByteArray birlestir(const QList<QByteArray> &parcalar);
QByteArray sha256(const QByteArray &veri);

// The digests a signer may name. What the system signs is always SHA-256;
// signatures read from files may use the longer ones.
enum class OzetTuru { sha256, sha384, sha512 };
QByteArray ozet(OzetTuru tur, const QByteArray &veri);
// By the `hex` of an AlgorithmIdentifier's OID content; absent for any other.
std::optional<OzetTuru> ozetTuruBul(const QString &oidHex);

// The i-th element of a list of children, or ImzaHatasi when the structure
// has fewer elements than the reader expects.
const DerOge &sirada(const QList<DerOge> &ogeler, qsizetype i);

} // namespace mirvane
