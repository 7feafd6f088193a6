#pragma once

#include "altyapi/zip_arsivi.h"

#include <QStringList>

#include <optional>

namespace mirvane {

// What a UDF container holds about its signature, by the one rule that the
// document reader and the signature check share: the text is the entry named
// exactly "content.xml" at the top level, the signature the one named exactly
// "sign.sgn". A second candidate anywhere (another folder, another letter
// case, the same name twice) makes the container ambiguous: what is shown
// might not be what was signed, so its signature is never valid.
struct UdfKabi {
    std::optional<QByteArray> icerik; // the top-level "content.xml"
    std::optional<QByteArray> imza;   // the top-level "sign.sgn"
    QStringList belirsizAdlar;        // the entries that make it ambiguous, in ZIP order

    bool belirsiz() const { return !belirsizAdlar.isEmpty(); }
    // One Turkish sentence naming the extra entries; empty when unambiguous.
    QString uyari() const;
};

UdfKabi udfKabi(const QList<ZipGirdisi> &girdiler);

// The entry name's last path part (after the last '/' or '\'), lower-cased.
QString sonBilesen(const QString &ad);

} // namespace mirvane
