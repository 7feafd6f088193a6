/*
 * Turns signature verification results into an on-screen verdict. genelDurum picks the file's
 * overall state, durumBasligi and imzaciSatiri give the title and per-signer text, and
 * ImzaSonucuGorunumu ties them together. denetle hands the check to QtConcurrent through baslat. A
 * generation counter drops answers from older checks. doldur sets the icon, colour, title and
 * lines, then emits denetlendi.
 */
#include "imza_sonucu.h"

#include "simge.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <variant>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Severity order used to find the worst signer: gecerli 0, denetlenemedi 1, metinDegismis 2,
// gecersiz 3. Any value outside the switch also counts as 3.
int agirlik(ImzaDurumu d)
{
    switch (d) {
    case ImzaDurumu::gecerli:
        return 0;
    case ImzaDurumu::denetlenemedi:
        return 1;
    case ImzaDurumu::metinDegismis:
        return 2;
    case ImzaDurumu::gecersiz:
        break;
    }
    return 3;
}

using Sonuc = std::variant<DosyaDogrulamasi, QString>;

} // namespace

// A container warning makes the file gecersiz whatever the signers say. Otherwise, missing content
// or no signers gives denetlenemedi, else the worst signer wins. For signers gecerli,
// denetlenemedi and metinDegismis, the result is metinDegismis (2 beats 1). Ties keep the earlier
// state.
ImzaDurumu genelDurum(const DosyaDogrulamasi &d)
{
    if (!d.kapUyarisi.isEmpty())
        return ImzaDurumu::gecersiz;
    if (!d.denetlenemedi.isEmpty() || d.imzacilar.isEmpty())
        return ImzaDurumu::denetlenemedi;
    ImzaDurumu en = ImzaDurumu::gecerli;
    for (const ImzaciSonucu &s : d.imzacilar) {
        if (agirlik(s.durum()) > agirlik(en))
            en = s.durum();
    }
    return en;
}

QString durumBasligi(ImzaDurumu durum)
{
    switch (durum) {
    case ImzaDurumu::gecerli:
        return u"İmza geçerli, metin imzalandığı gibi"_s;
    case ImzaDurumu::metinDegismis:
        return u"Metin imzalandıktan sonra değişmiş"_s;
    case ImzaDurumu::gecersiz:
        return u"İmza geçersiz"_s;
    case ImzaDurumu::denetlenemedi:
        break;
    }
    return u"İmza denetlenemedi"_s;
}

QString imzaciSatiri(const ImzaciSonucu &s)
{
    // Falls back to a generic name when there is no certificate or its name is empty.
    const QString kim =
        s.sertifika && !s.sertifika->ad.isEmpty() ? s.sertifika->ad : u"Adı okunamayan imzacı"_s;
    switch (s.durum()) {
    case ImzaDurumu::gecerli:
        return kim + u": imza geçerli, metin değişmemiş."_s;
    case ImzaDurumu::metinDegismis:
        return kim + u": imza geçerli, ama metin imzadan sonra değişmiş."_s;
    case ImzaDurumu::gecersiz:
        // The defect is added in parentheses only when there is one.
        return kim + u": imza geçersiz"_s +
               (s.kusur.isEmpty() ? QString() : u" ("_s + s.kusur + u")"_s) + u"."_s;
    case ImzaDurumu::denetlenemedi:
        break;
    }
    return kim + u": imza denetlenemedi ("_s + s.denetlenemedi + u")."_s;
}

ImzaSonucuGorunumu::ImzaSonucuGorunumu(QWidget *ust)
    : QFrame(ust), m_simge(new QLabel(this)), m_baslik(new QLabel(this)),
      m_satirlar(new QLabel(this)), m_zincir(new QLabel(this))
{
    setObjectName(u"imzaSonucu"_s);
    setFrameShape(QFrame::StyledPanel);
    m_baslik->setObjectName(u"imzaSonucuBasligi"_s);
    m_satirlar->setObjectName(u"imzaSonucuSatirlari"_s);
    m_zincir->setObjectName(u"imzaZinciri"_s);
    QFont kalin = m_baslik->font();
    kalin.setWeight(QFont::DemiBold);
    m_baslik->setFont(kalin);
    for (QLabel *e : {m_baslik, m_satirlar, m_zincir}) {
        e->setWordWrap(true);
        e->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_zincir->setText(u"Sertifika zinciri denetlenmedi: imzacının sertifikasının güvenilir bir "
                      u"makamca verildiği bu uygulamada doğrulanmaz."_s);
    auto *metinler = new QVBoxLayout;
    metinler->addWidget(m_baslik);
    metinler->addWidget(m_satirlar);
    metinler->addWidget(m_zincir);
    auto *yerlesim = new QHBoxLayout(this);
    yerlesim->setContentsMargins(14, 12, 14, 12);
    yerlesim->addWidget(m_simge, 0, Qt::AlignTop);
    yerlesim->addLayout(metinler, 1);
    m_simge->setPixmap(simge(u"info"_s, palette().color(QPalette::WindowText)).pixmap(28, 28));
    m_baslik->setText(u"İmza denetleniyor…"_s);
}

void ImzaSonucuGorunumu::denetle(const QByteArray &dosya)
{
    baslat([dosya] { return UdfImza::dosyaDogrula(dosya); });
}

void ImzaSonucuGorunumu::denetle(const QList<ZipGirdisi> &girdiler)
{
    baslat([girdiler] { return UdfImza::girdileriDogrula(girdiler); });
}

void ImzaSonucuGorunumu::baslat(std::function<DosyaDogrulamasi()> is)
{
    // Stays true until doldur runs for this check or a newer one.
    m_bekliyor = true;
    // Each run gets a new number. If check A gets 1 and B gets 2 before A ends, A's handler sees 1
    // ≠ 2 and only frees its watcher.
    const int kusak = ++m_kusak;
    m_simge->setPixmap(simge(u"info"_s, palette().color(QPalette::WindowText)).pixmap(28, 28));
    m_baslik->setText(u"İmza denetleniyor…"_s);
    m_satirlar->clear();
    auto *izleyici = new QFutureWatcher<Sonuc>(this);
    connect(izleyici, &QFutureWatcher<Sonuc>::finished, this, [this, izleyici, kusak] {
        izleyici->deleteLater();
        if (kusak != m_kusak)
            return;
        const Sonuc s = izleyici->result();
        if (const auto *d = std::get_if<DosyaDogrulamasi>(&s))
            goster(*d);
        else
            hataGoster(std::get<QString>(s));
    });
    // Hata and bad_alloc thrown by the check become a message, which the finished handler sends to
    // hataGoster.
    izleyici->setFuture(QtConcurrent::run([is = std::move(is)]() -> Sonuc {
        try {
            return is();
        } catch (const Hata &h) {
            return h.mesaj();
        } catch (const std::bad_alloc &) {
            return u"bellek yetmedi"_s;
        }
    }));
}

void ImzaSonucuGorunumu::goster(const DosyaDogrulamasi &d)
{
    QStringList satirlar;
    // Line order: container warning, detached-signature note, then one line per signer.
    if (!d.kapUyarisi.isEmpty())
        satirlar << d.kapUyarisi;
    if (!d.denetlenemedi.isEmpty())
        satirlar << u"İmza kabı içeriği taşımıyor (ayrık imza); imzalanan dosya olmadan "
                    u"denetlenemez."_s;
    for (const ImzaciSonucu &s : d.imzacilar)
        satirlar << imzaciSatiri(s);
    const ImzaDurumu durum = genelDurum(d);
    doldur(durum, durumBasligi(durum), satirlar);
}

void ImzaSonucuGorunumu::hataGoster(const QString &mesaj)
{
    // A file that cannot be read as a signature is shown with the gecersiz icon and title.
    doldur(ImzaDurumu::gecersiz, durumBasligi(ImzaDurumu::gecersiz),
           {u"İmza dosyası okunamadı: "_s + mesaj + u"."_s});
}

void ImzaSonucuGorunumu::doldur(ImzaDurumu durum, const QString &baslik,
                                const QStringList &satirlar)
{
    const QPalette p = palette();
    QString ad = u"verified"_s;
    QColor renk = p.color(QPalette::Highlight);
    // gecerli keeps the palette's highlight colour and the verified icon; metinDegismis and
    // gecersiz get the red bad icon; denetlenemedi gets the amber warning.
    if (durum == ImzaDurumu::metinDegismis || durum == ImzaDurumu::gecersiz) {
        ad = u"gpp_bad"_s;
        renk = QColor(0xC6, 0x28, 0x28);
    } else if (durum == ImzaDurumu::denetlenemedi) {
        ad = u"warning"_s;
        renk = QColor(0xB2, 0x6A, 0x00);
    }
    m_simge->setPixmap(simge(ad, renk).pixmap(28, 28));
    m_simge->setProperty("durum", int(durum));
    m_baslik->setText(baslik);
    m_satirlar->setText(satirlar.join(u'\n'));
    // Cleared before the signal so listeners already see the check as finished.
    m_bekliyor = false;
    emit denetlendi();
}

} // namespace mirvane
