/*
 * Converts each UDF file to a PDF, beside its input or in the folder given with --klasor, and
 * prints one JSON line per file with the PDF path and page count, or an error. Fonts are loaded
 * once, on the first document that parses, and reused for the rest. Targets written in this run
 * are remembered by a path key, so a later document with the same base name gets a numbered name
 * instead of overwriting. Files that were already on disk before the run are not in that set.
 */
#include "cekirdek/pdf_cikti.h"
#include "cekirdek/udf_belge.h"
#include "cikti.h"
#include "komutlar.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace mirvane::arac {
namespace {

// Either a PDF or the message of the UdfHatasi that stopped it; hata is empty when pdf is set.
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

// A target path as one file system names it: two spellings of one file
// compare equal.
QString yolAnahtari(const QString &yol)
{
    const QString temiz = QDir::cleanPath(QFileInfo(yol).absoluteFilePath());
#ifdef Q_OS_WIN
    // Windows file names ignore case, so the key is lower-cased there and "A.pdf" and "a.pdf"
    // become one key.
    return temiz.toLower();
#else
    return temiz;
#endif
}

// Where one document's PDF goes: its base name in the folder, or, when an
// earlier document of this run already took that name, "name (2).pdf" and on.
QString hedefBul(const QDir &klasor, const QString &taban, QSet<QString> &alinan)
{
    QString hedef = klasor.absoluteFilePath(taban + u".pdf"_s);
    // Example: with "a.pdf" already taken, n=2 gives "a (2).pdf"; if that is taken too, n=3 gives
    // "a (3).pdf".
    for (int n = 2; alinan.contains(yolAnahtari(hedef)); ++n)
        hedef = klasor.absoluteFilePath(u"%1 (%2).pdf"_s.arg(taban).arg(n));
    return hedef;
}

} // namespace

int pdfKomutu(const QStringList &argumanlar)
{
    QStringList dosyalar;
    std::optional<QString> klasor;
    // --klasor takes the next argument as the folder, and a later --klasor replaces an earlier
    // one; a trailing --klasor with nothing after it is a usage error.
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
    QSet<QString> yazilanlar; // PDFs written by this run: never overwritten by a later one
    int sonuc = 0;
    for (const QString &yol : dosyalar) {
        Json satir;
        satir["dosya"] = utf8(yol);
        QString hata;
        std::optional<QString> not_;
        const QFileInfo bilgi(yol);
        // Without --klasor each PDF goes into its own input's folder.
        const QDir hedefKlasoru(klasor.value_or(bilgi.absolutePath()));
        const QString hedef = hedefBul(hedefKlasoru, bilgi.completeBaseName(), yazilanlar);
        // A target other than the plain base-name path means hedefBul had to number it; the note
        // is attached only if the PDF is then written.
        if (hedef != hedefKlasoru.absoluteFilePath(bilgi.completeBaseName() + u".pdf"_s))
            not_ = u"Bu komutta aynı adlı bir PDF zaten yazıldı; bu belgeninki "_s +
                   QFileInfo(hedef).fileName() + u" adıyla yazıldı."_s;
        const OkunanDosya okunan = dosyaOku(yol);
        if (!okunan.bayt) {
            hata = okunan.hata;
        } else if (QFileInfo(hedef) == bilgi) {
            hata = u"PDF girdinin üzerine yazılamaz: "_s + hedef;
        } else {
            try {
                const UdfBelge belge = UdfBelge::ac(*okunan.bayt);
                // Fonts load lazily, so a run whose files all fail to read or parse never loads
                // them.
                if (!yaziTipleri)
                    yaziTipleri = yaziTipleriniYukle();
                const Sonuc s =
                    QCoro::waitFor(pdfYap(belge, *yaziTipleri, bilgi.completeBaseName()));
                if (!s.pdf) {
                    hata = s.hata;
                } else if (!dosyaYaz(hedef, s.pdf->bayt)) {
                    hata = u"Dosya yazılamadı: "_s + hedef;
                } else {
                    // Only a written PDF reserves its name; a failed one leaves the name free for
                    // the next document.
                    yazilanlar.insert(yolAnahtari(hedef));
                    satir["pdf"] = utf8(hedef);
                    satir["sayfa"] = s.pdf->sayfaSayisi;
                    if (not_)
                        satir["not"] = utf8(*not_);
                }
            } catch (const UdfHatasi &h) {
                hata = h.mesaj();
            }
        }
        if (!hata.isEmpty()) {
            satir["hata"] = utf8(hata);
            // A failing file makes the exit code 1, but the files after it are still processed.
            sonuc = 1;
        }
        satirYaz(satir);
    }
    return sonuc;
}

} // namespace mirvane::arac
