/*
 * Loads a bundled SVG by name, returning an empty icon if it does not load. It renders the SVG at
 * five sizes, scaled to the device pixel ratio, and recolours each rendering so that only the
 * shape's transparency remains, filled with the one given colour.
 */
#include "simge.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace mirvane {

QIcon simge(const QString &ad, const QColor &renk)
{
    QSvgRenderer cizici(u":/simgeler/"_s + ad + u".svg"_s);
    QIcon sonuc;
    if (!cizici.isValid())
        return sonuc;
    // The ratio is never below 1, and is 1 without an application; at a ratio of 2 the 32 px entry
    // is painted into a 64×64 pixmap.
    const qreal oran = qMax<qreal>(1.0, qApp ? qApp->devicePixelRatio() : 1.0);
    for (const int boyut : {16, 20, 24, 32, 48}) {
        QPixmap resim(QSize(boyut, boyut) * oran);
        resim.setDevicePixelRatio(oran);
        resim.fill(Qt::transparent);
        QPainter ressam(&resim);
        cizici.render(&ressam, QRectF(0, 0, boyut, boyut));
        // SourceIn keeps the SVG's alpha and replaces all its colours with `renk`, so
        // multicoloured symbols come out in one colour.
        ressam.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ressam.fillRect(QRectF(0, 0, boyut, boyut), renk);
        ressam.end();
        sonuc.addPixmap(resim);
    }
    return sonuc;
}

} // namespace mirvane
