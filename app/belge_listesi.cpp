/*
 * Builds the open-files list: a bold heading with the entry count, above a scroll area whose
 * column holds one row widget per entry and then a trailing stretch. goster rebuilds every row
 * from scratch on each call. It carries the scroll position and the keyboard focus over by index,
 * and wires each row's click and remove button to secildi and kaldirildi with that row's index. A
 * row shows a thumbnail decoded from the file's bytes for picture kinds, or otherwise a rounded
 * tile with the kind's symbol. It re-wraps its name into two lines whenever its width changes.
 */
#include "belge_listesi.h"

#include "cekirdek/dosya_turu.h"
#include "ekran/dosya_gorunumu.h"
#include "ekran/simge.h"
#include "kisalan_etiket.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Side of a thumbnail or symbol tile in logical pixels; the pixmaps are drawn at this size times
// the device pixel ratio and then tagged with that ratio, so they still lay out as 44 logical
// pixels.
constexpr int kucukResim = 44;

// Only these kinds are tried as decoded thumbnails; every other kind, tif and heic included, goes
// straight to a symbol tile.
bool resimTuru(DosyaTuru tur)
{
    switch (tur) {
    case DosyaTuru::jpg:
    case DosyaTuru::png:
    case DosyaTuru::gif:
    case DosyaTuru::bmp:
    case DosyaTuru::webp:
        return true;
    default:
        return false;
    }
}

// The list shows fewer symbols than the file view: the gavel for UDF, the
// file view's own for PDF, signed files, text documents, tables and
// archives, a plain file for the rest.
QString turSimgesi(DosyaTuru tur)
{
    if (tur == DosyaTuru::udf)
        return u"gavel"_s;
    static const QStringList ortak = {u"picture_as_pdf"_s, u"verified"_s, u"description"_s,
                                      u"table"_s, u"folder_zip"_s};
    // The file view's symbol name is kept only when it is one of the shared ones above; any other
    // name the file view returns becomes "draft".
    const QString ikon = DosyaIcerigi::ikon(tur);
    return ortak.contains(ikon) ? ikon : u"draft"_s;
}

// The picture decoded at twice the tile's width, cropped to fill the tile.
QPixmap resimKucugu(const QByteArray &veri, qreal oran)
{
    QBuffer tampon;
    tampon.setData(veri);
    QImageReader okuyucu(&tampon);
    // Reading the header size first lets the reader decode straight to a small image: a 4000×3000
    // photo scaled by expanding to 88×88 decodes at 117×88. When the size is unknown, the picture
    // is decoded at full size.
    const QSize boyut = okuyucu.size();
    if (boyut.isValid() && boyut.width() > 0)
        okuyucu.setScaledSize(boyut.scaled(88, 88, Qt::KeepAspectRatioByExpanding));
    const QImage resim = okuyucu.read();
    // An undecodable picture gives a null pixmap, and the row then falls back to the symbol tile.
    if (resim.isNull())
        return {};
    const int kenar = int(kucukResim * oran);
    QPixmap kucuk(kenar, kenar);
    kucuk.fill(Qt::transparent);
    QPainter ressam(&kucuk);
    ressam.setRenderHint(QPainter::Antialiasing);
    ressam.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath yol;
    yol.addRoundedRect(QRectF(0, 0, kenar, kenar), 8 * oran, 8 * oran);
    ressam.setClipPath(yol);
    // Scaling by expanding and then centring crops the overflow evenly: a 117×88 image in an
    // 88-pixel tile is drawn from x = (88 − 117) / 2 = −14, so the rounded clip cuts off both
    // sides.
    const QSize dolgu = resim.size().scaled(kenar, kenar, Qt::KeepAspectRatioByExpanding);
    ressam.drawImage(
        QRect(QPoint((kenar - dolgu.width()) / 2, (kenar - dolgu.height()) / 2), dolgu), resim);
    ressam.end();
    kucuk.setDevicePixelRatio(oran);
    return kucuk;
}

// A rounded square in the palette's button colour, with the named symbol at 24 logical pixels in
// the highlight colour, centred in the 44-pixel tile.
QPixmap simgeKarosu(const QString &simgeAdi, const QPalette &p, qreal oran)
{
    const int kenar = int(kucukResim * oran);
    QPixmap karo(kenar, kenar);
    karo.fill(Qt::transparent);
    QPainter ressam(&karo);
    ressam.setRenderHint(QPainter::Antialiasing);
    ressam.setPen(Qt::NoPen);
    ressam.setBrush(p.color(QPalette::Button));
    ressam.drawRoundedRect(QRectF(0, 0, kenar, kenar), 8 * oran, 8 * oran);
    const int s = int(24 * oran);
    ressam.drawPixmap((kenar - s) / 2, (kenar - s) / 2,
                      simge(simgeAdi, p.color(QPalette::Highlight)).pixmap(s, s));
    ressam.end();
    karo.setDevicePixelRatio(oran);
    return karo;
}

// At most two lines, the second cut with an ellipsis when the name is longer.
QString ikiSatir(const QString &metin, const QFont &yazi, int genislik)
{
    QTextLayout duzen(metin, yazi);
    duzen.beginLayout();
    QStringList satirlar;
    // QTextLayout breaks the name at the given width. The first line is kept as it was laid out.
    // When a second line exists, the whole rest of the name from its start is elided to one line's
    // width and the loop stops, so a name of three or more lines ends in an ellipsis.
    for (QTextLine satir = duzen.createLine(); satir.isValid(); satir = duzen.createLine()) {
        satir.setLineWidth(genislik);
        if (satirlar.size() == 1) {
            satirlar << QFontMetrics(yazi).elidedText(metin.mid(satir.textStart()), Qt::ElideRight,
                                                      genislik);
            break;
        }
        satirlar << metin.mid(satir.textStart(), satir.textLength());
    }
    duzen.endLayout();
    return satirlar.join(u'\n');
}

// One entry's row. The selection and unsaved state are also set as dynamic properties, and both a
// click and the keyboard go through the tiklaninca callback.
class Satir : public QWidget {
public:
    Satir(const AcikBelge &girdi, bool secili, bool kaydedilmedi, QWidget *ust)
        : QWidget(ust), m_ad(girdi.ad), m_secili(secili)
    {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches every row; Return or Space shows it, as a click does.
        setFocusPolicy(Qt::StrongFocus);
        setProperty("secili", secili);
        setProperty("kaydedilmedi", kaydedilmedi);
        const DosyaTuru tur = turBul(girdi.baytlar, girdi.ad);
        const qreal oran = devicePixelRatioF();

        auto *resim = new QLabel(this);
        resim->setObjectName(u"kucukResim"_s);
        resim->setFixedSize(kucukResim, kucukResim);
        // The "simge" property records what the tile shows: the symbol's name, or "resim" when a
        // thumbnail was decoded.
        QPixmap kucuk = resimTuru(tur) ? resimKucugu(girdi.baytlar, oran) : QPixmap();
        resim->setPixmap(kucuk.isNull() ? simgeKarosu(turSimgesi(tur), palette(), oran) : kucuk);
        resim->setProperty("simge", kucuk.isNull() ? turSimgesi(tur) : u"resim"_s);

        m_baslik = new QLabel(this);
        m_baslik->setObjectName(u"ad"_s);
        m_baslik->setToolTip(girdi.yol.isEmpty() ? girdi.ad : girdi.yol);
        // The name is cut to the width it gets; it must not widen the row
        // past the list, which would put the remove button under the scroll bar.
        m_baslik->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Plain kind names are cut with an ellipsis; the marked ones are short.
        QLabel *alt = girdi.imzali || kaydedilmedi ? new QLabel(this) : new KisalanEtiket(this);
        alt->setObjectName(u"tur"_s);
        alt->setForegroundRole(QPalette::PlaceholderText);
        if (girdi.imzali) {
            alt->setText(u"<span style=\"color:#1E7B34\">&#10004; imzalı</span>"_s);
            alt->setTextFormat(Qt::RichText);
        } else if (kaydedilmedi) {
            // Edited and not saved: said in the row, not only in the title.
            alt->setText(turAdi(tur) + u" · <b>kaydedilmedi</b>"_s);
            alt->setTextFormat(Qt::RichText);
            alt->setToolTip(u"Kaydedilmemiş değişiklikler var"_s);
        } else {
            // Only this branch builds alt as a KisalanEtiket, matching the condition that chose
            // its type above.
            static_cast<KisalanEtiket *>(alt)->metniKoy(turAdi(tur));
        }
        alt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont kucukYazi = alt->font();
        kucukYazi.setPointSizeF(kucukYazi.pointSizeF() * 0.9);
        alt->setFont(kucukYazi);

        auto *kaldir = new QToolButton(this);
        kaldir->setObjectName(u"kaldir"_s);
        kaldir->setToolTip(u"Listeden çıkar"_s);
        kaldir->setIcon(simge(u"close"_s, palette().color(QPalette::WindowText)));
        kaldir->setAutoRaise(true);
        m_kaldir = kaldir;

        auto *yazilar = new QVBoxLayout;
        yazilar->setSpacing(2);
        yazilar->addWidget(m_baslik);
        yazilar->addWidget(alt);
        auto *yerlesim = new QHBoxLayout(this);
        yerlesim->setContentsMargins(8, 6, 4, 6);
        yerlesim->addWidget(resim);
        yerlesim->addLayout(yazilar, 1);
        yerlesim->addWidget(kaldir, 0, Qt::AlignTop);
    }

    QToolButton *kaldirDugmesi() const { return m_kaldir; }
    // Runs on a left click released inside the row and on Return, Enter or Space; while it is
    // empty, those keys go on to QWidget and clicks do nothing.
    std::function<void()> tiklaninca;

protected:
    // Line breaks depend on the width, so the name is laid out again on every resize; the 40-pixel
    // floor keeps the layout from getting a zero or negative width before the label has its size.
    void resizeEvent(QResizeEvent *olay) override
    {
        QWidget::resizeEvent(olay);
        m_baslik->setText(ikiSatir(m_ad, m_baslik->font(), std::max(40, m_baslik->width())));
    }
    // Nothing is drawn for a row that is neither selected nor focused. Selection fills the row
    // with the highlight colour at 35% opacity, focus adds a 2-pixel highlight outline, and a row
    // that is both gets both. The 1-pixel inset keeps the pen inside the widget.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_secili && !hasFocus())
            return;
        QColor vurgu = palette().color(QPalette::Highlight);
        vurgu.setAlphaF(0.35);
        QPainter ressam(this);
        ressam.setRenderHint(QPainter::Antialiasing);
        ressam.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 2) : Qt::NoPen);
        ressam.setBrush(m_secili ? QBrush(vurgu) : Qt::NoBrush);
        ressam.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    void keyPressEvent(QKeyEvent *olay) override
    {
        if ((olay->key() == Qt::Key_Return || olay->key() == Qt::Key_Enter ||
             olay->key() == Qt::Key_Space) &&
            tiklaninca) {
            tiklaninca();
            return;
        }
        QWidget::keyPressEvent(olay);
    }
    void focusInEvent(QFocusEvent *olay) override
    {
        // The focus outline is painted in paintEvent, so a focus change must trigger a repaint.
        QWidget::focusInEvent(olay);
        update();
    }
    void focusOutEvent(QFocusEvent *olay) override
    {
        QWidget::focusOutEvent(olay);
        update();
    }
    void mouseReleaseEvent(QMouseEvent *olay) override
    {
        // The position test means a press that is dragged off the row and released outside it
        // selects nothing.
        if (olay->button() == Qt::LeftButton && rect().contains(olay->position().toPoint()) &&
            tiklaninca)
            tiklaninca();
    }

private:
    QString m_ad;
    bool m_secili;
    QLabel *m_baslik;
    QToolButton *m_kaldir;
};

} // namespace

BelgeListesi::BelgeListesi(QWidget *ust) : QWidget(ust), m_baslik(new QLabel(this))
{
    setObjectName(u"belgeListesi"_s);
    m_baslik->setObjectName(u"listeBasligi"_s);
    QFont kalin = m_baslik->font();
    kalin.setWeight(QFont::DemiBold);
    m_baslik->setFont(kalin);

    m_kaydirma = new QScrollArea(this);
    m_kaydirma->setObjectName(u"kaydirma"_s);
    m_kaydirma->setWidgetResizable(true);
    m_kaydirma->setFrameShape(QFrame::NoFrame);
    m_kaydirma->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *govde = new QWidget(m_kaydirma);
    govde->setObjectName(u"satirlar"_s);
    m_satirlar = new QVBoxLayout(govde);
    m_satirlar->setContentsMargins(0, 0, 0, 0);
    m_satirlar->setSpacing(2);
    // The stretch always stays the last item of m_satirlar: rows are inserted before it, and
    // goster counts rows as count() − 1.
    m_satirlar->addStretch(1);
    m_kaydirma->setWidget(govde);

    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(8, 12, 8, 8);
    yerlesim->addWidget(m_baslik);
    yerlesim->addWidget(m_kaydirma, 1);
}

void BelgeListesi::goster(const QList<AcikBelge> &girdiler, int secili,
                          const QList<bool> &kaydedilmemis)
{
    m_baslik->setText(u"Belgeler (%1)"_s.arg(girdiler.size()));
    QScrollBar *cubuk = m_kaydirma->verticalScrollBar();
    // Read before the rows are removed, because the shrinking content would otherwise clamp the
    // scroll bar's value.
    const int kaydirma = cubuk->value();
    int odaktaki = -1;
    // Finds the index of the row holding focus, either the row itself or a child such as its
    // remove button; the stretch at the end is skipped.
    for (int i = 0; i < m_satirlar->count() - 1; ++i) {
        QWidget *satir = m_satirlar->itemAt(i)->widget();
        if (satir->isAncestorOf(focusWidget()) || satir->hasFocus())
            odaktaki = i;
    }
    // A focused row that goes hands the focus to the next one, and the
    // scroll area scrolls to it: the focus waits on the list meanwhile.
    if (odaktaki >= 0)
        setFocus(Qt::OtherFocusReason);
    // Removes items from the front until only the stretch remains.
    while (m_satirlar->count() > 1) {
        QLayoutItem *oge = m_satirlar->takeAt(0);
        // Later, not now: the row may be the one whose click led here.
        oge->widget()->hide();
        oge->widget()->deleteLater();
        delete oge;
    }
    for (int i = 0; i < girdiler.size(); ++i) {
        auto *satir =
            new Satir(girdiler[i], i == secili, kaydedilmemis.value(i), m_satirlar->parentWidget());
        satir->setObjectName(u"satir%1"_s.arg(i));
        // The lambdas capture the index, not the entry; because every call rebuilds all rows, the
        // indices always match the list just passed in.
        satir->tiklaninca = [this, i] { Q_EMIT secildi(i); };
        connect(satir->kaldirDugmesi(), &QToolButton::clicked, this,
                [this, i] { Q_EMIT kaldirildi(i); });
        m_satirlar->insertWidget(i, satir);
    }
    // Focus goes back to the same index. After removing entry 2 of 5, the row now at index 2 is
    // the former entry 3; when the removed row was the last one, no row has that index and focus
    // stays on the list.
    if (odaktaki >= 0 && odaktaki < girdiler.size())
        m_satirlar->itemAt(odaktaki)->widget()->setFocus(Qt::OtherFocusReason);
    // The rows are laid out later; the list stays where the reader left it.
    m_kaydirma->widget()->adjustSize();
    cubuk->setValue(kaydirma);
    // A newly shown entry (one just opened) comes into view; a click on a
    // visible one moves nothing.
    QTimer::singleShot(0, this, [this, cubuk, kaydirma, secili] {
        cubuk->setValue(kaydirma);
        if (secili >= 0 && secili < m_satirlar->count() - 1)
            m_kaydirma->ensureWidgetVisible(m_satirlar->itemAt(secili)->widget(), 0, 0);
    });
}

} // namespace mirvane
