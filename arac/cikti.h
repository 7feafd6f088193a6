#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace mirvane::arac {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &metin);

// A text, or null when absent.
Json secimli(const std::optional<QString> &metin);
// A moment in UTC as ISO 8601 text, or null when absent.
Json zamanJson(const std::optional<QDateTime> &an, Qt::DateFormat bicim = Qt::ISODate);

// One JSON object on one line of standard output. A field whose value is
// `hamJson` is written as the text it holds.
void satirYaz(const Json &nesne);

// A value already written as compact JSON text, for a field too large to be
// built as a tree first (one entry per block of a long document). Only as a
// field of the line itself.
Json hamJson(const std::string &metin);
// Compact JSON text of a value, as `satirYaz` writes it.
std::string jsonMetni(const Json &deger);

// The file's bytes, or the finished message why it could not be read.
struct OkunanDosya {
    std::optional<QByteArray> bayt;
    QString hata;
};
OkunanDosya dosyaOku(const QString &yol);

// The work of a subcommand on one file that could be read: it adds its
// fields to the line and returns whether the file counts as good. A Hata it
// throws becomes the line's "hata".
using DosyaIsi = std::function<bool(const QString &yol, const QByteArray &bayt, Json &satir)>;

// One JSON line per file: "dosya", then what `isle` adds; a file that cannot
// be read or whose work fails gets `hataAlanlari` and "hata" with the finished
// message instead. Exit code 0 when every file is good, 1 otherwise, 2 with
// no file at all.
int herDosyaIcin(const QStringList &dosyalar, const Json &hataAlanlari, const DosyaIsi &isle);

// Writes the file whole (through a temporary beside it); false on failure.
bool dosyaYaz(const QString &yol, const QByteArray &bayt);

} // namespace mirvane::arac
