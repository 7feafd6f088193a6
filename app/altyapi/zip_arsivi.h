#pragma once

#include "hata.h"
#include "sinirlar.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace mirvane {

// The reader's error, in Turkish (libzip's codes are mapped; its English
// texts never reach a user).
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

    // The bytes of the file entry of that name (the last one, when the name
    // repeats), absent when there is none. An entry that would expand beyond
    // `sinir` is refused before inflating (stated size) or while inflating.
    static std::optional<QByteArray> girdi(const QByteArray &arsiv, const QString &ad,
                                           qint64 sinir = sinir::zipGirdisi);

    // Every entry's name and stated size without decompressing anything.
    static QList<ZipListeOgesi> listele(const QByteArray &arsiv);

    // One entry per name, in the place of its first occurrence with the bytes
    // of its last, as a map of the archive would hold them.
    static QList<ZipGirdisi> tekAdli(QList<ZipGirdisi> girdiler);

    // A deflated archive of the entries in the given order, each 0644.
    // With `kaynak`, the archive the entries were read from, an entry whose
    // name occurs once there and whose bytes match that entry's stated size
    // and CRC-32 is copied in its compressed form (stored or deflated) as it
    // is; only the others are compressed again.
    static QByteArray yaz(const QList<ZipGirdisi> &girdiler, const QByteArray &kaynak = {});
};

} // namespace mirvane
