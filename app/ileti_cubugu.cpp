/*
 * Shows a word-wrapped, selectable message bar centred at the bottom of its parent widget. goster
 * sets the text, starts a single-shot timer that hides the bar, and places it. A filter on the
 * parent places it again whenever the parent is resized while the bar shows.
 */
#include "ileti_cubugu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace mirvane {

IletiCubugu::IletiCubugu(QWidget *ust) : QWidget(ust), m_metin(new QLabel(this))
{
    setObjectName(u"ileti"_s);
    setAttribute(Qt::WA_StyledBackground);
    m_metin->setObjectName(u"iletiMetni"_s);
    m_metin->setWordWrap(true);
    m_metin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *yerlesim = new QHBoxLayout(this);
    yerlesim->setContentsMargins(16, 12, 16, 12);
    yerlesim->addWidget(m_metin);
    m_zamanlayici.setSingleShot(true);
    connect(&m_zamanlayici, &QTimer::timeout, this, &QWidget::hide);
    ust->installEventFilter(this);
    hide();
}

void IletiCubugu::goster(const QString &metin)
{
    m_metin->setText(metin);
    // About a second per twelve characters, at least four seconds.
    m_zamanlayici.start(qMax(4000, int(metin.size()) * 80));
    yerlestir();
    show();
    raise();
}

QString IletiCubugu::metin() const
{
    // Empty once hidden, including after the timer has hidden it.
    return isVisible() ? m_metin->text() : QString();
}

void IletiCubugu::altBoslukKoy(int piksel)
{
    if (piksel == m_altBosluk)
        return;
    m_altBosluk = piksel;
    // A hidden bar is not moved now; goster places it again before showing it.
    if (isVisible())
        yerlestir();
}

bool IletiCubugu::eventFilter(QObject *nesne, QEvent *olay)
{
    if (nesne == parentWidget() && olay->type() == QEvent::Resize && isVisible())
        yerlestir();
    return QWidget::eventFilter(nesne, olay);
}

void IletiCubugu::yerlestir()
{
    const QWidget *ust = parentWidget();
    // At most 640 wide, with 16 px kept free on each side. In a 1000-wide parent the bar is 640
    // wide at x 180.
    const int genislik = qMin(640, ust->width() - 32);
    const int yukseklik =
        heightForWidth(genislik) > 0 ? heightForWidth(genislik) : sizeHint().height();
    setGeometry((ust->width() - genislik) / 2, ust->height() - yukseklik - m_altBosluk, genislik,
                yukseklik);
}

} // namespace mirvane
