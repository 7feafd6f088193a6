#include "belge_gorunumu.h"

#include "belge_gorunumu_ic.h"
#include "cekirdek/pdf_cikti.h"
#include "ekran/imza_sonucu.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {

namespace {

// Pages laid out before a newly shown document appears, and how long a later
// step may hold the event loop.
constexpr qsizetype ilkSayfalar = 1;
constexpr int adimSuresi = 12; // ms

// The shipped fonts, read once; the layout registers them on first use.
const YaziTipleri &gorunumYazilari()
{
    static const YaziTipleri yazilar = yaziTipleriniYukle();
    return yazilar;
}

} // namespace

BelgeGorunumu::BelgeGorunumu(QWidget *ust) : SayfaGorunumu(ust)
{
    setObjectName(u"belgeGorunumu"_s);
    viewport()->setCursor(Qt::PointingHandCursor);
    genisligeSigdir(true);

    m_ustKisim = new QWidget;
    m_imzaSonucu = new ImzaSonucuGorunumu(m_ustKisim);
    m_afis = new gorunum::ImzaAfisi(m_ustKisim);
    m_hata = new QLabel(m_ustKisim);
    m_hata->setObjectName(u"belgeHatasi"_s);
    m_hata->setWordWrap(true);
    auto *dizgi = new QVBoxLayout(m_ustKisim);
    dizgi->setContentsMargins(0, 0, 0, 0);
    dizgi->addWidget(m_imzaSonucu);
    dizgi->addWidget(m_afis);
    dizgi->addWidget(m_hata);
    m_imzaSonucu->hide();
    m_afis->hide();
    m_hata->hide();
    m_ustKisim->hide();
    ustKoy(m_ustKisim);
    connect(m_imzaSonucu, &ImzaSonucuGorunumu::denetlendi, this, &BelgeGorunumu::ustuYerlestir);

    m_devam.setInterval(0);
    connect(&m_devam, &QTimer::timeout, this, &BelgeGorunumu::devamEt);
    m_kaydirma.setInterval(30);
    connect(&m_kaydirma, &QTimer::timeout, this, &BelgeGorunumu::kendiliginden);
}

void BelgeGorunumu::goster(std::shared_ptr<const UdfBelge> belge,
                           const std::optional<ImzaBilgisi> &bilgi, bool imzali)
{
    const bool ayniBelge = m_belge && m_belge == belge;
    m_devam.stop();
    // The words are laid out anew: what was chosen among them goes.
    secimiBirak();
    m_sonTiklanan.reset();
    m_belge = std::move(belge);
    m_bloklar = m_belge ? m_belge->bloklar() : QList<Blok>();
    if (!ayniBelge) {
        m_secili = -1;
        // The verdict strip appears at once and fills in when the check ends.
        m_imzaSonucu->setVisible(imzali && m_belge && m_belge->imzali());
        if (!m_imzaSonucu->isHidden())
            m_imzaSonucu->denetle(m_belge->girdiler());
    }
    m_secili = std::min<int>(m_secili, int(m_bloklar.size()) - 1);
    m_afis->setVisible(imzali && m_belge);
    if (imzali && m_belge)
        m_afis->goster(m_belge->degisti(), bilgi);
    m_hata->hide();

    m_dizici.reset();
    if (m_belge) {
        try {
            // The plan is read as the pages need it: the first page shows
            // before a long document is read to its end.
            m_dizici = std::make_unique<SayfaDizici>(
                std::make_unique<PlanOkuyucu>(m_belge, belgeYaziSecici(gorunumYazilari())));
        } catch (const Hata &h) {
            hataGoster(h.mesaj());
        }
    }
    if (!m_dizici) {
        SayfaGorunumu::goster(nullptr);
    } else if (ayniBelge) {
        // After an edit the reader stays on his page: the pages up to it are
        // laid out now, the rest from the event loop.
        diz(gorunenSayfa() + 1, 0, Gosterim::yerinde);
    } else {
        diz(ilkSayfalar, 0, Gosterim::bastan);
    }
    m_ustKisim->setVisible(!m_imzaSonucu->isHidden() || !m_afis->isHidden() || !m_hata->isHidden());
    ustuYerlestir();
    if (m_dizici && !m_dizici->bitti())
        m_devam.start();
}

void BelgeGorunumu::diz(qsizetype sayfa, int sure, Gosterim gosterim)
{
    QElapsedTimer sayac;
    sayac.start();
    try {
        // Page by page, so a step ends soon after its time is up.
        while (!m_dizici->bitti() && (m_dizici->baslananSayfa() <= sayfa || sayac.elapsed() < sure))
            m_dizici->ilerle(m_dizici->baslananSayfa());
    } catch (const Hata &h) {
        m_dizici.reset();
        m_devam.stop();
        secimiBirak();
        hataGoster(h.mesaj());
        m_ustKisim->show();
        ustuYerlestir();
        SayfaGorunumu::goster(nullptr);
        return;
    }
    auto sayfalar = std::make_shared<const SayfaDuzeni>(m_dizici->sayfalar());
    if (gosterim == Gosterim::bastan)
        SayfaGorunumu::goster(std::move(sayfalar));
    else if (gosterim == Gosterim::yerinde || m_dizici->bitti()) // the last step numbers pages
        guncelle(std::move(sayfalar));
    else
        sayfaEkle(std::move(sayfalar));
}

void BelgeGorunumu::devamEt()
{
    if (m_dizici && !m_dizici->bitti())
        diz(0, adimSuresi, Gosterim::devam);
    if (!m_dizici || m_dizici->bitti()) {
        m_devam.stop();
        // The copy asked for after "Tümünü seç", unless another selection
        // has been made meanwhile.
        if (m_kopyaBekliyor && m_dizici && m_secim.hepsiMi()) {
            kopyala();
        } else if (m_kopyaBekliyor) {
            m_kopyaBekliyor = false;
            viewport()->setCursor(Qt::PointingHandCursor);
        }
    }
}

bool BelgeGorunumu::tamamlandi() const
{
    return !m_dizici || m_dizici->bitti();
}

void BelgeGorunumu::hataGoster(const QString &mesaj)
{
    m_hata->setText(u"Belge sayfalara dizilemedi: "_s + mesaj);
    m_hata->show();
}

std::optional<Blok> BelgeGorunumu::blokAt(const QPoint &nokta) const
{
    const SayfaDuzeni *d = duzen();
    if (!d)
        return std::nullopt;
    for (int i = 0; i < d->sayfalar.size(); ++i) {
        const QRectF alan = sayfaAlani(i);
        if (alan.bottom() < nokta.y())
            continue;
        if (alan.top() > nokta.y() || !alan.contains(nokta))
            break;
        const QPointF yer = (QPointF(nokta) - alan.topLeft()) / yakinlik();
        // Give or take a finger's width above and below a line.
        const double pay = 6 / yakinlik();
        for (const SayfaBolgesi &b : d->sayfalar[i].bolgeler) {
            if (b.alan.adjusted(0, -pay, 0, pay).contains(yer) && b.blok < m_bloklar.size())
                return m_bloklar[b.blok];
        }
        break;
    }
    return std::nullopt;
}

QRect BelgeGorunumu::blokAlani(int sira) const
{
    const SayfaDuzeni *d = duzen();
    if (!d)
        return {};
    for (int i = 0; i < d->sayfalar.size(); ++i) {
        for (const SayfaBolgesi &b : d->sayfalar[i].bolgeler) {
            if (b.blok == sira) {
                const QRectF alan = sayfaAlani(i);
                return QRectF(alan.topLeft() + b.alan.topLeft() * yakinlik(),
                              b.alan.size() * yakinlik())
                    .toAlignedRect();
            }
        }
    }
    return {};
}

QString BelgeGorunumu::metin() const
{
    QStringList satirlar;
    if (!m_afis->isHidden())
        satirlar << m_afis->metin();
    if (!m_hata->isHidden())
        satirlar << m_hata->text();
    if (const SayfaDuzeni *d = duzen()) {
        for (const DuzenSayfasi &s : d->sayfalar) {
            QStringList sozcukler;
            for (const SayfaSozcugu &w : s.sozcukler)
                sozcukler << w.metin;
            satirlar << sozcukler.join(u' ');
        }
    }
    return satirlar.join(u'\n');
}

void BelgeGorunumu::paintEvent(QPaintEvent *olay)
{
    SayfaGorunumu::paintEvent(olay);
    const SayfaDuzeni *d = duzen();
    if (!d || m_secili < 0 || !hasFocus())
        return;
    // The block the keyboard is on, marked on every page it stands on.
    QPainter boyaci(viewport());
    boyaci.setRenderHint(QPainter::Antialiasing);
    QColor renk = palette().color(QPalette::Highlight);
    boyaci.setPen(QPen(renk, 1.5));
    renk.setAlpha(30);
    boyaci.setBrush(renk);
    for (int i = 0; i < d->sayfalar.size(); ++i) {
        const QRectF alan = sayfaAlani(i);
        if (alan.bottom() < 0)
            continue;
        if (alan.top() > viewport()->height())
            break;
        for (const SayfaBolgesi &b : d->sayfalar[i].bolgeler) {
            if (b.blok == m_secili)
                boyaci.drawRoundedRect(QRectF(alan.topLeft() + b.alan.topLeft() * yakinlik(),
                                              b.alan.size() * yakinlik())
                                           .adjusted(-3, -1, 3, 1),
                                       3, 3);
        }
    }
}

void BelgeGorunumu::seciliyiGoster()
{
    // Scrolled so that the chosen block's start is in view.
    const QRect alan = blokAlani(m_secili);
    if (alan.isValid() && (alan.top() < 0 || alan.top() > viewport()->height() - 40)) {
        QScrollBar *cubuk = verticalScrollBar();
        cubuk->setValue(cubuk->value() + alan.top() - viewport()->height() / 3);
    }
    viewport()->update();
}

void BelgeGorunumu::keyPressEvent(QKeyEvent *olay)
{
    const int son = int(m_bloklar.size()) - 1;
    switch (olay->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Paragraph by paragraph; Return edits the one chosen, as a tap does.
        if (son >= 0 && olay->modifiers() == Qt::NoModifier) {
            const int adim = olay->key() == Qt::Key_Down ? 1 : -1;
            m_secili = m_secili < 0 ? (adim > 0 ? 0 : son) : std::clamp(m_secili + adim, 0, son);
            seciliyiGoster();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_secili >= 0 && m_secili <= son) {
            Q_EMIT blokSecildi(m_bloklar[m_secili]);
            return;
        }
        break;
    case Qt::Key_Escape:
        if (!m_secim.bos() && olay->modifiers() == Qt::NoModifier) {
            secimiBirak();
            return;
        }
        break;
    default:
        if (olay->matches(QKeySequence::Copy)) {
            kopyala();
            return;
        }
        if (olay->matches(QKeySequence::SelectAll)) {
            tumunuSec();
            return;
        }
        break;
    }
    SayfaGorunumu::keyPressEvent(olay);
}

} // namespace mirvane
