/*
 * For each file, herDosyaIcin passes its path and bytes to the lambda, which fills the row with
 * the kind detected from the bytes and file name, as a code and as a name.
 */
#include "cekirdek/dosya_turu.h"
#include "cikti.h"
#include "komutlar.h"

#include <QFileInfo>

namespace mirvane::arac {

int turKomutu(const QStringList &dosyalar)
{
    return herDosyaIcin(dosyalar, Json::object(),
                        [](const QString &yol, const QByteArray &bayt, Json &satir) {
                            const DosyaTuru tur = turBul(bayt, QFileInfo(yol).fileName());
                            satir["tur"] = utf8(turKodu(tur));
                            satir["ad"] = utf8(turAdi(tur));
                            return true;
                        });
}

} // namespace mirvane::arac
