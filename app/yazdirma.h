#pragma once
// Printing: the laid-out pages on the system's printer, on the document's paper.

#include "cekirdek/sayfa_duzeni.h"

#include <QString>

class QPrinter;
class QWidget;

namespace mirvane {

// The document's paper and orientation on the printer, no margins: the pages
// carry the file's own.
void yaziciyiHazirla(QPrinter &yazici, const SayfaDuzeni &duzen, const QString &baslik);

// Draws every page as laid out. Throws UdfHatasi when the printer cannot be
// written to.
void sayfalariYazdir(QPrinter &yazici, const SayfaDuzeni &duzen);

// The system's print dialog "Yazdır" for the pages; false when cancelled.
bool yazdirmaPenceresi(QWidget *ust, const SayfaDuzeni &duzen, const QString &baslik);

} // namespace mirvane
