/*
 * Builds the welcome view: a centred column with a title, a notice, open and new-document buttons,
 * the supported types and a list of recent documents. The buttons emit signals that the owner
 * handles. The recent list is rebuilt from SonBelgeler whenever a path is added. Icons are tinted
 * from the palette, both when the view is built and when the palette changes.
 */
#include "karsilama.h"

#include "ekran/simge.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Every text in the view goes through this helper: wrapped, centred, selectable by mouse and named
// for lookup.
QLabel *yazi(const QString &metin, const QString &ad, QWidget *ust)
{
    auto *etiket = new QLabel(metin, ust);
    etiket->setObjectName(ad);
    etiket->setWordWrap(true);
    etiket->setAlignment(Qt::AlignHCenter);
    etiket->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return etiket;
}

} // namespace

Karsilama::Karsilama(QWidget *ust) : QWidget(ust)
{
    setObjectName(u"karsilama"_s);
    auto *sutun = new QWidget(this);
    // The 520 px cap limits line length, and the Expanding policy lets satir's 1:10:1 stretches
    // widen the column up to that cap.
    sutun->setMaximumWidth(520);
    sutun->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    QLabel *baslik =
        yazi(u"UDF ve 20 yaygın dosya türünü açın, e-imza ile imzalayın"_s, u"baslik"_s, sutun);
    QFont baslikYazisi = baslik->font();
    // Sizes scale the inherited font, so they follow the system setting; a 10 pt base gives a 17
    // pt title, an 11.5 pt body and a 9 pt type line.
    baslikYazisi.setPointSizeF(baslikYazisi.pointSizeF() * 1.7);
    baslikYazisi.setWeight(QFont::DemiBold);
    baslik->setFont(baslikYazisi);

    QLabel *govde = yazi(u"Belge cihazınızda kalır; hiçbir sunucuya gönderilmez. e-İmzalı "
                         u"belgelerde imzacı bilgisi gösterilir."_s,
                         u"govde"_s, sutun);
    QFont govdeYazisi = govde->font();
    govdeYazisi.setPointSizeF(govdeYazisi.pointSizeF() * 1.15);
    govde->setFont(govdeYazisi);

    m_ac = new QPushButton(u"Dosya aç"_s, sutun);
    m_ac->setObjectName(u"dosyaAc"_s);
    // The "tur" property marks the button kind: dolu here, cizgili for the new-document button,
    // son for recent entries.
    m_ac->setProperty("tur", u"dolu"_s);
    m_ac->setCursor(Qt::PointingHandCursor);

    QLabel *turler = yazi(u"UDF, PDF, Word, Excel, PowerPoint, ODT, RTF, metin, CSV, XML, HTML, "
                          u"JPG, PNG, TIF, HEIC, ZIP, e-posta, .imz"_s,
                          u"turler"_s, sutun);
    QFont kucuk = turler->font();
    kucuk.setPointSizeF(kucuk.pointSizeF() * 0.9);
    turler->setFont(kucuk);
    turler->setForegroundRole(QPalette::PlaceholderText);

    m_yeni = new QPushButton(u"Boş belge oluştur"_s, sutun);
    m_yeni->setObjectName(u"bosBelge"_s);
    m_yeni->setProperty("tur", u"cizgili"_s);
    m_yeni->setCursor(Qt::PointingHandCursor);

    auto *icerik = new QVBoxLayout(sutun);
    icerik->setSpacing(16);
    icerik->addWidget(baslik);
    icerik->addWidget(govde);
    icerik->addSpacing(8);
    icerik->addWidget(m_ac, 0, Qt::AlignHCenter);
    icerik->addWidget(turler);
    icerik->addSpacing(8);
    icerik->addWidget(m_yeni, 0, Qt::AlignHCenter);

    m_sonBaslik = new QLabel(u"Son açılan belgeler"_s, sutun);
    m_sonBaslik->setObjectName(u"sonBaslik"_s);
    QFont sonYazisi = m_sonBaslik->font();
    sonYazisi.setWeight(QFont::DemiBold);
    m_sonBaslik->setFont(sonYazisi);
    // Created without a parent; addLayout below makes icerik its owner.
    m_sonListe = new QVBoxLayout;
    m_sonListe->setSpacing(2);
    icerik->addSpacing(8);
    icerik->addWidget(m_sonBaslik);
    icerik->addLayout(m_sonListe);

    // Stretches on both sides rather than an alignment flag: an aligned widget
    // gets only its size hint, too narrow for the wrapped texts.
    auto *satir = new QHBoxLayout;
    satir->addStretch(1);
    satir->addWidget(sutun, 10);
    satir->addStretch(1);
    auto *dis = new QVBoxLayout(this);
    dis->setContentsMargins(24, 24, 24, 24);
    dis->addStretch(1);
    dis->addLayout(satir);
    dis->addStretch(1);

    connect(m_ac, &QPushButton::clicked, this, &Karsilama::acIstendi);
    connect(m_yeni, &QPushButton::clicked, this, &Karsilama::yeniIstendi);
    // The first fill also sets the recent title's visibility and every icon.
    sonBelgeleriGoster();
}

void Karsilama::sonBelgeEkle(const QString &yol)
{
    // Ordering is left to SonBelgeler::ekle; the view is then rebuilt in full from its list.
    m_sonBelgeler.ekle(yol);
    sonBelgeleriGoster();
}

void Karsilama::sonBelgeleriGoster()
{
    // Deleted later: the list may change while one of its buttons reports a click.
    while (QLayoutItem *oge = m_sonListe->takeAt(0)) {
        if (QWidget *eski = oge->widget()) {
            eski->hide();
            // Detaching removes the button from the column at once, so it is neither shown nor
            // laid out before deleteLater runs.
            eski->setParent(nullptr);
            eski->deleteLater();
        }
        // takeAt hands the layout item to the caller, so it is deleted here, while its widget
        // waits for deleteLater.
        delete oge;
    }
    for (const QString &yol : m_sonBelgeler.yollar()) {
        const QFileInfo bilgi(yol);
        // Parented to the column, like the other widgets.
        auto *dugme = new QPushButton(m_sonBaslik->parentWidget());
        // A long name is shortened in the middle, where the ends tell files apart.
        dugme->setText(dugme->fontMetrics().elidedText(bilgi.fileName(), Qt::ElideMiddle, 440));
        dugme->setObjectName(u"sonBelge"_s);
        dugme->setProperty("tur", u"son"_s);
        dugme->setProperty("yol", yol);
        dugme->setToolTip(QDir::toNativeSeparators(yol));
        dugme->setCursor(Qt::PointingHandCursor);
        // The path is captured by value, so the signal carries it even after the list is rebuilt.
        connect(dugme, &QPushButton::clicked, this, [this, yol] { Q_EMIT sonBelgeIstendi(yol); });
        m_sonListe->addWidget(dugme);
    }
    m_sonBaslik->setVisible(!m_sonBelgeler.yollar().isEmpty());
    // The new buttons have no icon until this runs.
    simgeleriYenile();
}

void Karsilama::changeEvent(QEvent *olay)
{
    // Icons are drawn in palette colours, so a theme change must redraw them.
    if (olay->type() == QEvent::PaletteChange)
        simgeleriYenile();
    QWidget::changeEvent(olay);
}

void Karsilama::simgeleriYenile()
{
    m_ac->setIcon(simge(u"folder_open"_s, palette().color(QPalette::HighlightedText)));
    m_yeni->setIcon(simge(u"note_add"_s, palette().color(QPalette::Highlight)));
    const QIcon belgeSimgesi = simge(u"description"_s, palette().color(QPalette::WindowText));
    // qobject_cast skips any item that is not a button.
    for (int i = 0; i < m_sonListe->count(); ++i) {
        if (auto *dugme = qobject_cast<QPushButton *>(m_sonListe->itemAt(i)->widget()))
            dugme->setIcon(belgeSimgesi);
    }
}

} // namespace mirvane
