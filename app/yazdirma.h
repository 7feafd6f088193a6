#pragma once
// Printing: the laid-out pages on the system's printer, on the document's paper.

#include "cekirdek/sayfa_duzeni.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class QPrinter;
class QWidget;

namespace mirvane {

// The document's paper and orientation on the printer, no margins: the pages
// carry the file's own.
void yaziciyiHazirla(QPrinter &yazici, const SayfaDuzeni &duzen, const QString &baslik);

// Draws every page as laid out. Throws UdfHatasi when the printer cannot be
// written to.
void sayfalariYazdir(QPrinter &yazici, const SayfaDuzeni &duzen);

// Asks where and how to print on the prepared printer; false when cancelled.
using YaziciSorusu =
    std::function<QCoro::Task<bool>(QPrinter &yazici, QWidget *ust, int sayfaSayisi)>;

// The system's print dialog "Yazdır", opened without a nested event loop.
QCoro::Task<bool> yazdirmaPenceresi(QPrinter &yazici, QWidget *ust, int sayfaSayisi);

// The question printing asks; an empty one puts back the system's dialog
// (tests answer it with a printer that writes a PDF file).
void yaziciSorusunuKoy(YaziciSorusu soru);

// Prints the pages: the printer on the document's paper, the question, then
// every page. False when cancelled; throws UdfHatasi when printing fails.
QCoro::Task<bool> yazdir(QWidget *ust, SayfaDuzeni duzen, QString baslik);

} // namespace mirvane
