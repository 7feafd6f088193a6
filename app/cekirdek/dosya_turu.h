#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirvane {

// The kinds of document the program tells apart, in their fixed order.
enum class DosyaTuru {
    udf,
    pdf,
    docx,
    doc,
    xlsx,
    xls,
    pptx,
    ppt,
    odt,
    rtf,
    txt,
    csv,
    xml,
    html,
    jpg,
    png,
    gif,
    bmp,
    webp,
    tif,
    heic,
    zip,
    eyp,
    json,
    eml,
    imz,
    bilinmeyen,
};

// The Turkish name shown next to the file size ("Word (DOCX)").
QString turAdi(DosyaTuru tur);
// The value's own name ("docx"), for scripts and JSON.
QString turKodu(DosyaTuru tur);

// Classifies a file by its whole content and its base name. Never throws.
DosyaTuru turBul(const QByteArray &veri, const QString &ad);
// Text after the last "." of the name, lower-cased; empty without a ".".
QString uzanti(const QString &ad);
// "metin", "zip", "ole" or "ikili:" + the first four bytes in hex.
QString kabaSinif(const QByteArray &veri);

// A text file's content: byte-order marks, else UTF-8, else Windows-1254.
QString metinCoz(const QByteArray &veri);

// What the file view shows for one file.
struct Onizleme {
    DosyaTuru tur = DosyaTuru::bilinmeyen;
    std::optional<QString> metin; // absent for kinds without a text preview
    QList<QByteArray> gorseller;  // encoded pictures (TIFF pages as PNG)
    QStringList liste;            // one line per archive entry
    std::optional<QString> notu;  // the one notice under the file's header
};

// Builds the preview; every failure becomes the notice, nothing is thrown.
Onizleme onizle(const QByteArray &veri, const QString &ad);

} // namespace mirvane
