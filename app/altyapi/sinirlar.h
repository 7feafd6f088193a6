#pragma once
// What one file may ask of the program. Every file within these opens,
// converts or verifies in seconds and well under a gigabyte; past them it is
// refused at once with a sentence that names the limit.

#include <QtGlobal>

namespace mirvane::sinir {

// UDF reading.
// All entries of a UDF container together, once inflated.
inline constexpr qint64 udfAcilmis = 64LL * 1024 * 1024;
// Tags of the elements section (with the text between them, twice as many
// tokens).
inline constexpr qsizetype udfEtiket = 500'000;
// Elements nested in one another.
inline constexpr qsizetype udfDerinlik = 256;

// PDF output.
inline constexpr int pdfSayfa = 2000;

} // namespace mirvane::sinir
