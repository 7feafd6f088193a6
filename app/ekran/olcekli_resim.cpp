/*
 * Shows one image at whatever width the layout gives, keeping its proportions and never enlarging
 * it past its own pixel width. When `m_yaprak` is set, a margin of `golge` pixels is reserved on
 * each side for a drop shadow and a white backing. `heightForWidth` and `sizeHint` reserve that
 * margin, and `paintEvent` draws inside it.
 */
#include "olcekli_resim.h"

#include <QPainter>

namespace mirvane {
namespace {

constexpr int golge = 4;

} // namespace

OlcekliResim::OlcekliResim(QImage resim, bool yaprak, QWidget *ust)
    : QWidget(ust), m_resim(std::move(resim)), m_yaprak(yaprak)
{
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

// The shadow margin is taken off first and the width capped at the image's own. Example: an
// 800×600 sheet offered 408 pixels gives w = 400 and a height of 400·600/800 + 8 = 308. An image
// of zero width yields 0 rather than dividing by zero.
int OlcekliResim::heightForWidth(int genislik) const
{
    const int kenar = m_yaprak ? 2 * golge : 0;
    const int w = std::min(genislik - kenar, m_resim.width());
    return m_resim.width() > 0 ? w * m_resim.height() / m_resim.width() + kenar : 0;
}

QSize OlcekliResim::sizeHint() const
{
    const int kenar = m_yaprak ? 2 * golge : 0;
    return m_resim.size() + QSize(kenar, kenar);
}

void OlcekliResim::paintEvent(QPaintEvent *)
{
    QPainter ressam(this);
    ressam.setRenderHint(QPainter::SmoothPixmapTransform);
    ressam.setRenderHint(QPainter::Antialiasing);
    const int kenar = m_yaprak ? golge : 0;
    const QSize boyut =
        m_resim.size().scaled(size() - QSize(2 * kenar, 2 * kenar), Qt::KeepAspectRatio);
    // If the fitted size would be wider than the image, the image's own size is used, so it is
    // never upscaled.
    const QSize cizilen = boyut.width() > m_resim.width() ? m_resim.size() : boyut;
    const QRect hedef(QPoint((width() - cizilen.width()) / 2, kenar), cizilen);
    if (m_yaprak) {
        ressam.setPen(Qt::NoPen);
        // Four translucent rounded rectangles, each a little larger, overlap so the shadow darkens
        // toward the picture. They grow by i below but only i/3 above, which puts the shadow
        // mostly under the sheet.
        for (int i = 1; i <= golge; ++i) {
            ressam.setBrush(QColor(0, 0, 0, 12));
            ressam.drawRoundedRect(QRectF(hedef).adjusted(-i / 2.0, -i / 3.0, i / 2.0, i), 2, 2);
        }
        ressam.fillRect(hedef, Qt::white);
    }
    ressam.drawImage(hedef, m_resim);
}

} // namespace mirvane
