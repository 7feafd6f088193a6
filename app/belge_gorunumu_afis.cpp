/*
 * Builds the banner that the document view shows above the first page of a signed container: an
 * icon and a bold title on one row, with wrapping signer lines below. The constructor only
 * arranges the labels; goster fills and recolours them each time a document is shown, and metin
 * gives back the text as shown.
 */
#include "belge_gorunumu_ic.h"
#include "ekran/simge.h"
#include "ekran/zaman_metni.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane::gorunum {

ImzaAfisi::ImzaAfisi(QWidget *ust) : QFrame(ust)
{
    setObjectName(u"imzaAfisi"_s);
    m_simge = new QLabel(this);
    m_baslik = new QLabel(this);
    m_baslik->setObjectName(u"afisBasligi"_s);
    m_baslik->setWordWrap(true);
    QFont kalin = m_baslik->font();
    kalin.setBold(true);
    m_baslik->setFont(kalin);
    m_satirlar = new QLabel(this);
    m_satirlar->setObjectName(u"afisSatirlari"_s);
    m_satirlar->setWordWrap(true);
    // The signer lines can be chosen with the mouse, apart from the view's own word selection.
    m_satirlar->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *baslikSatiri = new QHBoxLayout;
    baslikSatiri->setSpacing(8);
    baslikSatiri->addWidget(m_simge);
    baslikSatiri->addWidget(m_baslik, 1);
    auto *dizgi = new QVBoxLayout(this);
    dizgi->setContentsMargins(14, 10, 14, 10);
    dizgi->addLayout(baslikSatiri);
    dizgi->addWidget(m_satirlar);
}

void ImzaAfisi::goster(bool degisti, const std::optional<ImzaBilgisi> &bilgi)
{
    // Each pair readable on light and dark windows.
    const bool koyu = palette().color(QPalette::Window).lightnessF() < 0.5;
    const QColor zemin = degisti ? (koyu ? QColor(0x5C1A15) : QColor(0xFFDAD6))
                                 : (koyu ? QColor(0x1E2B3D) : QColor(0xE3ECF7));
    const QColor yazi = degisti ? (koyu ? QColor(0xFFDAD6) : QColor(0x410002))
                                : (koyu ? QColor(0xD6E3F7) : QColor(0x1B2B44));
    const QColor vurgu = degisti ? (koyu ? QColor(0xFFB4AB) : QColor(0xB3261E))
                                 : (koyu ? QColor(0xA8C8FF) : QColor(0x1F5FA8));
    // The selectors match the object names set in the constructor, so renaming one drops its
    // colours; the accent (%2) serves as both the border and the title colour.
    setStyleSheet(u"#imzaAfisi { background: %1; border: 1px solid %2; }"
                  u" #afisBasligi { color: %2; } #afisSatirlari { color: %3; }"_s.arg(
                      zemin.name(), vurgu.name(), yazi.name()));
    m_simge->setPixmap(simge(degisti ? u"gpp_bad"_s : u"draw"_s, vurgu).pixmap(22, 22));
    m_baslik->setText(degisti ? u"Belge değiştirildi: kaydedilen dosyada e-imza olmayacak"_s
                              : u"e-İmzalı belge"_s);
    QStringList satirlar;
    // The signer and certificate lines need a signer name, the time line only a time; the closing
    // line is always added, so the label is never empty.
    if (bilgi && !bilgi->imzaci.isEmpty()) {
        satirlar << u"İmzacı: "_s + bilgi->imzaci;
        satirlar << u"Sertifika: "_s + bilgi->yayinci;
    }
    if (bilgi && bilgi->zaman)
        satirlar << u"Zaman: "_s + zamanMetni(*bilgi->zaman);
    satirlar << u"İmza zinciri UYAP tarafından doğrulanır."_s;
    m_satirlar->setText(satirlar.join(u'\n'));
}

QString ImzaAfisi::metin() const
{
    return m_baslik->text() + u'\n' + m_satirlar->text();
}

} // namespace mirvane::gorunum
