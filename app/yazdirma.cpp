#include "yazdirma.h"

#include "ekran/pin_formu.h"

#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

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
    // The pages the dialog asked for, else all.
    qsizetype bas = 0, son = duzen.sayfalar.size() - 1;
    if (yazici.printRange() == QPrinter::PageRange && yazici.fromPage() > 0) {
        bas = std::min<qsizetype>(yazici.fromPage() - 1, son);
        son = std::clamp<qsizetype>(yazici.toPage() - 1, bas, son);
    }
    for (qsizetype i = bas; i <= son; ++i) {
        if (i > bas && !yazici.newPage())
            throw UdfHatasi(u"Yazıcıya yazılamadı."_s);
        sayfaCiz(boyaci, duzen.sayfalar[i], olcek);
    }
    if (!boyaci.end())
        throw UdfHatasi(u"Yazıcıya yazılamadı."_s);
}

QCoro::Task<bool> yazdirmaPenceresi(QPrinter &yazici, QWidget *ust, int sayfaSayisi)
{
    QPointer<QPrintDialog> pencere = new QPrintDialog(&yazici, ust);
    pencere->setAttribute(Qt::WA_DeleteOnClose);
    pencere->setWindowTitle(u"Yazdır"_s);
    pencere->setMinMax(1, sayfaSayisi);
    // The answer is taken as the dialog finishes: it is gone by the time
    // the wait resumes.
    const auto cevap = std::make_shared<int>(QDialog::Rejected);
    QObject::connect(pencere, &QDialog::finished, pencere, [cevap](int r) { *cevap = r; });
    pencere->open();
    co_await kapanmasiniBekle(pencere.data());
    co_return *cevap == QDialog::Accepted;
}

namespace {

YaziciSorusu &yaziciSorusu()
{
    static YaziciSorusu soru;
    return soru;
}

} // namespace

void yaziciSorusunuKoy(YaziciSorusu soru)
{
    yaziciSorusu() = std::move(soru);
}

QCoro::Task<bool> yazdir(QWidget *ust, SayfaDuzeni duzen, QString baslik)
{
    // The printer lives in this frame until the pages are drawn.
    QPrinter yazici(QPrinter::HighResolution);
    yaziciyiHazirla(yazici, duzen, baslik);
    const YaziciSorusu soru = yaziciSorusu() ? yaziciSorusu() : YaziciSorusu(yazdirmaPenceresi);
    const int sayfa = int(duzen.sayfalar.size());
    const bool tamam = co_await soru(yazici, ust, sayfa);
    if (!tamam)
        co_return false;
    sayfalariYazdir(yazici, duzen);
    co_return true;
}

} // namespace mirvane
