#include "yazdirma.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace mirvane {

void yaziciyiHazirla(QPrinter &yazici, const SayfaDuzeni &duzen, const QString &baslik)
{
    yazici.setDocName(baslik);
    yazici.setFullPage(true);
    // The paper by its upright size, so the printer knows it by name (A4,
    // A5, Letter); the orientation turns it.
    const QSizeF kagit = duzen.kagit;
    const bool yatay = kagit.width() > kagit.height();
    const QSizeF dik = yatay ? kagit.transposed() : kagit;
    QPageLayout duzeni(QPageSize(dik, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       yatay ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    duzeni.setMode(QPageLayout::FullPageMode);
    yazici.setPageLayout(duzeni);
}

void sayfalariYazdir(QPrinter &yazici, const SayfaDuzeni &duzen)
{
    QPainter boyaci;
    if (!boyaci.begin(&yazici))
        throw UdfHatasi(u"Yazıcıya yazılamadı."_s);
    boyaci.setRenderHint(QPainter::Antialiasing);
    const double olcek = yazici.resolution() / 72.0;
    for (qsizetype i = 0; i < duzen.sayfalar.size(); ++i) {
        if (i > 0 && !yazici.newPage())
            throw UdfHatasi(u"Yazıcıya yazılamadı."_s);
        sayfaCiz(boyaci, duzen.sayfalar[i], olcek);
    }
    if (!boyaci.end())
        throw UdfHatasi(u"Yazıcıya yazılamadı."_s);
}

bool yazdirmaPenceresi(QWidget *ust, const SayfaDuzeni &duzen, const QString &baslik)
{
    QPrinter yazici(QPrinter::HighResolution);
    yaziciyiHazirla(yazici, duzen, baslik);
    QPrintDialog pencere(&yazici, ust);
    pencere.setWindowTitle(u"Yazdır"_s);
    pencere.setMinMax(1, int(duzen.sayfalar.size()));
    if (pencere.exec() != QDialog::Accepted)
        return false;
    sayfalariYazdir(yazici, duzen);
    return true;
}

} // namespace mirvane
