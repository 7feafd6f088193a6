#pragma once
// Shared by the pdf_cikti source files only: what is put on the pages, as
// plain values that may cross to the worker thread.

#include "cekirdek/pdf_cikti.h"
#include "cekirdek/sayfa_duzeni.h"

#include <QString>

namespace mirvane::pdf_ic {

struct Plan {
    DuzenPlani duzen;
    QString baslik;
};

// Lays the plan out on pages and encodes them; runs on any thread once the
// fonts are registered. Throws UdfHatasi.
PdfBelgesi planiYaz(const Plan &plan);

} // namespace mirvane::pdf_ic
