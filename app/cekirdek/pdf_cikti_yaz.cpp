// The laid-out pages drawn with QPdfWriter. Runs on a worker thread: nothing
// here touches the document or the font database's registration.
#include "pdf_cikti_ic.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace mirvane::pdf_ic {

PdfBelgesi planiYaz(const Plan &plan)
{
    const SayfaDuzeni duzen = sayfalariDiz(plan.duzen);

    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter yazici(&tampon);
    yazici.setTitle(plan.baslik);
    yazici.setCreator(u"Mirvane"_s);
    // The paper as it lies, landscape already turned; the page's own corner
    // is the origin.
    QPageLayout sayfaDuzeni(
        QPageSize(duzen.kagit, QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
    sayfaDuzeni.setMode(QPageLayout::FullPageMode);
    yazici.setPageLayout(sayfaDuzeni);

    QPainter boyaci(&yazici);
    boyaci.setRenderHint(QPainter::LosslessImageRendering);
    const double aygit = yazici.resolution() / 72.0; // device pixels per point
    for (qsizetype i = 0; i < duzen.sayfalar.size(); ++i) {
        if (i > 0)
            yazici.newPage();
        sayfaCiz(boyaci, duzen.sayfalar[i], aygit);
    }
    if (!boyaci.end() || duzen.sayfalar.isEmpty())
        throw UdfHatasi(u"PDF yazılamadı."_s);
    tampon.close();
    return {tampon.data(), int(duzen.sayfalar.size())};
}

} // namespace mirvane::pdf_ic
