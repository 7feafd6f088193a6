#include "altyapi/sinirlar.h"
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
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <span>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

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
    alan->setWidgetResizable(true);
    alan->setFrameShape(QFrame::NoFrame);
    alan->setWidget(icerik);
    return alan;
}

// Selectable text on a white sheet; monospace for data formats. The text is
// laid out in pieces, one per event-loop turn, so that megabytes of it never
// hold up the window.
class MetinPaneli : public QPlainTextEdit {
public:
    static constexpr qsizetype parca = 32 * 1024;
    // A line this long is shown broken (a single line of megabytes is laid
    // out as one, which takes seconds).
    static constexpr qsizetype enUzunSatir = 10000;

    MetinPaneli(const QString &metin, DosyaTuru tur, QWidget *ust)
        : QPlainTextEdit(ust), m_metin(gosterilecek(metin))
    {
        setObjectName(u"metinPaneli"_s);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setUndoRedoEnabled(false);
        const bool esAralikli =
            tur == DosyaTuru::csv || tur == DosyaTuru::xml || tur == DosyaTuru::json;
        QFont yaziTipi(esAralikli ? u"LiberationMono"_s : u"LiberationSerif"_s);
        yaziTipi.setPixelSize(15);
        setFont(yaziTipi);
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        setPalette(p);
        parcaEkle();
    }

    // Every piece is in.
    bool dolu() const { return m_konum >= m_metin.size(); }

private:
    static QString gosterilecek(const QString &metin)
    {
        if (metin.isEmpty())
            return u"(metin bulunamadı)"_s;
        QString sonuc;
        qsizetype kopyalanan = 0, satirBasi = 0;
        for (qsizetype i = 0; i < metin.size(); ++i) {
            if (metin[i] == u'\n') {
                satirBasi = i + 1;
            } else if (i - satirBasi >= enUzunSatir && !metin[i].isLowSurrogate()) {
                sonuc += QStringView(metin).sliced(kopyalanan, i - kopyalanan);
                sonuc += u'\n';
                kopyalanan = satirBasi = i;
            }
        }
        if (kopyalanan == 0)
            return metin;
        sonuc += QStringView(metin).sliced(kopyalanan);
        return sonuc;
    }

    void parcaEkle()
    {
        qsizetype n = std::min(parca, m_metin.size() - m_konum);
        if (n < m_metin.size() - m_konum && m_metin[m_konum + n - 1].isHighSurrogate())
            --n;
        QTextCursor imlec(document());
        imlec.movePosition(QTextCursor::End);
        imlec.insertText(m_metin.sliced(m_konum, n));
        m_konum += n;
        setProperty("dolu", dolu());
        if (m_konum < m_metin.size())
            QTimer::singleShot(0, this, [this] { parcaEkle(); });
    }

    QString m_metin;
    qsizetype m_konum = 0;
};

QWidget *metinPaneli(const QString &metin, DosyaTuru tur, QWidget *ust)
{
    return new MetinPaneli(metin, tur, ust);
}

} // namespace

QString DosyaIcerigi::boyutMetni(qint64 bayt)
{
    if (bayt < 1024)
        return QString::number(bayt) + u" bayt"_s;
    if (bayt >= 1048576)
        return QString::number(bayt / 1048576.0, 'f', 1).replace(u'.', u',') + u" MB"_s;
    return QString::number(qRound64(bayt / 1024.0)) + u" KB"_s;
}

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

DosyaIcerigi::DosyaIcerigi(std::shared_ptr<const HazirOnizleme> hazir, UdfeCevir udfeCevir,
                           QWidget *ust)
    : QWidget(ust)
{
    setObjectName(u"dosyaIcerigi"_s);
    const Onizleme &onizleme = hazir->onizleme;
    const QString &ad = hazir->ad;

    auto *simgeEtiketi = new QLabel(this);
    simgeEtiketi->setPixmap(
        simge(ikon(onizleme.tur), palette().color(QPalette::Highlight)).pixmap(32, 32));
    auto *baslik = yazi(ad, u"dosyaAdi"_s, this, 1.2);
    baslik->setWordWrap(false);
    baslik->setMinimumWidth(40);
    baslik->setText(baslik->fontMetrics().elidedText(ad, Qt::ElideRight, 900));
    baslik->setToolTip(ad);
    QFont kalin = baslik->font();
    kalin.setWeight(QFont::DemiBold);
    baslik->setFont(kalin);
    auto *altBaslik = yazi(turAdi(onizleme.tur) + u" · "_s + boyutMetni(hazir->veri.size()),
                           u"dosyaTuru"_s, this, 0.95);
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
    if (onizleme.metin && !onizleme.metin->trimmed().isEmpty()) {
        auto *cevir = new QPushButton(u"UDF'ye çevir ve düzenle"_s, this);
        cevir->setObjectName(u"udfeCevir"_s);
        cevir->setProperty("tur", u"cizgili"_s);
        cevir->setIcon(simge(u"edit_document"_s, palette().color(QPalette::Highlight)));
        cevir->setCursor(Qt::PointingHandCursor);
        connect(cevir, &QPushButton::clicked, this,
                [udfeCevir, metin = *onizleme.metin] { udfeCevir(metin); });
        sutun->addWidget(cevir, 0, Qt::AlignLeft);
    }
    sutun->addWidget(govde(*hazir, udfeCevir), 1);
}

QWidget *DosyaIcerigi::govde(const HazirOnizleme &hazir, const UdfeCevir &udfeCevir)
{
    const Onizleme &onizleme = hazir.onizleme;
    if (onizleme.tur == DosyaTuru::pdf)
        return new PdfSayfalari(hazir.veri, this);
    if (onizleme.tur == DosyaTuru::imz)
        return imzaKabi(hazir, udfeCevir);

    const bool sadeceMetin =
        onizleme.metin && onizleme.gorseller.isEmpty() && onizleme.liste.isEmpty();
    if (sadeceMetin)
        return metinPaneli(*onizleme.metin, onizleme.tur, this);

    auto *icerik = new QWidget;
    auto *sutun = new QVBoxLayout(icerik);
    sutun->setContentsMargins(0, 0, 0, 80);
    sutun->setSpacing(0);
    for (const QImage &resim : hazir.resimler) {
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
    // A row is a few widgets: an archive of a hundred thousand entries would
    // hold the window for minutes.
    const qsizetype satirSayisi = std::min<qsizetype>(onizleme.liste.size(), sinir::listeSatiri);
    for (const QString &satir : std::span(onizleme.liste.constData(), satirSayisi)) {
        auto *oge = new QWidget(icerik);
        oge->setObjectName(u"listeSatiri"_s);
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
    if (satirSayisi < onizleme.liste.size())
        sutun->addWidget(yazi(u"… ve %1 girdi daha (burada gösterilmiyor)."_s.arg(
                                  onizleme.liste.size() - satirSayisi),
                              u"listeDevami"_s, icerik));
    if (onizleme.metin)
        sutun->addWidget(metinPaneli(*onizleme.metin, onizleme.tur, icerik));
    if (onizleme.gorseller.isEmpty() && onizleme.liste.isEmpty() && !onizleme.metin)
        sutun->addWidget(yazi(u"Bu tür için önizleme yok. Dosya yine de e-imza ile imzalanabilir "
                              u"(.imz)."_s,
                              u"onizlemeYok"_s, icerik));
    sutun->addStretch(1);
    return kaydirilabilir(icerik, this);
}

QWidget *DosyaIcerigi::imzaKabi(const HazirOnizleme &hazir, const UdfeCevir &udfeCevir)
{
    const std::optional<ImzIcerik> &kap = hazir.kap;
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
    metinler->addWidget(yazi(satirlar.join(u'\n'), u"imzaSatirlari"_s, kart));
    auto *kartYerlesimi = new QHBoxLayout(kart);
    kartYerlesimi->setContentsMargins(14, 12, 14, 12);
    kartYerlesimi->addWidget(simgeEtiketi, 0, Qt::AlignTop);
    kartYerlesimi->addLayout(metinler, 1);
    sutun->addWidget(kart);
    auto *sonuc = new ImzaSonucuGorunumu(icerik);
    sonuc->denetle(hazir.veri);
    sutun->addWidget(sonuc);

    if (hazir.ic) {
        auto *ic = new DosyaIcerigi(hazir.ic, udfeCevir, icerik);
        ic->setObjectName(u"icIcerik"_s);
        ic->setFixedHeight(640);
        sutun->addWidget(ic);
    }
    sutun->addStretch(1);
    return kaydirilabilir(icerik, this);
}

} // namespace mirvane
