/*
 * Builds the first login window and its helpers. The window offers a radio button per provider, a
 * code field with an inline error, and a list of government systems shown only for the e-Devlet
 * kind. m_durum holds the selected provider index and the latest error, and yenile redraws the
 * labels from it after every change. On its first show the window may fill the code from the
 * clipboard. sor opens it without blocking and returns the accepted choice. The free functions
 * raise the main window and open addresses in the browser.
 */
#include "giris_secim_penceresi.h"

#include "simge.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <QLibrary>
#include <QProcess>

#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Used for the window's initial size; the height starts at 600 and both can still be resized.
constexpr int pencereGenisligi = 580;

// 90% of the widget's own font, e.g. 10 pt becomes 9 pt.
QFont kucukYazi(const QWidget *w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    return f;
}

// One row of the e-Devlet system list: name, what to click, and the
// open-in-new mark; a click, Space or Enter opens the system's page.
QPushButton *sistemSatiri(const EdevletSistemi &sistem, QWidget *ust)
{
    // A flat push button holds the row so it can take focus and fire on Space or Enter. The child
    // labels ignore the mouse so clicks fall through to the button.
    auto *satir = new QPushButton(ust);
    satir->setObjectName(u"sistem"_s);
    satir->setFlat(true);
    satir->setAutoDefault(false);
    satir->setCursor(Qt::PointingHandCursor);
    satir->setToolTip(sistem.adres);
    satir->setAccessibleName(sistem.ad);
    auto *ad = new QLabel(sistem.ad, satir);
    QFont kalin = ad->font();
    kalin.setWeight(QFont::DemiBold);
    ad->setFont(kalin);
    auto *alt = new QLabel(sistem.altBaslik, satir);
    alt->setFont(kucukYazi(alt));
    alt->setForegroundRole(QPalette::PlaceholderText);
    auto *isaret = new QLabel(satir);
    isaret->setPixmap(
        simge(u"open_in_new"_s, satir->palette().color(QPalette::WindowText)).pixmap(18, 18));
    for (QLabel *l : {ad, alt, isaret})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *metinler = new QVBoxLayout;
    metinler->setSpacing(0);
    metinler->addWidget(ad);
    metinler->addWidget(alt);
    auto *yerlesim = new QHBoxLayout(satir);
    yerlesim->setContentsMargins(8, 4, 8, 4);
    yerlesim->addLayout(metinler, 1);
    yerlesim->addWidget(isaret);
    // Keeps the button at least as tall as its two text lines and icon need.
    satir->setMinimumHeight(yerlesim->sizeHint().height());
    // The lambda keeps its own copy of the address rather than a reference into the system entry.
    const QString adres = sistem.adres;
    QObject::connect(satir, &QPushButton::clicked, satir, [adres] { tarayicidaAc(adres); });
    return satir;
}

} // namespace

const QList<EdevletSistemi> &edevletSistemleri()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QList<EdevletSistemi> liste = {
        {u"Dijital Vergi Dairesi (GİB)"_s, u"Giriş → e-Devlet ile Giriş → Elektronik İmza"_s,
         u"https://dijital.gib.gov.tr/"_s},
        {u"UYAP Avukat Portal"_s, u"e-Devlet ile giriş sekmesi → Elektronik İmza"_s,
         u"https://avukat.uyap.gov.tr/"_s},
        {u"UYAP Vatandaş Portal"_s, u"\"e-Devlet Aracılığıyla Giriş\" → Elektronik İmza"_s,
         u"https://vatandas.uyap.gov.tr/"_s},
        {u"MERSİS"_s, u"e-Devlet ile giriş → Elektronik İmza"_s,
         u"https://mersis.ticaret.gov.tr/"_s},
        {u"Web Tapu"_s, u"e-Devlet ile giriş → Elektronik İmza"_s,
         u"https://webtapu.tkgm.gov.tr/"_s},
        {u"EKAP"_s, u"e-Devlet ile giriş seçeneği → Elektronik İmza"_s,
         u"https://ekap.kik.gov.tr/"_s},
        {u"SGK e-Hizmetler (vatandaş)"_s, u"e-Devlet içinden"_s,
         u"https://www.turkiye.gov.tr/sosyal-guvenlik-kurumu"_s},
    };
    return liste;
}

GirisSecimPenceresi::GirisSecimPenceresi(QWidget *ust)
    : QDialog(ust), m_saglayicilar(eimzaSaglayicilari())
{
    setWindowTitle(u"e-İmza ile giriş"_s);
    setObjectName(u"girisSecimPenceresi"_s);

    auto *icerik = new QWidget;
    auto *dikey = new QVBoxLayout(icerik);
    dikey->setContentsMargins(20, 16, 20, 16);

    m_secenekler = new QButtonGroup(this);
    for (int i = 0; i < m_saglayicilar.size(); ++i) {
        auto *secenek = new QRadioButton(m_saglayicilar[i].ad, icerik);
        secenek->setObjectName(u"saglayici_"_s + m_saglayicilar[i].kimlik);
        m_secenekler->addButton(secenek, i);
        dikey->addWidget(secenek);
    }
    // Requires at least one provider; the first one is selected by default, matching
    // m_durum.saglayici's initial 0.
    m_secenekler->button(0)->setChecked(true);
    connect(m_secenekler, &QButtonGroup::idClicked, this, [this](int i) {
        m_durum.saglayici = i;
        yenile();
    });

    m_aciklama = new QLabel(icerik);
    m_aciklama->setObjectName(u"aciklama"_s);
    m_aciklama->setWordWrap(true);
    m_aciklama->setFont(kucukYazi(m_aciklama));
    dikey->addSpacing(6);
    dikey->addWidget(m_aciklama);

    m_kodEtiketi = new QLabel(icerik);
    m_kod = new QLineEdit(icerik);
    m_kod->setObjectName(u"kod"_s);
    m_kod->setMaxLength(200);
    m_kodEtiketi->setBuddy(m_kod);
    m_kodHatasi = new QLabel(icerik);
    m_kodHatasi->setObjectName(u"kodHatasi"_s);
    m_kodHatasi->setWordWrap(true);
    QPalette kirmizi = m_kodHatasi->palette();
    kirmizi.setColor(QPalette::WindowText, QColor(0xB0, 0x2A, 0x1E));
    m_kodHatasi->setPalette(kirmizi);
    // Enter in the code field takes the same path as the Devam button, because the buttons are not
    // auto-default.
    connect(m_kod, &QLineEdit::returnPressed, this, &GirisSecimPenceresi::_devam);
    dikey->addSpacing(6);
    dikey->addWidget(m_kodEtiketi);
    dikey->addWidget(m_kod);
    dikey->addWidget(m_kodHatasi);

    m_edevletBolumu = new QWidget(icerik);
    m_edevletBolumu->setObjectName(u"edevletSistemleri"_s);
    auto *bolum = new QVBoxLayout(m_edevletBolumu);
    bolum->setContentsMargins(0, 10, 0, 0);
    bolum->setSpacing(2);
    auto *baslik = new QLabel(u"e-Devlet üzerinden e-imzayla girilen sistemler"_s, m_edevletBolumu);
    QFont kalin = baslik->font();
    kalin.setWeight(QFont::DemiBold);
    baslik->setFont(kalin);
    bolum->addWidget(baslik);
    for (const EdevletSistemi &s : edevletSistemleri())
        bolum->addWidget(sistemSatiri(s, m_edevletBolumu));
    auto *not_ =
        new QLabel(u"Bu sistemlerde e-Devlet ekranında beliren işlem kodunu yukarıya yazın."_s,
                   m_edevletBolumu);
    not_->setWordWrap(true);
    not_->setFont(kucukYazi(not_));
    bolum->addWidget(not_);
    dikey->addWidget(m_edevletBolumu);
    dikey->addStretch(1);

    auto *kaydirma = new QScrollArea(this);
    kaydirma->setWidget(icerik);
    kaydirma->setWidgetResizable(true);
    kaydirma->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off, content width follows the window and the labels wrap.
    kaydirma->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *vazgec = new QPushButton(u"Vazgeç"_s, this);
    vazgec->setObjectName(u"vazgec"_s);
    auto *devam = new QPushButton(u"Devam"_s, this);
    devam->setObjectName(u"devam"_s);
    // Enter is the code field's; the buttons take Space and clicks.
    for (QPushButton *d : {vazgec, devam})
        d->setAutoDefault(false);
    connect(vazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(devam, &QPushButton::clicked, this, &GirisSecimPenceresi::_devam);
    auto *dugmeler = new QHBoxLayout;
    dugmeler->setContentsMargins(20, 8, 20, 16);
    dugmeler->addStretch(1);
    dugmeler->addWidget(vazgec);
    dugmeler->addWidget(devam);

    auto *ana = new QVBoxLayout(this);
    ana->setContentsMargins(0, 0, 0, 0);
    ana->addWidget(kaydirma, 1);
    ana->addLayout(dugmeler);
    resize(pencereGenisligi, 600);
    m_kod->setFocus();
    // Fills the description, code label and e-Devlet visibility for the default provider before
    // the first show.
    yenile();
}

void GirisSecimPenceresi::yenile()
{
    const EimzaSaglayici &s = m_saglayicilar[m_durum.saglayici];
    m_aciklama->setText(s.aciklama);
    m_kodEtiketi->setText(s.kodEtiketi);
    m_kodHatasi->setText(m_durum.kodHatasi.value_or(QString()));
    m_kodHatasi->setVisible(m_durum.kodHatasi.has_value());
    m_edevletBolumu->setVisible(s.tip == GirisTipi::edevlet);
}

// Focus goes to the code field on every show. The clipboard is read only on the first show, and
// the zero timer defers that until the show has finished.
void GirisSecimPenceresi::showEvent(QShowEvent *olay)
{
    QDialog::showEvent(olay);
    m_kod->setFocus();
    if (!m_panoOkundu) {
        m_panoOkundu = true;
        QTimer::singleShot(0, this, &GirisSecimPenceresi::_panodan);
    }
}

void GirisSecimPenceresi::_panodan()
{
    // Accepts 4–40 letters, digits or hyphens after trimming. "AB12-CD34" fills the field, while
    // "12 34" or a longer paragraph is ignored. The field is filled only if it is still empty and
    // the window still visible, so typed text is never overwritten.
    static const QRegularExpression kodBicimi(u"^[A-Za-z0-9-]{4,40}$"_s);
    const QClipboard *pano = QGuiApplication::clipboard();
    if (!pano)
        return;
    const QString metin = pano->text().trimmed();
    if (kodBicimi.match(metin).hasMatch() && m_kod->text().isEmpty() && isVisible())
        m_kod->setText(metin);
}

void GirisSecimPenceresi::_devam()
{
    // For providers marked yalnizRakam, "123456" passes and "12a4" or a ten-digit code is refused.
    static const QRegularExpression rakamlar(u"^[0-9]{1,9}$"_s);
    const EimzaSaglayici &s = m_saglayicilar[m_durum.saglayici];
    const QString kod = m_kod->text().trimmed();
    if (kod.isEmpty()) {
        // The error is kept in m_durum and shown by yenile; the window stays open and the field
        // regains focus.
        m_durum.kodHatasi = s.kodEtiketi + u" girilmedi."_s;
    } else if (s.yalnizRakam && !rakamlar.match(kod).hasMatch()) {
        m_durum.kodHatasi = u"Bu işlem kodu yalnız rakamlardan oluşur."_s;
    } else {
        // m_secim is set before accept so that sor can read it once finished has fired.
        m_secim = GirisSecimi{s, kod};
        accept();
        return;
    }
    yenile();
    m_kod->setFocus();
}

// open() shows the window modally without blocking. The QPointer covers the window being destroyed
// with its parent during the wait. A rejected window has no m_secim, so the result is empty.
QCoro::Task<std::optional<GirisSecimi>> GirisSecimPenceresi::sor(QWidget *ust)
{
    QPointer<GirisSecimPenceresi> pencere(new GirisSecimPenceresi(ust));
    pencere->open();
    co_await qCoro(pencere.data(), &QDialog::finished);
    if (!pencere)
        co_return std::nullopt;
    std::optional<GirisSecimi> secim = pencere->secim();
    pencere->deleteLater();
    co_return secim;
}

// On Windows, user32 is resolved at runtime and the function returns quietly if any entry point is
// missing; the window is found by its exact title. Elsewhere, the first visible top-level widget
// with that title is un-minimised, raised and activated.
void pencereyiOneGetir()
{
#ifdef Q_OS_WIN
    // The host's window, found by its title as the host gives it.
    QLibrary user32(u"user32"_s);
    using FindWindowW_t = HWND(WINAPI *)(LPCWSTR, LPCWSTR);
    using ShowWindow_t = BOOL(WINAPI *)(HWND, int);
    using SetForegroundWindow_t = BOOL(WINAPI *)(HWND);
    const auto bul = reinterpret_cast<FindWindowW_t>(user32.resolve("FindWindowW"));
    const auto goster = reinterpret_cast<ShowWindow_t>(user32.resolve("ShowWindow"));
    const auto oneAl =
        reinterpret_cast<SetForegroundWindow_t>(user32.resolve("SetForegroundWindow"));
    if (!bul || !goster || !oneAl)
        return;
    const std::wstring baslik = L"Mirvane";
    if (HWND pencere = bul(nullptr, baslik.c_str())) {
        goster(pencere, 9); // SW_RESTORE
        oneAl(pencere);
    }
#else
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() != u"Mirvane" || w->isHidden())
            continue;
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
        return;
    }
#endif
}

void tarayicidaAc(const QString &adres)
{
#ifdef Q_OS_WIN
    // On Windows, the address is handed to the system URL handler as a detached process;
    // elsewhere, the desktop services open it.
    QProcess::startDetached(u"rundll32"_s, {u"url.dll,FileProtocolHandler"_s, adres});
#else
    QDesktopServices::openUrl(QUrl(adres));
#endif
}

} // namespace mirvane
