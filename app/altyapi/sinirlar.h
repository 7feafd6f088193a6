#pragma once

#include <QtGlobal>

// The limits users can count on, in one place: any input within them opens,
// previews, converts or verifies in seconds and bounded memory; anything past
// them is refused at once with a sentence that says which limit it crossed.
namespace mirvane::sinir {

constexpr qint64 MiB = 1024 * 1024;

// A UDF file as read from disk.
constexpr qint64 udfDosyasi = 25 * MiB;

// All entries of one ZIP together, once inflated (stated sizes and the
// running total are both checked: stated sizes can lie).
constexpr qint64 zipAcilma = 512 * MiB;

// All entries of a UDF container together, once inflated: a UDF is text and
// Base64 pictures, and its content.xml is held several times over while read.
constexpr qint64 udfAcilmis = 64 * MiB;
// Tags of a UDF's elements section (the text between them makes at most as
// many tokens again).
constexpr qsizetype udfEtiket = 500'000;
// Elements of a UDF nested in one another.
constexpr qsizetype udfDerinlik = 256;

// PDF output of a UDF: pages, and characters of text (laying out and
// writing takes about a microsecond a character).
constexpr int pdfSayfa = 2000;
constexpr qsizetype pdfKarakter = 3'000'000;
// Columns of one table, and cells of all tables together (short rows are
// filled up to the longest).
constexpr qsizetype pdfSutun = 64;
constexpr qsizetype pdfHucre = 20'000;
// Pixels of all pictures together, as stored; each is drawn at most at this
// resolution.
constexpr qint64 pdfGorselPiksel = 150'000'000;
constexpr double pdfGorselDpi = 300;

// Reading any file from disk: a larger one is refused before a byte is read.
constexpr qint64 dosyaOkuma = 256 * MiB;

// One ZIP member that a preview extractor inflates (a 25 MB document's XML
// stays far below it).
constexpr qint64 zipGirdisi = 64 * MiB;

// Preview text: the first characters shown (UTF-16 units); the notice says
// that the rest is left out.
constexpr qsizetype onizlemeMetni = 2000000;
// Archive rows the file view lays out; the rest are counted in one line.
constexpr qsizetype listeSatiri = 1000;
// Input an extractor works on whole (RTF, HTML, mail; the binary scan of old
// Office files reads no further).
constexpr qint64 cikarilanMetin = 32 * MiB;
// JSON is recognised, parsed and re-indented up to this size; a larger file
// is shown as raw text. Deeper nesting is no JSON a person wrote.
constexpr qint64 json = 16 * MiB;
constexpr int jsonDerinligi = 512;

// TIFF pages: at most this many, and at most this many decoded pixels in all
// (an A4 page scanned at 300 dpi is 8.7 million, at 600 dpi 35 million).
constexpr int tiffSayfasi = 50;
constexpr qint64 tiffPikselleri = 120LL * 1000 * 1000;

} // namespace mirvane::sinir
