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

// A strict DER reader (X.690 DER: single-byte tags, definite lengths in their
// shortest form, OCTET STRINGs in one piece, every child inside its parent)
// and a writer for the few types the system writes. Reading throws ImzaHatasi with the rule broken.
namespace Der {

extern const QByteArray bos; // NULL

// The element at `konum`, whose content must end by `sinir` (the end of the
// buffer when negative).
DerOge oku(const QByteArray &tampon, qsizetype konum, qsizetype sinir = -1);
// The one element that fills the whole buffer: nothing may follow it.
DerOge tek(const QByteArray &tampon);
// The children of a constructed element, each inside it, filling it exactly.
QList<DerOge> cocuklar(const QByteArray &tampon, const DerOge &ust);
QByteArray ic(const QByteArray &tampon, const DerOge &oge);
QByteArray ham(const QByteArray &tampon, const DerOge &oge);
// The content of an INTEGER in its shortest two's-complement form.
QByteArray tamsayiOku(const QByteArray &tampon, const DerOge &oge);
// An INTEGER that may not be negative, as a number.
mpz_class dogalSayi(const QByteArray &tampon, const DerOge &oge);
// The content of an OBJECT IDENTIFIER as `hex`, how OIDs are compared.
QString oidHex(const QByteArray &tampon, const DerOge &oge);

QByteArray tlv(int etiket, const QByteArray &icerik);
QByteArray seq(const QList<QByteArray> &ogeler);
QByteArray set(const QList<QByteArray> &ogeler); // in the given order
QByteArray oid(QStringView noktali);
QByteArray oktet(const QByteArray &baytlar);
QByteArray tamsayi(); // INTEGER 1, the version of every CMS structure written
QByteArray utc(const QDateTime &zaman);

} // namespace Der

// Upper-case hexadecimal, no separators: how keys, OIDs and elements are
// shown, logged and compared.
QString hex(const QByteArray &baytlar);
// White space and ':' are ignored; a last unpaired digit is dropped.
QByteArray hexCoz(QStringView metin);

// Unsigned big-endian bytes as a number, and back to exactly `genislik` bytes
// (higher bytes dropped).
mpz_class bigint(const QByteArray &baytlar);
QByteArray baytlar(const mpz_class &sayi, qsizetype genislik);

// A directory string as text by its type: UTF8String, PrintableString,
// IA5String, VisibleString and T61String (read as Latin-1), BMPString
// (UTF-16BE) and UniversalString (UTF-32BE). Other types as UTF-8.
QString derMetni(const QByteArray &tampon, const DerOge &oge);

// BER (indefinite lengths, long lengths, constructed OCTET STRINGs) brought
// to DER, for containers written by other programs. DER input comes back
// unchanged. Throws ImzaHatasi for what is not BER either.
QByteArray berdenDer(const QByteArray &ber);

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
