#include "cekirdek/pdf_cikti.h"
#include "cekirdek/udf_belge.h"
#include "cikti.h"
#include "komutlar.h"

#include <QDir>
#include <QFileInfo>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace mirvane::arac {
namespace {

struct Sonuc {
    std::optional<PdfBelgesi> pdf;
    QString hata;
};

// waitFor must not see an exception, so the coroutine catches it.
QCoro::Task<Sonuc> pdfYap(const UdfBelge &belge, const YaziTipleri &yaziTipleri,
                          const QString &baslik)
{
    try {
        PdfBelgesi pdf = co_await udfdenPdf(belge, yaziTipleri, baslik);
        co_return Sonuc{std::move(pdf), {}};
    } catch (const UdfHatasi &h) {
        co_return Sonuc{std::nullopt, h.mesaj()};
    }
}

} // namespace

int pdfKomutu(const QStringList &argumanlar)
{
    QStringList dosyalar;
    std::optional<QString> klasor;
    for (qsizetype i = 0; i < argumanlar.size(); ++i) {
        if (argumanlar[i] == u"--klasor") {
            if (i + 1 >= argumanlar.size())
                return 2;
            klasor = argumanlar[++i];
        } else {
            dosyalar.append(argumanlar[i]);
        }
    }
    if (dosyalar.isEmpty())
        return 2;
    if (klasor)
        QDir().mkpath(*klasor);

    std::optional<YaziTipleri> yaziTipleri;
    int sonuc = 0;
    for (const QString &yol : dosyalar) {
        Json satir;
        satir["dosya"] = utf8(yol);
        QString hata;
        const QFileInfo bilgi(yol);
        const QString hedef = QDir(klasor.value_or(bilgi.absolutePath()))
                                  .absoluteFilePath(bilgi.completeBaseName() + u".pdf"_s);
        const OkunanDosya okunan = dosyaOku(yol);
        if (!okunan.bayt) {
            hata = okunan.hata;
        } else if (QFileInfo(hedef) == bilgi) {
            hata = u"PDF girdinin üzerine yazılamaz: "_s + hedef;
        } else {
            try {
                const UdfBelge belge = UdfBelge::ac(*okunan.bayt);
                if (!yaziTipleri)
                    yaziTipleri = yaziTipleriniYukle();
                const Sonuc s =
                    QCoro::waitFor(pdfYap(belge, *yaziTipleri, bilgi.completeBaseName()));
                if (!s.pdf)
                    hata = s.hata;
                else if (!dosyaYaz(hedef, s.pdf->bayt))
                    hata = u"Dosya yazılamadı: "_s + hedef;
                else {
                    satir["pdf"] = utf8(hedef);
                    satir["sayfa"] = s.pdf->sayfaSayisi;
                }
            } catch (const UdfHatasi &h) {
                hata = h.mesaj();
            }
        }
        if (!hata.isEmpty()) {
            satir["hata"] = utf8(hata);
            sonuc = 1;
        }
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
