#pragma once

#include <QByteArray>

namespace mirvane::bench {

struct OrnekUdfAyari {
    int paragraf = 18000;
    int obekSayisi = 4;   // runs per paragraph
    int tabloSayisi = 5;  // spread evenly through the paragraphs
    int gorselSayisi = 0; // paragraphs holding a 240×120 PNG, spread evenly
};

// A content.xml as the editor writes it: consistent offsets, Turkish text,
// runs in three font families, a few 3×4 tables, optionally images.
QByteArray ornekContentXml(const OrnekUdfAyari &ayar);

// The same wrapped in a UDF container.
QByteArray ornekUdf(const OrnekUdfAyari &ayar);

} // namespace mirvane::bench
