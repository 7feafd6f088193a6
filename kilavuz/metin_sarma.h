#pragma once
// The terminal form of the usage texts: columns and line wrapping.
#include "arac_komutlari.h"

#include <QString>

#include <string>

namespace mirvane::kilavuz {

inline QString utf8(std::string_view metin)
{
    return QString::fromUtf8(metin.data(), qsizetype(metin.size()));
}

// `metin` broken at spaces into lines of at most 78 characters, each
// after `girinti` spaces, every line ending with a line feed.
std::string sar(const QString &metin, int girinti);

// A subcommand's lines in the command list: its syntax, then its
// description in the second column (below the syntax when that is long).
std::string komutSatirlari(const AltKomutMetni &komut);

} // namespace mirvane::kilavuz
