/*
 * Keeps the remaining PIN tries reported by the card in a small JSON file between runs. sonucuYaz
 * turns a VERIFY status word into a count, yaz writes or deletes the record, and oku reads it
 * back, rejecting anything out of shape.
 */
#include "pin_kaydi.h"

#include "altyapi/ayarlar.h"
#include "imza_akisi.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QString dosyaYolu()
{
    return QDir(mirvaneKlasoru()).filePath(u"kart.json"_s);
}

} // namespace

std::optional<PinKaydi::Kayit> PinKaydi::oku()
{
    QFile dosya(dosyaYolu());
    // The record is a few dozen bytes; anything large is not ours.
    if (!dosya.open(QIODevice::ReadOnly) || dosya.size() > 4096)
        return std::nullopt;
    QJsonParseError hata;
    const QJsonDocument belge = QJsonDocument::fromJson(dosya.readAll(), &hata);
    if (hata.error != QJsonParseError::NoError || !belge.isObject())
        return std::nullopt;
    const QJsonObject o = belge.object();
    const QJsonValue kalan = o.value(u"kalan"_s);
    const QJsonValue zaman = o.value(u"zaman"_s);
    if (!kalan.isDouble() || !zaman.isDouble())
        return std::nullopt;
    const double k = kalan.toDouble();
    // The count must be a whole number from 0 to 99, so 3.5 or -1 make the record absent.
    if (k < 0 || k > 99 || k != double(int(k)))
        return std::nullopt;
    return Kayit{int(k),
                 QDateTime::fromMSecsSinceEpoch(qint64(zaman.toDouble()), Qt::UTC).toLocalTime()};
}

void PinKaydi::yaz(std::optional<int> kalan, const QDateTime &an)
{
    const QString yol = dosyaYolu();
    if (!kalan) {
        QFile::remove(yol);
        return;
    }
    QDir().mkpath(mirvaneKlasoru());
    // QSaveFile replaces the record only on commit, so oku never sees a half-written file. If open
    // fails, the write is skipped silently.
    QSaveFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly))
        return;
    // "kalan" before "zaman", no blanks.
    dosya.write(u"{\"kalan\":%1,\"zaman\":%2}"_s.arg(*kalan).arg(an.toMSecsSinceEpoch()).toUtf8());
    dosya.commit();
}

void PinKaydi::sonucuYaz(const PinSonucu &sonuc)
{
    // The mask keeps the low nibble, so 63C2 records 2 tries left.
    if ((sonuc.sw & 0xFFF0) == 0x63C0)
        yaz(sonuc.sw & 0x0F);
    else if (sonuc.sw == 0x6983)
        yaz(0);
    else
        yaz(std::nullopt);
}

} // namespace mirvane
