#pragma once

#include "hata.h"
#include "sinirlar.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace mirvane {

// The reader's own error text (from libzip, or the expansion limit below).
class ZipHatasi : public Hata {
public:
    using Hata::Hata;
};

struct ZipGirdisi {
    QString ad;
    QByteArray veri;
};

struct ZipListeOgesi {
    QString ad;
    qint64 boyut = 0; // uncompressed size as the archive states it
    bool klasor = false;
};

// The one place that knows libzip. Entries come in archive order; names are
// UTF-8 (legacy CP437 names are converted).
class ZipArsivi {
public:
    // Together the entries of one archive may expand to at most this much;
    // a small ZIP can otherwise unpack to gigabytes.
    static constexpr qint64 acilmaSiniri = sinir::zipAcilma;

    // File entries with their uncompressed bytes; folder entries are skipped.
    // Throws ZipHatasi. An empty buffer is not an archive.
    static QList<ZipGirdisi> oku(const QByteArray &arsiv, qint64 sinir = acilmaSiniri);

    // Every entry's name and stated size without decompressing anything.
    static QList<ZipListeOgesi> listele(const QByteArray &arsiv);

    // A deflated archive of the entries in the given order, each 0644.
    static QByteArray yaz(const QList<ZipGirdisi> &girdiler);
};

} // namespace mirvane
