#pragma once

#include "cekirdek/sayfa_duzeni.h"
#include "cekirdek/udf_belge.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace mirvane {

// Font name ("LiberationSerif-Bold") → TrueType file bytes.
using YaziTipleri = QMap<QString, QByteArray>;

// The nine names the PDF output knows, from "LiberationSerif-Regular" to
// "LiberationMono-Regular".
const QStringList &pdfYaziTipiAdlari();

// The nine shipped fonts, read from the application's resources
// (":/fontlar/<name>.ttf"). Throws UdfHatasi when one is missing.
YaziTipleri yaziTipleriniYukle();

// The font of the map a run is written in: the mapped family in the run's
// style, else that family's regular face, else "LiberationSerif-Regular".
QString pdfYaziTipiSec(const YaziTipleri &yaziTipleri, const QString &aile, bool kalin,
                       bool italik);

// What the document puts on its pages in these fonts, which are registered
// with the font database on first use (the calling thread must be the UI
// thread). The screen, the printer and udfdenPdf lay out the same plan.
// Throws UdfHatasi.
DuzenPlani belgePlani(const UdfBelge &belge, const YaziTipleri &yaziTipleri);
// The same fonts for a plan read a part at a time (PlanOkuyucu).
YaziSecici belgeYaziSecici(const YaziTipleri &yaziTipleri);

struct PdfBelgesi {
    QByteArray bayt;
    int sayfaSayisi = 0;
};

// The document's pages as sayfa_duzeni lays them out: its paper, margins,
// header and footer, fonts, sizes, alignment, spacing, tab stops, tables and
// images. The document is read before the first suspension only; the layout
// and the encoding run on a worker thread. Throws UdfHatasi.
QCoro::Task<PdfBelgesi> udfdenPdf(const UdfBelge &belge, YaziTipleri yaziTipleri, QString baslik);

} // namespace mirvane
