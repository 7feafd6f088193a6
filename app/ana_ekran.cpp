#include "ana_ekran.h"

#include "belge_gorunumu.h"
#include "belge_listesi.h"
#include "ekran/dosya_gorunumu.h"
#include "ekran/simge.h"
#include "ileti_cubugu.h"
#include "karsilama.h"
#include "main.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr int listeGenisligi = 250;
constexpr int cekmeceGenisligi = 300;

// A view may be dropped from inside one of its own signals (the convert
// button, say): it goes once control is back in the event loop.
void birak(QWidget *gorunum)
{
    if (!gorunum)
        return;
    gorunum->hide();
    gorunum->setParent(nullptr);
    gorunum->deleteLater();
}

} // namespace

AnaEkran::AnaEkran(Diyaloglar &diyaloglar, QWidget *ust)
    : QWidget(ust), m_durum(new AnaEkranDurum(diyaloglar, this))
{
    setObjectName(u"anaEkran"_s);
    setAcceptDrops(true);

    // Top bar, left to right as the commands are used.
    auto *cubuk = new QWidget(this);
    cubuk->setObjectName(u"ustCubuk"_s);
    cubuk->setAttribute(Qt::WA_StyledBackground);
    m_menu = cubukDugmesi(u"menu"_s, u"Belgeler"_s, u"menu"_s);
    m_menu->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_geri = cubukDugmesi(u"geri"_s, u"Geri (Esc)"_s, u"arrow_back"_s);
    m_geri->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *baslik = new KisalanEtiket(cubuk);
    baslik->setObjectName(u"baslik"_s);
    QFont baslikYazisi = baslik->font();
    baslikYazisi.setPointSizeF(baslikYazisi.pointSizeF() * 1.25);
    baslikYazisi.setWeight(QFont::DemiBold);
    baslik->setFont(baslikYazisi);
    m_baslik = baslik;
    m_yeni = cubukDugmesi(u"yeniBelge"_s, u"Yeni belge"_s, u"note_add"_s);
    m_ac = cubukDugmesi(u"dosyaAc"_s, u"Dosya aç"_s, u"folder_open"_s);
    m_pdf = cubukDugmesi(u"pdfKaydet"_s, u"PDF olarak kaydet"_s, u"picture_as_pdf"_s);
    m_udf = cubukDugmesi(u"udfKaydet"_s, u"UDF olarak kaydet"_s, u"save"_s);
    auto *cubukYerlesimi = new QHBoxLayout(cubuk);
    cubukYerlesimi->setContentsMargins(8, 6, 8, 6);
    cubukYerlesimi->setSpacing(4);
    cubukYerlesimi->addWidget(m_menu);
    cubukYerlesimi->addWidget(m_geri);
    cubukYerlesimi->addSpacing(6);
    cubukYerlesimi->addWidget(m_baslik, 1);
    // Login, UYAP service and signing entries go here, before the save entries.
    for (QToolButton *d : {m_yeni, m_ac, m_pdf, m_udf})
        cubukYerlesimi->addWidget(d);

    m_liste = new BelgeListesi(this);
    m_liste->setFixedWidth(listeGenisligi);
    m_ayrac = new QWidget(this);
    m_ayrac->setObjectName(u"ayrac"_s);
    m_ayrac->setFixedWidth(1);
    m_ayrac->setAutoFillBackground(true);
    m_ayrac->setBackgroundRole(QPalette::Mid);

    m_icerik = new QStackedWidget(this);
    m_karsilama = new Karsilama(m_icerik);
    m_belgeGorunumu = new BelgeGorunumu(m_icerik);
    m_icerik->addWidget(m_karsilama);
    m_icerik->addWidget(m_belgeGorunumu);

    auto *govde = new QHBoxLayout;
    govde->setSpacing(0);
    govde->addWidget(m_liste);
    govde->addWidget(m_ayrac);
    govde->addWidget(m_icerik, 1);
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(0);
    yerlesim->addWidget(cubuk);
    yerlesim->addLayout(govde, 1);

    m_paragraf = new QPushButton(u"Paragraf"_s, this);
    m_paragraf->setObjectName(u"paragraf"_s);
    m_paragraf->setProperty("tur", u"dolu"_s);
    m_paragraf->setCursor(Qt::PointingHandCursor);
    m_paragraf->setToolTip(u"Belgenin sonuna boş paragraf ekle"_s);
    m_ileti = new IletiCubugu(this);

    // The drawer for narrow windows: a dimmed curtain and the list over it.
    m_perde = new QWidget(this);
    m_perde->setObjectName(u"perde"_s);
    m_perde->setAttribute(Qt::WA_StyledBackground);
    m_perde->installEventFilter(this);
    m_perde->hide();
    m_cekmece = new BelgeListesi(this);
    m_cekmece->setObjectName(u"cekmece"_s);
    m_cekmece->setAutoFillBackground(true);
    m_cekmece->hide();

    connect(m_menu, &QToolButton::clicked, this, &AnaEkran::cekmeceyiAc);
    connect(m_geri, &QToolButton::clicked, this, [this] { m_durum->geri(); });
    connect(m_yeni, &QToolButton::clicked, m_durum, &AnaEkranDurum::yeni);
    connect(m_ac, &QToolButton::clicked, this, [this] { m_durum->ac(); });
    connect(m_pdf, &QToolButton::clicked, this, [this] { m_durum->pdfKaydet(); });
    connect(m_udf, &QToolButton::clicked, this, [this] { m_durum->kaydet(); });
    connect(m_paragraf, &QPushButton::clicked, m_durum, &AnaEkranDurum::paragrafEkle);
    connect(m_karsilama, &Karsilama::acIstendi, this, [this] { m_durum->ac(); });
    connect(m_karsilama, &Karsilama::yeniIstendi, m_durum, &AnaEkranDurum::yeni);
    connect(m_karsilama, &Karsilama::sonBelgeIstendi, this,
            [this](const QString &yol) { m_durum->dosyaYolundanAc(yol); });
    connect(m_durum, &AnaEkranDurum::yoldanAcildi, m_karsilama, &Karsilama::sonBelgeEkle);
    connect(m_belgeGorunumu, &BelgeGorunumu::blokSecildi, this,
            [this](const Blok &blok) { m_durum->duzenle(blok); });
    connect(m_liste, &BelgeListesi::secildi, m_durum, &AnaEkranDurum::goster);
    connect(m_liste, &BelgeListesi::kaldirildi, m_durum, &AnaEkranDurum::kapat);
    connect(m_cekmece, &BelgeListesi::secildi, this, [this](int i) {
        cekmeceyiKapat();
        m_durum->goster(i);
    });
    connect(m_cekmece, &BelgeListesi::kaldirildi, m_durum, &AnaEkranDurum::kapat);
    connect(m_durum, &AnaEkranDurum::yenilendi, this, &AnaEkran::yenile);
    connect(m_durum, &AnaEkranDurum::iletiIstendi, m_ileti, &IletiCubugu::goster);

    const struct {
        QKeySequence tus;
        std::function<void()> is;
    } kisayollar[] = {
        {QKeySequence(Qt::Key_Escape), [this] { m_durum->geri(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Left), [this] { m_durum->geri(); }},
        {QKeySequence(Qt::Key_Back), [this] { m_durum->geri(); }},
        {QKeySequence::Open, [this] { m_durum->ac(); }},
        {QKeySequence::New, [this] { m_durum->yeni(); }},
        {QKeySequence::Save, [this] { m_durum->kaydet(); }},
    };
    for (const auto &k : kisayollar) {
        auto *kisayol = new QShortcut(k.tus, this);
        connect(kisayol, &QShortcut::activated, this, k.is);
    }
    // The mouse's back button anywhere in the window.
    qApp->installEventFilter(this);

    simgeleriYenile();
    yenile();
}

QToolButton *AnaEkran::cubukDugmesi(const QString &ad, const QString &metin,
                                    const QString &simgeAdi)
{
    auto *d = new QToolButton(this);
    d->setObjectName(ad);
    d->setText(metin);
    d->setToolTip(metin);
    d->setProperty("simge", simgeAdi);
    d->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    d->setAutoRaise(true);
    d->setCursor(Qt::PointingHandCursor);
    return d;
}

void AnaEkran::simgeleriYenile()
{
    const QColor renk = palette().color(QPalette::WindowText);
    for (QToolButton *d : {m_menu, m_geri, m_yeni, m_ac, m_pdf, m_udf}) {
        const QString ad = d->property("simge").toString();
        if (!ad.isEmpty())
            d->setIcon(simge(ad, renk));
    }
    m_paragraf->setIcon(simge(u"add"_s, palette().color(QPalette::HighlightedText)));
}

void AnaEkran::baslangiciPlanla(const QStringList &argumanlar)
{
    const BaslangicIstegi istek = baslangicIstegi(argumanlar);
    // Queued, so the window has drawn itself once before anything is read.
    QTimer::singleShot(0, this, [this, istek] {
        if (istek.dosyalar.size() == 1)
            m_durum->dosyaYolundanAc(istek.dosyalar.first());
        else if (!istek.dosyalar.isEmpty())
            m_durum->yollardanAc(istek.dosyalar);
        // The login and UYAP service screens that istek.ekran names are opened
        // by their own entries once they exist; other values do nothing.
    });
}

void AnaEkran::yenile()
{
    const AnaEkranDurum &d = *m_durum;
    const auto gorunum = d.gorunum();
    m_baslik->metniKoy(d.baslik());
    m_geri->setVisible(gorunum != AnaEkranDurum::Gorunum::karsilama);
    m_pdf->setVisible(gorunum == AnaEkranDurum::Gorunum::belge);
    m_udf->setVisible(gorunum == AnaEkranDurum::Gorunum::belge);

    switch (gorunum) {
    case AnaEkranDurum::Gorunum::karsilama:
        m_icerik->setCurrentWidget(m_karsilama);
        break;
    case AnaEkranDurum::Gorunum::belge:
        m_belgeGorunumu->goster(d.belge(), d.imzaBilgisi(), d.imzali());
        m_icerik->setCurrentWidget(m_belgeGorunumu);
        break;
    case AnaEkranDurum::Gorunum::dosya: {
        // A fresh view for every other file, so an unknown one gets its own pause.
        const QString kimlik = QString::number(d.secili()) + u':' + d.onizlemeAdi();
        if (!m_dosyaGorunumu || kimlik != m_dosyaKimligi) {
            birak(m_dosyaGorunumu);
            m_dosyaGorunumu = new DosyaGorunumu(
                *d.onizleme(), d.onizlemeAdi(),
                [this](const QString &metin) { m_durum->udfeCevir(metin); }, m_icerik);
            m_icerik->addWidget(m_dosyaGorunumu);
            m_dosyaKimligi = kimlik;
        }
        m_icerik->setCurrentWidget(m_dosyaGorunumu);
        break;
    }
    }
    if (gorunum != AnaEkranDurum::Gorunum::dosya && m_dosyaGorunumu) {
        birak(m_dosyaGorunumu);
        m_dosyaGorunumu = nullptr;
        m_dosyaKimligi.clear();
    }
    m_liste->goster(d.acikBelgeler(), d.secili());
    m_cekmece->goster(d.acikBelgeler(), d.secili());
    yerlesimiAyarla();
}

void AnaEkran::yerlesimiAyarla()
{
    const bool listeVar = !m_durum->acikBelgeler().isEmpty();
    const bool genis = width() >= genisEsik;
    m_liste->setVisible(listeVar && genis);
    m_ayrac->setVisible(listeVar && genis);
    m_menu->setVisible(listeVar && !genis);
    if (!listeVar || genis)
        cekmeceyiKapat();

    m_paragraf->setVisible(m_durum->gorunum() == AnaEkranDurum::Gorunum::belge &&
                           m_durum->paragrafEklenebilir());
    if (m_paragraf->isVisible()) {
        m_paragraf->adjustSize();
        const QRect alan = m_icerik->geometry();
        m_paragraf->move(alan.right() - m_paragraf->width() - 28,
                         alan.bottom() - m_paragraf->height() - 24);
        m_paragraf->raise();
    }
    if (m_perde->isVisible()) {
        m_perde->setGeometry(rect());
        m_cekmece->setGeometry(0, 0, std::min(cekmeceGenisligi, width() - 48), height());
    }
    m_ileti->raise();
}

void AnaEkran::cekmeceyiAc()
{
    if (m_durum->acikBelgeler().isEmpty() || width() >= genisEsik)
        return;
    m_perde->setGeometry(rect());
    m_perde->show();
    m_perde->raise();
    m_cekmece->setGeometry(0, 0, std::min(cekmeceGenisligi, width() - 48), height());
    m_cekmece->show();
    m_cekmece->raise();
}

void AnaEkran::cekmeceyiKapat()
{
    m_perde->hide();
    m_cekmece->hide();
}

void AnaEkran::resizeEvent(QResizeEvent *olay)
{
    QWidget::resizeEvent(olay);
    yerlesimiAyarla();
}

bool AnaEkran::eventFilter(QObject *nesne, QEvent *olay)
{
    if (nesne == m_perde && olay->type() == QEvent::MouseButtonRelease) {
        cekmeceyiKapat();
        return true;
    }
    if (olay->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(olay)->button() == Qt::BackButton && isActiveWindow()) {
        m_durum->geri();
        return true;
    }
    return QWidget::eventFilter(nesne, olay);
}

void AnaEkran::changeEvent(QEvent *olay)
{
    // Icons and the document's banner are drawn in the palette's colours.
    if (olay->type() == QEvent::PaletteChange) {
        simgeleriYenile();
        yenile();
    }
    QWidget::changeEvent(olay);
}

void AnaEkran::dragEnterEvent(QDragEnterEvent *olay)
{
    const QList<QUrl> adresler = olay->mimeData()->urls();
    if (std::any_of(adresler.cbegin(), adresler.cend(),
                    [](const QUrl &a) { return a.isLocalFile(); }))
        olay->acceptProposedAction();
}

void AnaEkran::dropEvent(QDropEvent *olay)
{
    QStringList yollar;
    for (const QUrl &adres : olay->mimeData()->urls()) {
        if (adres.isLocalFile())
            yollar << adres.toLocalFile();
    }
    olay->acceptProposedAction();
    m_durum->yollardanAc(yollar);
}

} // namespace mirvane
