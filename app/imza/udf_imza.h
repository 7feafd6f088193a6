#pragma once

#include "altyapi/zip_arsivi.h"
#include "imza/sertifika.h"

#include <QDateTime>

#include <optional>

namespace mirvane {

// What a check found for one signer, as users are told it.
enum class ImzaDurumu {
    gecerli,       // the signature verifies and the text is the signed text
    metinDegismis, // the signature verifies, but the text changed after signing
    gecersiz,      // the signature does not verify (or its structure is broken)
    denetlenemedi, // unsupported digest or key, no certificate, no content
};

// The outcome for one SignerInfo of a signature file.
struct ImzaciSonucu {
    std::optional<Sertifika> sertifika; // named by the SignerInfo's sid
    bool ozetUyumlu = false;            // messageDigest equals the content's digest
    bool imzaGecerli = false;           // the signature verifies over what was signed
    std::optional<QDateTime> zaman;     // signingTime, UTC
    QString denetlenemedi;              // why it could not be checked; empty when checked
    QString kusur;                      // what is broken in a signer that is not valid

    ImzaDurumu durum() const;
    bool gecerli() const { return durum() == ImzaDurumu::gecerli; }
};

// A whole file checked. Never valid when the container is ambiguous or the
// content is missing, whatever its signers say.
struct DosyaDogrulamasi {
    QList<ImzaciSonucu> imzacilar;
    QString kapUyarisi;    // a UDF that holds more than one candidate text or signature
    QString denetlenemedi; // e.g. a detached signature without its content

    bool imzali() const { return !imzacilar.isEmpty() || !denetlenemedi.isEmpty(); }
    bool gecerli() const;
};

struct BirlesimSonucu {
    QByteArray imza; // the resulting sign.sgn
    bool eklendi = false;
};

// The signers of a signature file: checking them, and adding one more.
namespace UdfImza {

// More than any real document carries; a file beyond these is refused
// before any signer is checked.
constexpr qsizetype enFazlaImzaci = 64;
constexpr qsizetype enFazlaOznitelik = 32;

// One result per SignerInfo in file order. Each signer is checked with the
// digest algorithm it names (SHA-256, SHA-384 or SHA-512); a SignerInfo
// without signed attributes is checked over the content itself. Throws
// ImzaHatasi when the signature file itself cannot be read.
QList<ImzaciSonucu> dogrula(const QByteArray &imza, const QByteArray &icerik);

// The new file's one signer added to the existing file, unless someone
// with the same identity number has already signed (then `eski`
// unchanged and false).
BirlesimSonucu birlestir(const QByteArray &eski, const QByteArray &yeni);

// A whole file checked: a UDF (its sign.sgn against its content.xml; no
// sign.sgn gives no signers) or a CMS container (BER too) against the content
// it carries. ImzaHatasi with the reason when neither applies.
DosyaDogrulamasi dosyaDogrula(const QByteArray &dosya);
// The same for the entries of a UDF already opened.
DosyaDogrulamasi girdileriDogrula(const QList<ZipGirdisi> &girdiler);

} // namespace UdfImza

} // namespace mirvane
