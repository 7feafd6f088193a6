// The document view's mouse, text selection and copying.
#include "belge_gorunumu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace mirvane {

std::optional<SozcukYeri> BelgeGorunumu::sozcukAt(QPoint nokta, bool kenarlar) const
{
    const SayfaDuzeni *d = duzen();
    const int sayfa = sayfaAt(nokta.y());
    if (!d || sayfa < 0)
        return std::nullopt;
    const QPointF yer = (QPointF(nokta) - sayfaAlani(sayfa).topLeft()) / yakinlik();
    return SayfaSecimi::enYakin(*d, sayfa, yer, kenarlar);
}

QString BelgeGorunumu::seciliMetin() const
{
    const SayfaDuzeni *d = duzen();
    return d ? m_secim.metin(*d) : QString();
}

void BelgeGorunumu::secimiBirak()
{
    m_secim.temizle();
    m_surukleme = false;
    m_kaydirma.stop();
    if (m_kopyaBekliyor) {
        m_kopyaBekliyor = false;
        viewport()->setCursor(Qt::PointingHandCursor);
    }
    viewport()->update();
}

void BelgeGorunumu::tumunuSec()
{
    if (!duzen())
        return;
    m_secim.hepsi();
    viewport()->update();
}

void BelgeGorunumu::panoyaKoy(const QString &metin, bool kopya)
{
    QClipboard *pano = QApplication::clipboard();
    if (kopya)
        pano->setText(metin);
    // Where the system has a selection buffer (X11), what is chosen is in it.
    if (pano->supportsSelection())
        pano->setText(metin, QClipboard::Selection);
}

void BelgeGorunumu::kopyala()
{
    const int son = int(m_bloklar.size()) - 1;
    if (!m_secim.bos()) {
        if (m_secim.hepsiMi() && !tamamlandi()) {
            // The rest of the document is still being laid out: the text
            // follows once it is, and the view answers meanwhile.
            m_kopyaBekliyor = true;
            viewport()->setCursor(Qt::BusyCursor);
            return;
        }
        if (m_kopyaBekliyor) {
            m_kopyaBekliyor = false;
            viewport()->setCursor(Qt::PointingHandCursor);
        }
        panoyaKoy(seciliMetin(), true);
    } else if (m_belge && m_secili >= 0 && m_secili <= son) {
        panoyaKoy(m_belge->metin(m_bloklar[m_secili]), true);
    }
}

void BelgeGorunumu::sayfaAltiniCiz(QPainter &boyaci, int sira)
{
    const SayfaDuzeni *d = duzen();
    if (!d || m_secim.bos())
        return;
    // Under the text, light enough for black letters to stay readable.
    QColor renk = palette().color(QPalette::Highlight);
    renk.setAlpha(110);
    const double z = yakinlik();
    for (const QRectF &alan : m_secim.alanlar(*d, sira))
        boyaci.fillRect(QRectF(alan.topLeft() * z, alan.size() * z), renk);
}

void BelgeGorunumu::mousePressEvent(QMouseEvent *olay)
{
    m_basilan = olay->position().toPoint();
    m_basili = olay->button() == Qt::LeftButton;
    m_surukleme = false;
    olay->accept();
    if (!m_basili)
        return;
    if (olay->modifiers() & Qt::ShiftModifier) {
        // Shift+click moves the selection's end here, or chooses from the
        // word clicked last.
        if ((m_secim.bos() || m_secim.hepsiMi()) && m_sonTiklanan)
            m_secim.basla(*m_sonTiklanan);
        if (const auto yer = sozcukAt(m_basilan, m_secim.kenarlarDahil()); yer && !m_secim.bos())
            m_secim.uzat(*yer);
        m_surukleme = !m_secim.bos();
        viewport()->update();
        return;
    }
    m_sonTiklanan = sozcukAt(m_basilan, true);
}

void BelgeGorunumu::mouseMoveEvent(QMouseEvent *olay)
{
    if (!m_basili || !(olay->buttons() & Qt::LeftButton)) {
        SayfaGorunumu::mouseMoveEvent(olay);
        return;
    }
    const QPoint nokta = olay->position().toPoint();
    if (!m_surukleme) {
        if ((nokta - m_basilan).manhattanLength() < QApplication::startDragDistance())
            return;
        // A drag: the selection starts at the word pressed on.
        const auto yer = sozcukAt(m_basilan, true);
        if (!yer)
            return;
        m_secim.basla(*yer);
        m_surukleme = true;
    }
    secimiUzat(nokta);
    // Past the top or bottom edge the view scrolls and the selection goes on.
    const bool disarida = nokta.y() < 0 || nokta.y() >= viewport()->height();
    if (disarida && !m_kaydirma.isActive())
        m_kaydirma.start();
    else if (!disarida)
        m_kaydirma.stop();
}

void BelgeGorunumu::secimiUzat(QPoint nokta)
{
    m_fare = nokta;
    if (const auto yer = sozcukAt(nokta, m_secim.kenarlarDahil())) {
        m_secim.uzat(*yer);
        viewport()->update();
    }
}

void BelgeGorunumu::kendiliginden()
{
    if (!m_surukleme || !m_basili) {
        m_kaydirma.stop();
        return;
    }
    const int boy = viewport()->height();
    const int fark = m_fare.y() < 0 ? m_fare.y() : m_fare.y() >= boy ? m_fare.y() - boy + 1 : 0;
    if (fark == 0) {
        m_kaydirma.stop();
        return;
    }
    // Faster the further past the edge.
    const int adim = std::clamp(fark / 2, -80, 80);
    QScrollBar *cubuk = verticalScrollBar();
    cubuk->setValue(cubuk->value() + (adim == 0 ? (fark < 0 ? -4 : 4) : adim));
    secimiUzat(m_fare);
}

void BelgeGorunumu::mouseReleaseEvent(QMouseEvent *olay)
{
    olay->accept();
    if (olay->button() != Qt::LeftButton || !m_basili)
        return;
    m_basili = false;
    m_kaydirma.stop();
    if (m_surukleme) {
        // The end of a drag or a Shift+click: never an edit.
        m_surukleme = false;
        if (!m_secim.bos())
            panoyaKoy(seciliMetin(), false);
        return;
    }
    // A tap clears the selection and edits the block under it.
    if (!m_secim.bos())
        secimiBirak();
    if (const std::optional<Blok> blok = blokAt(olay->position().toPoint())) {
        m_secili = int(std::find_if(m_bloklar.cbegin(), m_bloklar.cend(),
                                    [&](const Blok &b) { return b.dugum == blok->dugum; }) -
                       m_bloklar.cbegin());
        viewport()->update();
        Q_EMIT blokSecildi(*blok);
    }
}

void BelgeGorunumu::contextMenuEvent(QContextMenuEvent *olay)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"belgeMenusu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *kopya = menu->addAction(u"Kopyala"_s, this, &BelgeGorunumu::kopyala);
    kopya->setObjectName(u"kopyala"_s);
    kopya->setShortcut(QKeySequence::Copy);
    kopya->setEnabled(!m_secim.bos() || m_secili >= 0);
    QAction *hepsi = menu->addAction(u"Tümünü seç"_s, this, &BelgeGorunumu::tumunuSec);
    hepsi->setObjectName(u"tumunuSec"_s);
    hepsi->setShortcut(QKeySequence::SelectAll);
    hepsi->setEnabled(duzen() != nullptr);
    menu->popup(olay->globalPos());
}

bool BelgeGorunumu::event(QEvent *olay)
{
    // Esc first lets go of the selection; the window's Esc (back) comes after.
    if (olay->type() == QEvent::ShortcutOverride && !m_secim.bos() &&
        static_cast<QKeyEvent *>(olay)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(olay)->modifiers() == Qt::NoModifier) {
        olay->accept();
        return true;
    }
    return SayfaGorunumu::event(olay);
}

} // namespace mirvane
