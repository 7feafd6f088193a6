/*
 * Builds the content panel of a file preview. A header row holds the kind's symbol, the elided
 * name, and a kind-and-size line, followed by an optional notice and, when the preview has
 * non-blank text, a button that hands that text to the UdfeCevir callback. The body below is
 * chosen by kind. PDFs get the page list. Signature containers get a card with signer and time, a
 * check result, and a nested panel for any content they carry. Other kinds stack decoded pictures,
 * list entries and text in a scroll area.
 */
#include "cekirdek/imza_bilgi.h"
#include "imza_sonucu.h"
#include "dosya_gorunumu.h"
#include "olcekli_resim.h"
#include "resim_coz.h"
#include "simge.h"
#include "zaman_metni.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Makes a wrapping label whose text can be selected with the mouse. oran scales the point size,
// e.g. 1.2 turns 10 pt into 12 pt; at 1.0 the font is left alone.
QLabel *yazi(const QString &metin, const QString &ad, QWidget *ust, qreal oran = 1.0)
{
    auto *etiket = new QLabel(metin, ust);
    etiket->setObjectName(ad);
    etiket->setWordWrap(true);
    etiket->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (oran != 1.0) {
        QFont f = etiket->font();
        f.setPointSizeF(f.pointSizeF() * oran);
        etiket->setFont(f);
    }
    return etiket;
}

QWidget *kaydirilabilir(QWidget *icerik, QWidget *ust)
{
    auto *alan = new QScrollArea(ust);
    // The inner widget follows the area's size, so long labels wrap instead of scrolling sideways.
    alan->setWidgetResizable(true);
    alan->setFrameShape(QFrame::NoFrame);
    alan->setWidget(icerik);
    return alan;
}

// Selectable text on a white sheet; monospace for data formats.
QWidget *metinPaneli(const QString &metin, DosyaTuru tur, QWidget *ust)
{
    auto *panel = new QPlainTextEdit(ust);
    panel->setObjectName(u"metinPaneli"_s);
    panel->setReadOnly(true);
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // CSV, XML and JSON are shown monospaced, and every other kind in serif.
    const bool esAralikli =
        tur == DosyaTuru::csv || tur == DosyaTuru::xml || tur == DosyaTuru::json;
    QFont yaziTipi(esAralikli ? u"LiberationMono"_s : u"LiberationSerif"_s);
    yaziTipi.setPixelSize(15);
    panel->setFont(yaziTipi);
    // White paper and black text are used whatever the application palette is.
    QPalette p = panel->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    panel->setPalette(p);
    // An empty text shows a placeholder line instead of a blank sheet.
    panel->setPlainText(metin.isEmpty() ? u"(metin bulunamadı)"_s : metin);
    return panel;
}

} // namespace

// Counts below 1024 are shown as exact bytes. From 1048576 up, one decimal with a comma is shown,
// e.g. 1572864 gives "1,5 MB". Between the two, the value is rounded to whole KB, e.g. 1536 gives
// 2 KB and 1048575 gives 1024 KB.
QString DosyaIcerigi::boyutMetni(qint64 bayt)
{
    if (bayt < 1024)
        return QString::number(bayt) + u" bayt"_s;
    if (bayt >= 1048576)
        return QString::number(bayt / 1048576.0, 'f', 1).replace(u'.', u',') + u" MB"_s;
    return QString::number(qRound64(bayt / 1024.0)) + u" KB"_s;
}

// udf and bilinmeyen fall through to the generic draft symbol.
QString DosyaIcerigi::ikon(DosyaTuru tur)
{
    switch (tur) {
    case DosyaTuru::pdf:
        return u"picture_as_pdf"_s;
    case DosyaTuru::docx:
    case DosyaTuru::doc:
    case DosyaTuru::odt:
    case DosyaTuru::rtf:
    case DosyaTuru::txt:
        return u"description"_s;
    case DosyaTuru::xlsx:
    case DosyaTuru::xls:
    case DosyaTuru::csv:
        return u"table"_s;
    case DosyaTuru::pptx:
    case DosyaTuru::ppt:
        return u"slideshow"_s;
    case DosyaTuru::jpg:
    case DosyaTuru::png:
    case DosyaTuru::gif:
    case DosyaTuru::bmp:
    case DosyaTuru::webp:
    case DosyaTuru::tif:
    case DosyaTuru::heic:
        return u"image"_s;
    case DosyaTuru::zip:
    case DosyaTuru::eyp:
        return u"folder_zip"_s;
    case DosyaTuru::json:
        return u"data_object"_s;
    case DosyaTuru::eml:
        return u"mail"_s;
    case DosyaTuru::imz:
        return u"verified"_s;
    case DosyaTuru::xml:
    case DosyaTuru::html:
        return u"code"_s;
    case DosyaTuru::udf:
    case DosyaTuru::bilinmeyen:
        break;
    }
    return u"draft"_s;
}

DosyaIcerigi::DosyaIcerigi(const QByteArray &veri, const QString &ad, UdfeCevir udfeCevir,
                           QWidget *ust)
    : QWidget(ust)
{
    setObjectName(u"dosyaIcerigi"_s);
    // The preview is computed here, on the thread building the panel.
    const Onizleme onizleme = onizle(veri, ad);

    auto *simgeEtiketi = new QLabel(this);
    simgeEtiketi->setPixmap(
        simge(ikon(onizleme.tur), palette().color(QPalette::Highlight)).pixmap(32, 32));
    auto *baslik = yazi(ad, u"dosyaAdi"_s, this, 1.2);
    // Wrapping is turned off so the name stays on one line. It is elided at 900 px, with the full
    // name kept in the tooltip.
    baslik->setWordWrap(false);
    baslik->setMinimumWidth(40);
    baslik->setText(baslik->fontMetrics().elidedText(ad, Qt::ElideRight, 900));
    baslik->setToolTip(ad);
    QFont kalin = baslik->font();
    kalin.setWeight(QFont::DemiBold);
    baslik->setFont(kalin);
    auto *altBaslik =
        yazi(turAdi(onizleme.tur) + u" · "_s + boyutMetni(veri.size()), u"dosyaTuru"_s, this, 0.95);
    altBaslik->setForegroundRole(QPalette::PlaceholderText);
    auto *basliklar = new QVBoxLayout;
    basliklar->setSpacing(2);
    basliklar->addWidget(baslik);
    basliklar->addWidget(altBaslik);
    auto *ustSatir = new QHBoxLayout;
    ustSatir->setSpacing(12);
    ustSatir->addWidget(simgeEtiketi, 0, Qt::AlignTop);
    ustSatir->addLayout(basliklar, 1);

    auto *sutun = new QVBoxLayout(this);
    sutun->setContentsMargins(20, 16, 20, 0);
    sutun->setSpacing(10);
    sutun->addLayout(ustSatir);
    if (onizleme.notu)
        sutun->addWidget(yazi(*onizleme.notu, u"not"_s, this, 0.9));
    // Text that is only whitespace offers no conversion.
    if (onizleme.metin && !onizleme.metin->trimmed().isEmpty()) {
        auto *cevir = new QPushButton(u"UDF'ye çevir ve düzenle"_s, this);
        cevir->setObjectName(u"udfeCevir"_s);
        cevir->setProperty("tur", u"cizgili"_s);
        cevir->setIcon(simge(u"edit_document"_s, palette().color(QPalette::Highlight)));
        cevir->setCursor(Qt::PointingHandCursor);
        // The lambda holds its own copies of the callback and the text, so the button still works
        // after onizleme goes out of scope.
        connect(cevir, &QPushButton::clicked, this,
                [udfeCevir, metin = *onizleme.metin] { udfeCevir(metin); });
        sutun->addWidget(cevir, 0, Qt::AlignLeft);
    }
    // Stretch factor 1 lets the body take all the height below the header.
    sutun->addWidget(govde(veri, ad, onizleme, udfeCevir), 1);
}

QWidget *DosyaIcerigi::govde(const QByteArray &veri, const QString &ad, const Onizleme &onizleme,
                             const UdfeCevir &udfeCevir)
{
    // PDFs and signature containers have their own bodies and skip the generic stack.
    if (onizleme.tur == DosyaTuru::pdf)
        return new PdfSayfalari(veri, this);
    if (onizleme.tur == DosyaTuru::imz)
        return imzaKabi(veri, ad, udfeCevir);

    // Plain text with no pictures and no list gets the bare text panel, which scrolls on its own
    // without an extra scroll area.
    const bool sadeceMetin =
        onizleme.metin && onizleme.gorseller.isEmpty() && onizleme.liste.isEmpty();
    if (sadeceMetin)
        return metinPaneli(*onizleme.metin, onizleme.tur, this);

    auto *icerik = new QWidget;
    auto *sutun = new QVBoxLayout(icerik);
    // The 80 px bottom margin leaves empty space below the last item.
    sutun->setContentsMargins(0, 0, 0, 80);
    sutun->setSpacing(0);
    for (const QByteArray &g : onizleme.gorseller) {
        const QImage resim = resimCoz(g);
        // A picture that does not decode gets a notice instead, worded specially for HEIC.
        if (resim.isNull()) {
            sutun->addWidget(yazi(onizleme.tur == DosyaTuru::heic
                                      ? u"HEIC fotoğrafının önizlemesi bu cihazda gösterilemiyor; "
                                        u"dosya yine de imzalanabilir."_s
                                      : u"Görsel gösterilemedi; dosya yine de imzalanabilir."_s,
                                  u"gorselYok"_s, icerik));
            continue;
        }
        auto *kutu = new QWidget(icerik);
        auto *kenar = new QVBoxLayout(kutu);
        kenar->setContentsMargins(8, 8, 8, 8);
        auto *r = new OlcekliResim(resim, false, kutu);
        r->setObjectName(u"gorsel"_s);
        kenar->addWidget(r);
        sutun->addWidget(kutu);
    }
    const QColor simgeRengi = palette().color(QPalette::WindowText);
    for (const QString &satir : onizleme.liste) {
        auto *oge = new QWidget(icerik);
        oge->setObjectName(u"listeSatiri"_s);
        // An entry ending in '/' is shown as a folder. The klasor property lets the style sheet
        // tell folders and files apart.
        const bool klasor = satir.endsWith(u'/');
        oge->setProperty("klasor", klasor);
        auto *s = new QHBoxLayout(oge);
        s->setContentsMargins(4, 3, 4, 3);
        auto *i = new QLabel(oge);
        i->setPixmap(simge(klasor ? u"folder"_s : u"draft"_s, simgeRengi).pixmap(18, 18));
        s->addWidget(i);
        s->addWidget(yazi(satir, u"satirMetni"_s, oge), 1);
        sutun->addWidget(oge);
    }
    // The text panel comes after the pictures and list entries.
    if (onizleme.metin)
        sutun->addWidget(metinPaneli(*onizleme.metin, onizleme.tur, icerik));
    // A preview with no pictures, list or text at all gets the no-preview notice.
    if (onizleme.gorseller.isEmpty() && onizleme.liste.isEmpty() && !onizleme.metin)
        sutun->addWidget(yazi(u"Bu tür için önizleme yok. Dosya yine de e-imza ile imzalanabilir "
                              u"(.imz)."_s,
                              u"onizlemeYok"_s, icerik));
    // The stretch keeps the items packed at the top when they are shorter than the view.
    sutun->addStretch(1);
    return kaydirilabilir(icerik, this);
}

QWidget *DosyaIcerigi::imzaKabi(const QByteArray &veri, const QString &ad,
                                const UdfeCevir &udfeCevir)
{
    // When imzCoz gives nothing, the card keeps the "could not be decoded" title and no rows.
    const std::optional<ImzIcerik> kap = imzCoz(veri);
    auto *icerik = new QWidget;
    auto *sutun = new QVBoxLayout(icerik);
    sutun->setContentsMargins(0, 0, 0, 80);

    auto *kart = new QFrame(icerik);
    kart->setObjectName(u"imzaKarti"_s);
    kart->setFrameShape(QFrame::StyledPanel);
    auto *simgeEtiketi = new QLabel(kart);
    simgeEtiketi->setPixmap(
        simge(u"verified"_s, palette().color(QPalette::Highlight)).pixmap(28, 28));
    QString baslik = u"İmza kabı çözülemedi"_s;
    QStringList satirlar;
    if (kap) {
        baslik = u"e-İmzalı dosya"_s;
        // A container without embedded content is a detached signature, and the title says so.
        if (!kap->icerik)
            baslik += u" (ayrık imza: içerik dosyada yok)"_s;
        if (!kap->imzaci.isEmpty())
            satirlar << u"İmzacı: "_s + kap->imzaci;
        if (kap->zaman)
            satirlar << u"Zaman: "_s + zamanMetni(*kap->zaman);
    }
    auto *baslikEtiketi = yazi(baslik, u"imzaBasligi"_s, kart, 1.1);
    QFont kalin = baslikEtiketi->font();
    kalin.setWeight(QFont::DemiBold);
    baslikEtiketi->setFont(kalin);
    auto *metinler = new QVBoxLayout;
    metinler->addWidget(baslikEtiketi);
    // Known facts go on separate lines. The label is empty when neither the signer nor the time is
    // known.
    metinler->addWidget(yazi(satirlar.join(u'\n'), u"imzaSatirlari"_s, kart));
    auto *kartYerlesimi = new QHBoxLayout(kart);
    kartYerlesimi->setContentsMargins(14, 12, 14, 12);
    kartYerlesimi->addWidget(simgeEtiketi, 0, Qt::AlignTop);
    kartYerlesimi->addLayout(metinler, 1);
    sutun->addWidget(kart);
    auto *sonuc = new ImzaSonucuGorunumu(icerik);
    // The check is given the whole container bytes, not only the extracted content.
    sonuc->denetle(veri);
    sutun->addWidget(sonuc);

    if (kap && kap->icerik) {
        static const QRegularExpression uzanti(u"\\.(imz|p7m|p7s)$"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        // The nested panel is a full DosyaIcerigi for the carried content. The name loses its
        // container extension, e.g. "rapor.pdf.p7m" becomes "rapor.pdf".
        auto *ic = new DosyaIcerigi(*kap->icerik, QString(ad).remove(uzanti), udfeCevir, icerik);
        ic->setObjectName(u"icIcerik"_s);
        // The nested panel gets a fixed 640 px height inside the outer scrolling column.
        ic->setFixedHeight(640);
        sutun->addWidget(ic);
    }
    sutun->addStretch(1);
    return kaydirilabilir(icerik, this);
}

} // namespace mirvane
