/*
 * For each file given, herDosyaIcin hands the lambda its path and bytes, and the lambda fills that
 * file's JSON row from onizle's result: the kind code, the text, each list line, the picture count
 * and the note.
 */
#include "cekirdek/dosya_turu.h"
#include "cikti.h"
#include "komutlar.h"

#include <QFileInfo>

namespace mirvane::arac {
int onizleKomutu(const QStringList &dosyalar)
{
    return herDosyaIcin(dosyalar, Json::object(),
                        [](const QString &yol, const QByteArray &bayt, Json &satir) {
                            // Only the file name, not its folder, goes to onizle with the bytes.
                            const Onizleme o = onizle(bayt, QFileInfo(yol).fileName());
                            Json liste = Json::array();
                            for (const QString &satirMetni : o.liste)
                                liste.push_back(utf8(satirMetni));
                            satir["tur"] = utf8(turKodu(o.tur));
                            satir["metin"] = secimli(o.metin);
                            satir["liste"] = std::move(liste);
                            satir["gorselSayisi"] = o.gorseller.size();
                            satir["not"] = secimli(o.notu);
                            return true;
                        });
}

} // namespace mirvane::arac
