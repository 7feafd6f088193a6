/*
 * Opens one UDF file, writes it back out through UdfBelge::yaz to a second path, and prints one
 * JSON line with the number of bytes written and whether they differ from the input. The exit code
 * is 1 on any read, parse or write failure.
 */
#include "cekirdek/udf_belge.h"
#include "cikti.h"
#include "komutlar.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace mirvane::arac {

int yazKomutu(const QStringList &argumanlar)
{
    // Exactly two arguments, input then target; anything else is a usage error, 2.
    if (argumanlar.size() != 2)
        return 2;
    const QString &girdi = argumanlar[0];
    const QString &hedef = argumanlar[1];
    Json satir;
    satir["dosya"] = utf8(girdi);
    QString hata;
    const OkunanDosya okunan = dosyaOku(girdi);
    if (okunan.bayt) {
        try {
            UdfBelge belge = UdfBelge::ac(*okunan.bayt);
            const QByteArray bayt = belge.yaz();
            if (dosyaYaz(hedef, bayt)) {
                satir["hedef"] = utf8(hedef);
                satir["bayt"] = bayt.size();
                // degisti compares the whole rewritten byte array with the original input.
                satir["degisti"] = bayt != *okunan.bayt;
            } else {
                hata = u"Dosya yazılamadı: "_s + hedef;
            }
        } catch (const UdfHatasi &h) {
            hata = h.mesaj();
        }
    } else {
        hata = okunan.hata;
    }
    if (!hata.isEmpty())
        satir["hata"] = utf8(hata);
    satirYaz(satir);
    return hata.isEmpty() ? 0 : 1;
}

} // namespace mirvane::arac
