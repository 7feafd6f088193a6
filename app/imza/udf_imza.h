#pragma once

#include "imza/sertifika.h"

#include <QDateTime>

#include <optional>

namespace mirvane {

// The outcome for one SignerInfo of a signature file.
struct ImzaciSonucu {
    std::optional<Sertifika> sertifika; // matched from the file's certificates
    bool ozetUyumlu = false;            // messageDigest equals the content's digest
    bool imzaGecerli = false;           // the signature verifies over the signed attributes
    std::optional<QDateTime> zaman;     // signingTime, UTC

    bool gecerli() const { return sertifika && ozetUyumlu && imzaGecerli; }
};

struct BirlesimSonucu {
    QByteArray imza; // the resulting sign.sgn
    bool eklendi = false;
};

// The signers of a UDF's sign.sgn: checking them, and adding one more.
class Mirvane {
public:
    // One result per SignerInfo in file order. Each signer is checked with
    // the digest algorithm it names (SHA-256, SHA-384 or SHA-512). Throws
    // ImzaHatasi when the signature file itself cannot be read.
    static QList<ImzaciSonucu> dogrula(const QByteArray &imza, const QByteArray &icerik);

    // The new file's one signer added to the existing file, unless someone
    // with the same identity number has already signed (then `eski`
    // unchanged and false).
    static BirlesimSonucu birlestir(const QByteArray &eski, const QByteArray &yeni);

    // A whole file checked: a UDF (its sign.sgn against its content.xml; no
    // sign.sgn gives an empty list) or an attached CMS container against the
    // content it carries. ImzaHatasi with the reason when neither applies.
    static QList<ImzaciSonucu> dosyaDogrula(const QByteArray &dosya);
};

} // namespace mirvane
