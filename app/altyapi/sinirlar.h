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

} // namespace mirvane::sinir
