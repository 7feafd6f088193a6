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

} // namespace

QString yolaYaz(const QString &yol, const QByteArray &baytlar)
{
    QSaveFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly) || dosya.write(baytlar) != baytlar.size() ||
        !dosya.commit())
        return dosya.errorString();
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
