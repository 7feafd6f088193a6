/*
 * Builds the main window's widget: a top bar of tool buttons, a body of document list, one-pixel
 * separator and stacked content, and floating pieces laid over it (the paragraph button, the
 * message bar, and a drawer list over a curtain for narrow windows). Every command is forwarded to
 * the AnaEkranDurum it owns, which holds the state; when that emits yenilendi, yenile reads the
 * view, title, flags and open documents back and redraws, and yerlesimiAyarla then places the
 * width-dependent pieces. Closing is two-phase: the first close event is ignored while
 * kapatmayiSor awaits the state's answer, and a second close, with m_kapanabilir set, is accepted.
 */
#include "ana_ekran.h"

#include "belge_gorunumu.h"
#include "belge_listesi.h"
#include "ekran/dosya_gorunumu.h"
#include "ekran/simge.h"
#include "ileti_cubugu.h"
#include "karsilama.h"
#include "main.h"
#include "uyap_penceresi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Fixed width of the side list, shown only in wide windows.
constexpr int listeGenisligi = 250;
// Upper bound of the drawer's width; it also leaves 48 px of curtain visible, so a 320 px window
// gets min(300, 272) = 272.
constexpr int cekmeceGenisligi = 300;

// A view may be dropped from inside one of its own signals (the convert
// button, say): it goes once control is back in the event loop.
void birak(QWidget *gorunum)
{
    // Null is accepted so callers can pass a view that was never made.
    if (!gorunum)
        return;
    // Hidden and detached from its parent at once so it stops showing now; only the deletion waits
    // for the event loop.
    gorunum->hide();
    gorunum->setParent(nullptr);
    gorunum->deleteLater();
}

} // namespace

// m_durum is parented to this screen, so it lives exactly as long as the screen.
AnaEkran::AnaEkran(Diyaloglar &diyaloglar, QWidget *ust)
    : QWidget(ust), m_durum(new AnaEkranDurum(diyaloglar, this))
{
    setObjectName(u"anaEkran"_s);
    setAcceptDrops(true);

    // The floating widgets come after the layout's widgets so they start above them;
    // simgeleriYenile and yenile run last because they touch every button.
    QWidget *cubuk = ustCubuguKur();
    QLayout *govde = govdeyiKur();
    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setContentsMargins(0, 0, 0, 0);
    yerlesim->setSpacing(0);
    yerlesim->addWidget(cubuk);
    yerlesim->addLayout(govde, 1);
    ustteDuranlariKur();

    komutlariBagla();
    kisayollariKur();
    // The mouse's back button anywhere in the window; the window's close
    // button, Alt+F4 and Ctrl+Q go through the same question as every other
    // way out.
    qApp->installEventFilter(this);

    simgeleriYenile();
    yenile();
}

QWidget *AnaEkran::ustCubuguKur()
{
    // Left to right as the commands are used.
    auto *cubuk = new QWidget(this);
    cubuk->setObjectName(u"ustCubuk"_s);
    cubuk->setAttribute(Qt::WA_StyledBackground);
    // The menu button opens the drawer; yerlesimiAyarla shows it only in narrow windows with open
    // documents.
    m_menu = cubukDugmesi(u"menu"_s, u"Belgeler"_s, u"menu"_s);
    m_menu->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_geri = cubukDugmesi(u"geri"_s, u"Geri (Esc)"_s, u"arrow_back"_s);
    m_geri->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *baslik = new KisalanEtiket(cubuk);
    baslik->setObjectName(u"baslik"_s);
    QFont baslikYazisi = baslik->font();
    // The title is a quarter larger than the default font: 10 pt becomes 12.5 pt.
    baslikYazisi.setPointSizeF(baslikYazisi.pointSizeF() * 1.25);
    baslikYazisi.setWeight(QFont::DemiBold);
    baslik->setFont(baslikYazisi);
    m_baslik = baslik;
    m_geriAl = cubukDugmesi(u"geriAl"_s, u"Geri al (Ctrl+Z)"_s, u"undo"_s);
    m_geriAl->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_yinele = cubukDugmesi(u"yinele"_s, u"Yinele (Ctrl+Shift+Z)"_s, u"redo"_s);
    m_yinele->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_yeni = cubukDugmesi(u"yeniBelge"_s, u"Yeni belge"_s, u"note_add"_s);
    m_ac = cubukDugmesi(u"dosyaAc"_s, u"Dosya aç"_s, u"folder_open"_s);
    m_imzala = cubukDugmesi(u"imzala"_s, u"e-İmza ile imzala"_s, u"draw"_s);
    m_tumunuImzala =
        cubukDugmesi(u"tumunuImzala"_s, u"Tümünü imzala (tek PIN)"_s, u"contract_edit"_s);
    m_pdf = cubukDugmesi(u"pdfKaydet"_s, u"PDF olarak kaydet"_s, u"picture_as_pdf"_s);
    m_udf = cubukDugmesi(u"udfKaydet"_s, u"UDF olarak kaydet"_s, u"save"_s);
    m_uyap = cubukDugmesi(u"uyapHizmeti"_s, u"UYAP e-imza hizmeti (Adalet E-İmza uyumlu)"_s, u"gavel"_s);
    m_uyap->setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto *yerlesim = new QHBoxLayout(cubuk);
    yerlesim->setContentsMargins(8, 6, 8, 6);
    yerlesim->setSpacing(4);
    yerlesim->addWidget(m_menu);
    yerlesim->addWidget(m_geri);
    yerlesim->addSpacing(6);
    yerlesim->addWidget(m_baslik, 1);
    // Login, UYAP service and signing entries go before the save entries.
    yerlesim->addWidget(m_uyap);
    // These follow the UYAP button, so they sit to its right in this order.
    for (QToolButton *d :
         {m_geriAl, m_yinele, m_yeni, m_ac, m_imzala, m_tumunuImzala, m_pdf, m_udf})
        yerlesim->addWidget(d);
    return cubuk;
}

QLayout *AnaEkran::govdeyiKur()
{
    m_liste = new BelgeListesi(this);
    m_liste->setFixedWidth(listeGenisligi);
    // A one-pixel line in the palette's Mid colour between list and content.
    m_ayrac = new QWidget(this);
    m_ayrac->setObjectName(u"ayrac"_s);
    m_ayrac->setFixedWidth(1);
    m_ayrac->setAutoFillBackground(true);
    m_ayrac->setBackgroundRole(QPalette::Mid);

    // The stack holds the welcome page and the document view; yenile adds a file view to it when
    // one is needed.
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
    return govde;
}

void AnaEkran::ustteDuranlariKur()
{
    // Not in any layout: yerlesimiAyarla moves it over the content's bottom-right corner.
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
    // A second list fed the same data as m_liste by yenile.
    m_cekmece = new BelgeListesi(this);
    m_cekmece->setObjectName(u"cekmece"_s);
    m_cekmece->setAutoFillBackground(true);
    m_cekmece->hide();
}

void AnaEkran::komutlariBagla()
{
    // Lambdas capture the state pointer by value; the state is this screen's child, so it outlives
    // every connection made here.
    AnaEkranDurum *d = m_durum;
    connect(m_menu, &QToolButton::clicked, this, &AnaEkran::cekmeceyiAc);
    connect(m_geri, &QToolButton::clicked, this, [d] { d->geri(); });
    connect(m_geriAl, &QToolButton::clicked, d, &AnaEkranDurum::geriAl);
    connect(m_yinele, &QToolButton::clicked, d, &AnaEkranDurum::yinele);
    connect(m_yeni, &QToolButton::clicked, this, [d] { d->yeni(); });
    connect(m_ac, &QToolButton::clicked, this, [d] { d->ac(); });
    connect(m_uyap, &QToolButton::clicked, this, &AnaEkran::uyapPenceresiniAc);
    connect(m_pdf, &QToolButton::clicked, this, [d] { d->pdfKaydet(); });
    connect(m_udf, &QToolButton::clicked, this, [d] { d->kaydet(); });
    connect(m_imzala, &QToolButton::clicked, this, [d] { d->imzala(); });
    connect(m_tumunuImzala, &QToolButton::clicked, this, [d] { d->tumunuImzala(); });
    connect(m_paragraf, &QPushButton::clicked, d, &AnaEkranDurum::paragrafEkle);
    connect(m_karsilama, &Karsilama::acIstendi, this, [d] { d->ac(); });
    connect(m_karsilama, &Karsilama::yeniIstendi, this, [d] { d->yeni(); });
    connect(m_karsilama, &Karsilama::sonBelgeIstendi, this,
            [d](const QString &yol) { d->dosyaYolundanAc(yol); });
    // Documents opened from a path join the welcome page's recent list.
    connect(d, &AnaEkranDurum::yoldanAcildi, m_karsilama, &Karsilama::sonBelgeEkle);
    connect(m_belgeGorunumu, &BelgeGorunumu::blokSecildi, this,
            [d](const Blok &blok) { d->duzenle(blok); });
    connect(m_liste, &BelgeListesi::secildi, this, [d](int i) { d->goster(i); });
    connect(m_liste, &BelgeListesi::kaldirildi, this, [d](int i) { d->kapat(i); });
    // The drawer closes before the selection is shown, so it never covers the document.
    connect(m_cekmece, &BelgeListesi::secildi, this, [this, d](int i) {
        cekmeceyiKapat();
        d->goster(i);
    });
    connect(m_cekmece, &BelgeListesi::kaldirildi, this, [d](int i) { d->kapat(i); });
    connect(d, &AnaEkranDurum::yenilendi, this, &AnaEkran::yenile);
    connect(d, &AnaEkranDurum::iletiIstendi, m_ileti, &IletiCubugu::goster);
}

void AnaEkran::kisayollariKur()
{
    AnaEkranDurum *d = m_durum;
    // Several keys share one action: Escape, Alt+Left and the Back key all go back, and
    // Ctrl+Shift+Z and Ctrl+Y both redo; Ctrl+Q closes the window and so meets the same close
    // question.
    const struct {
        QKeySequence tus;
        std::function<void()> is;
    } kisayollar[] = {
        {QKeySequence(Qt::Key_Escape), [d] { d->geri(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Left), [d] { d->geri(); }},
        {QKeySequence(Qt::Key_Back), [d] { d->geri(); }},
        {QKeySequence::Open, [d] { d->ac(); }},
        {QKeySequence::New, [d] { d->yeni(); }},
        {QKeySequence::Save, [d] { d->kaydet(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), [d] { d->geriAl(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [d] { d->yinele(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), [d] { d->yinele(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { window()->close(); }},
    };
    for (const auto &k : kisayollar) {
        auto *kisayol = new QShortcut(k.tus, this);
        connect(kisayol, &QShortcut::activated, this, k.is);
    }
}

QCoro::Task<> AnaEkran::kapatmayiSor()
{
    // A second close attempt while the first answer is awaited asks nothing.
    if (m_kapanisSoruluyor)
        co_return;
    m_kapanisSoruluyor = true;
    // The await can outlast the screen; after it, nothing of this is touched unless the guard
    // still holds it.
    QPointer<AnaEkran> ben(this);
    const bool kapansin = co_await m_durum->kapanabilir();
    if (!ben)
        co_return;
    // Cleared only here, so a refused close lets the next attempt ask again.
    m_kapanisSoruluyor = false;
    if (kapansin) {
        m_kapanabilir = true;
        // After the close event that started the question has returned: Qt
        // ignores a close asked for from inside one.
        QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
    }
}

// The text doubles as tooltip, and the icon name is kept in the "simge" property so
// simgeleriYenile can recolour it; callers switch some buttons to icon only.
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

void AnaEkran::uyapPenceresiniAc()
{
    // Messages from the UYAP window appear in this screen's message bar.
    uyapHizmetiPenceresi(this, [this](const QString &metin) { m_ileti->goster(metin); });
}

void AnaEkran::simgeleriYenile()
{
    // The UYAP button is outside the loop below and gets its icon directly in the same text
    // colour.
    m_uyap->setIcon(simge(u"gavel"_s, palette().color(QPalette::WindowText)));
    const QColor renk = palette().color(QPalette::WindowText);
    for (QToolButton *d : {m_menu, m_geri, m_geriAl, m_yinele, m_yeni, m_ac, m_imzala,
                           m_tumunuImzala, m_pdf, m_udf}) {
        const QString ad = d->property("simge").toString();
        if (!ad.isEmpty())
            d->setIcon(simge(ad, renk));
    }
    // The paragraph button uses HighlightedText, as its "dolu" style is a filled one.
    m_paragraf->setIcon(simge(u"add"_s, palette().color(QPalette::HighlightedText)));
}

void AnaEkran::baslangiciPlanla(const QStringList &argumanlar)
{
    const BaslangicIstegi istek = baslangicIstegi(argumanlar);
    // Queued, so the window has drawn itself once before anything is read.
    QTimer::singleShot(0, this, [this, istek] {
        // One file goes through the single-path opener, several through the list opener; an empty
        // list opens nothing.
        if (istek.dosyalar.size() == 1)
            m_durum->dosyaYolundanAc(istek.dosyalar.first());
        else if (!istek.dosyalar.isEmpty())
            m_durum->yollardanAc(istek.dosyalar);
        // The login and UYAP service screens that istek.ekran names are opened
        // by their own entries once they exist; other values do nothing.
        if (istek.ekran == u"uyap")
            uyapPenceresiniAc();
    });
}

void AnaEkran::yenile()
{
    const AnaEkranDurum &d = *m_durum;
    const auto gorunum = d.gorunum();
    m_baslik->metniKoy(d.baslik());
    // Back is offered everywhere but the welcome page.
    m_geri->setVisible(gorunum != AnaEkranDurum::Gorunum::karsilama);
    const bool belgeVar = gorunum == AnaEkranDurum::Gorunum::belge;
    // Undo, redo and both save buttons exist only for a document; undo and redo are then enabled
    // separately by history.
    for (QWidget *w : {static_cast<QWidget *>(m_geriAl), static_cast<QWidget *>(m_yinele),
                       static_cast<QWidget *>(m_pdf), static_cast<QWidget *>(m_udf)})
        w->setVisible(belgeVar);
    m_geriAl->setEnabled(d.geriAlinabilir());
    m_imzala->setVisible(d.imzalanabilir());
    m_tumunuImzala->setVisible(d.tumuImzalanabilir());
    m_yinele->setEnabled(d.yinelenebilir());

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
            // On the first file birak receives null and does nothing.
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
    // Leaving the file view drops it, so coming back builds a fresh one.
    if (gorunum != AnaEkranDurum::Gorunum::dosya && m_dosyaGorunumu) {
        birak(m_dosyaGorunumu);
        m_dosyaGorunumu = nullptr;
        m_dosyaKimligi.clear();
    }
    const QList<bool> kaydedilmemis = d.kaydedilmemisGirdiler();
    m_liste->goster(d.acikBelgeler(), d.secili(), kaydedilmemis);
    m_cekmece->goster(d.acikBelgeler(), d.secili(), kaydedilmemis);
    yerlesimiAyarla();
}

void AnaEkran::yerlesimiAyarla()
{
    // genisEsik decides between the side list (wide) and the menu button with drawer (narrow);
    // without open documents neither shows.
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
        // The button sits 28 px from the content's right edge and 24 px from its bottom.
        m_paragraf->move(alan.right() - m_paragraf->width() - 28,
                         alan.bottom() - m_paragraf->height() - 24);
        m_paragraf->raise();
    }
    // Messages stand above the floating button, not over it.
    m_ileti->altBoslukKoy(m_paragraf->isVisible() ? height() - m_paragraf->y() + 8 : 16);
    // An open drawer follows the window's size; a closed one is sized when it next opens.
    if (m_perde->isVisible()) {
        m_perde->setGeometry(rect());
        m_cekmece->setGeometry(0, 0, std::min(cekmeceGenisligi, width() - 48), height());
    }
    // Raised last, so messages stay above the button and the drawer.
    m_ileti->raise();
}

void AnaEkran::cekmeceyiAc()
{
    // Same condition under which the menu button is hidden, so a shortcut or stale click cannot
    // open it in a wide window.
    if (m_durum->acikBelgeler().isEmpty() || width() >= genisEsik)
        return;
    m_perde->setGeometry(rect());
    // The curtain is raised before the drawer so the drawer ends up on top of it.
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

void AnaEkran::closeEvent(QCloseEvent *olay)
{
    kapanisiDenetle(olay);
}

void AnaEkran::kapanisiDenetle(QCloseEvent *olay)
{
    // Asked once per attempt; the window closes itself once every document
    // with unsaved changes has been answered.
    if (m_kapanabilir) {
        olay->accept();
        return;
    }
    olay->ignore();
    kapatmayiSor();
}

bool AnaEkran::eventFilter(QObject *nesne, QEvent *olay)
{
    // The filter is on the whole application; when this screen is itself the window, closeEvent
    // handles it instead, so the question is not asked twice. Returning true for an ignored close
    // keeps the window open.
    if (olay->type() == QEvent::Close && nesne == window() && nesne != this) {
        kapanisiDenetle(static_cast<QCloseEvent *>(olay));
        return !olay->isAccepted();
    }
    if (nesne == m_perde && olay->type() == QEvent::MouseButtonRelease) {
        cekmeceyiKapat();
        return true;
    }
    // The back button works only while this window is active, and its press is consumed.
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
        // Icons are recoloured first, then yenile redraws with the new palette.
        simgeleriYenile();
        yenile();
    }
    QWidget::changeEvent(olay);
}

void AnaEkran::dragEnterEvent(QDragEnterEvent *olay)
{
    const QList<QUrl> adresler = olay->mimeData()->urls();
    // A drag is taken when at least one URL is a local file; others are ignored on drop.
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
    // Only local paths are passed on; remote URLs in the same drop are left out.
    m_durum->yollardanAc(yollar);
}

} // namespace mirvane
