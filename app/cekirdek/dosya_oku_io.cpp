#include "dosya_oku_io.h"

#include "altyapi/hata.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

struct OkumaSonucu {
    std::optional<QByteArray> bayt;
    QString hata;
};

OkumaSonucu oku(const QString &yol)
{
    const QFileInfo bilgi(yol);
    if (!bilgi.exists() || bilgi.isDir())
        return {};
    QFile dosya(yol);
    if (!dosya.open(QIODevice::ReadOnly))
        return {std::nullopt,
                u"Dosya okunamadı: "_s + yol + u" ("_s + dosya.errorString() + u")"_s};
    return {dosya.readAll(), {}};
}

std::optional<QByteArray> sonuc(OkumaSonucu okunan)
{
    if (!okunan.hata.isEmpty())
        throw Hata(okunan.hata);
    return std::move(okunan.bayt);
}

// Why a write failed, in words the user can act on; the platform's own text is
// English and names no file.
QString yazmaHatasi(const QString &yol, const QFileDevice &dosya, bool acildi)
{
    const QFileInfo hedef(yol);
    const QFileInfo klasor(hedef.absolutePath());
    if (!klasor.isDir())
        return u"Klasör bulunamadı: "_s + klasor.absoluteFilePath();
    if (hedef.isDir())
        return u"Bu adda bir klasör var: "_s + yol;
    if (!acildi) {
        if (hedef.exists() && !hedef.isWritable())
            return u"Dosya yazmaya kapalı: "_s + yol;
        return u"Bu klasöre yazılamıyor (izin yok ya da salt okunur): "_s +
               klasor.absoluteFilePath();
    }
    // QSaveFile removes its temporary file: nothing half-written is left.
    const QString eskisi = hedef.exists() ? u" Eski dosya olduğu gibi duruyor."_s : QString();
    if (dosya.error() == QFileDevice::RenameError)
        return u"Dosya yerine konamadı: "_s + yol + u'.' + eskisi;
    return u"Dosya yazılamadı (disk dolu ya da çıkarılmış olabilir): "_s + yol + u'.' + eskisi;
}

} // namespace

QString yolaYaz(const QString &yol, const QByteArray &baytlar)
{
    // A temporary file beside the target, renamed over it only when whole.
    QSaveFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly))
        return yazmaHatasi(yol, dosya, false);
    if (dosya.write(baytlar) != baytlar.size() || !dosya.commit())
        return yazmaHatasi(yol, dosya, true);
    return {};
}

QCoro::Task<std::optional<QByteArray>> yoldanOku(QString yol)
{
    // Only the path and the bytes cross threads; the error is raised back here.
    OkumaSonucu okunan = co_await QtConcurrent::run(oku, yol);
    co_return sonuc(std::move(okunan));
}

std::optional<QByteArray> yoldanOkuHemen(const QString &yol)
{
    return sonuc(oku(yol));
}

} // namespace mirvane
