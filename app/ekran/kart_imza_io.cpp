// The card signing window: its steps, from the reader scan to the result.
// Building the window and drawing its stages is in kart_imza_io_gorunum.cpp.
#include "kart_imza_io.h"

#include "imza/der.h"
#include "kart/uyum.h"
#include "pin_formu.h"

#include <QLineEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Appended to a failure message when the PIN cannot have reached the card.
const QString pinGitmedi = u"\n\nPIN karta GÖNDERİLMEDİ; PIN hakkınız etkilenmedi."_s;

// Closes a session without waiting; the session lives until it is closed.
QCoro::Task<> arkadaKapat(std::shared_ptr<AcikKart> kart)
{
    // A null session, e.g. when opening failed, is accepted and nothing is closed.
    if (kart)
        co_await kart->kapat();
}

// The reader to use: the first whose card the program can sign with, else
// the first holding any card (the flow then says why it cannot).
const OkuyucuBilgisi *okuyucuSec(const QList<OkuyucuBilgisi> &okuyucular)
{
    // The first pass takes the first reader whose card, looked up by ATR, has a support level
    // other than taninir. The second pass takes any reader with a card. The result is null when no
    // reader holds one.
    for (const OkuyucuBilgisi &o : okuyucular) {
        if (o.atr && Uyum::kartBul(*o.atr).destek != Destek::taninir)
            return &o;
    }
    for (const OkuyucuBilgisi &o : okuyucular) {
        if (o.atr)
            return &o;
    }
    return nullptr;
}

} // namespace

std::optional<GorevSonucu> KartImzaPenceresi::sonucuAl()
{
    // After a move the optional would still be engaged, so the reset makes a second call return
    // empty.
    std::optional<GorevSonucu> s = std::move(m_durum.sonuc);
    m_durum.sonuc.reset();
    return s;
}

void KartImzaPenceresi::gunlukEkle(const QString &satir)
{
    m_durum.gunluk.append(satir);
    gunluguYenile(satir);
}

void KartImzaPenceresi::kartiKapat()
{
    // The close runs on unawaited and the field is emptied at once, so the window no longer refers
    // to the session.
    arkadaKapat(std::move(m_durum.acikKart));
    m_durum.acikKart.reset();
}

bool KartImzaPenceresi::imzalanabilir() const
{
    // True only at the PIN stage with a prepared card and a PIN field, and when pinGonderilebilir
    // accepts the PIN length, the card's support level, the confirmations and the stored PIN
    // record.
    return m_durum.asama == KartAsamasi::pin && m_durum.hazir && m_pinAlani &&
           pinGonderilebilir(m_pinAlani->text().size(), m_durum.hazir->profil.destek,
                             m_durum.sinanmadiOnay, m_durum.pinKaydi, m_durum.azHakOnay);
}

bool KartImzaPenceresi::yenidenDenenebilir() const
{
    switch (m_durum.asama) {
    case KartAsamasi::okuyucuYok:
    case KartAsamasi::kartYok:
        return true;
    case KartAsamasi::hata:
        // Only a failure before the PIN stage, and never after a refused PIN.
        return !m_durum.hazir && !m_pinDurumu->basarisiz();
    default:
        return false;
    }
}

// The first text is shown in the window; the second goes to the log after "HATA: ".
void KartImzaPenceresi::hataGoster(const QString &mesaj, const QString &gunlukSatiri)
{
    m_durum.asama = KartAsamasi::hata;
    m_durum.ileti = mesaj;
    gunlukEkle(u"HATA: "_s + gunlukSatiri);
    ciz();
}

QCoro::Task<> KartImzaPenceresi::baslat()
{
    QPointer<KartImzaPenceresi> ben(this);
    // Closes any session from an earlier run before scanning again.
    kartiKapat();
    m_durum.asama = KartAsamasi::araniyor;
    m_durum.hazir.reset();
    m_durum.ileti.clear();
    ciz();

    // Held by this run, so they outlive a window closed meanwhile.
    const std::shared_ptr<ImzaAkisi> akis = m_akis;
    const std::shared_ptr<KartGorevi> gorev = m_gorev;
    std::shared_ptr<AcikKart> acik;
    QString hata;
    try {
        const QList<OkuyucuBilgisi> okuyucular = co_await KartErisim::okuyucular();
        // After each co_await the window may already be gone, so `ben` is checked before touching
        // members.
        if (!ben)
            co_return;
        for (const OkuyucuBilgisi &o : okuyucular)
            gunlukEkle(u"Okuyucu: "_s + o.okuyucu +
                       (o.atr ? u" · ATR "_s + hex(*o.atr) : u" (kart yok)"_s));
        if (okuyucular.isEmpty()) {
            m_durum.asama = KartAsamasi::okuyucuYok;
            ciz();
            co_return;
        }
        const OkuyucuBilgisi *secilen = okuyucuSec(okuyucular);
        if (!secilen) {
            m_durum.asama = KartAsamasi::kartYok;
            ciz();
            co_return;
        }
        m_durum.okuyucu = secilen->okuyucu;
        m_durum.asama = KartAsamasi::hazirlaniyor;
        ciz();

        AcikKart kart = co_await KartErisim::ac(m_durum.okuyucu);
        acik = std::make_shared<AcikKart>(std::move(kart));
        if (!ben) {
            // The session opened after the window closed is closed here, since no member holds it.
            arkadaKapat(acik);
            co_return;
        }
        m_durum.acikKart = acik;
        const KartHazir hazir = co_await akis->hazirla(acik, acik->atr());
        const std::optional<QString> engel = co_await akis->pinOncesiEngel(hazir);
        // A blocker found before the PIN is thrown as a card error, so it ends up in the error
        // stage below.
        if (engel)
            throw KartHatasi(*engel);
        // The task logs through this callback, which does nothing once the window is gone.
        KartGunlugu gunluk = [ben](const QString &s) {
            if (ben)
                ben->gunlukEkle(s);
        };
        QList<GorevSatiri> satirlar = co_await gorev->hazirla(hazir, std::move(gunluk));
        if (!ben) {
            arkadaKapat(acik);
            co_return;
        }
        m_durum.hazir = hazir;
        m_durum.satirlar = std::move(satirlar);
        m_durum.pinKaydi = PinKaydi::oku();
        m_durum.asama = KartAsamasi::pin;
        pinFormuKur();
        ciz();
        m_pinAlani->setFocus();
        // The poller is parented to the window and runs until imzala stops it.
        m_yoklayici = new KartYoklayici(
            hazir.kart,
            [ben](const QString &h) {
                if (ben)
                    ben->gunlukEkle(u"Bekleme yoklaması: "_s + h);
            },
            this);
        m_yoklayici->baslat();
        co_return;
    } catch (const Hata &h) {
        hata = h.mesaj();
    } catch (const std::exception &) {
        hata = u"beklenmeyen bir hata oluştu"_s;
    }
    // Reached only on failure. `acik` is null if the failure came before the card was opened.
    arkadaKapat(acik);
    if (!ben)
        co_return;
    m_durum.acikKart.reset();
    hataGoster(hata, hata);
}

QCoro::Task<> KartImzaPenceresi::imzala()
{
    if (!imzalanabilir())
        co_return;
    QPointer<KartImzaPenceresi> ben(this);
    // Everything the signing needs is copied first, so it stays valid while the window may close
    // during the awaits.
    const KartHazir hazir = *m_durum.hazir;
    const std::shared_ptr<ImzaAkisi> akis = m_akis;
    const std::shared_ptr<KartGorevi> gorev = m_gorev;
    const std::shared_ptr<AcikKart> acik = m_durum.acikKart;
    PinDurumu *const pinDurumu = m_pinDurumu;

    QString hata;
    PinBaytlari pin;
    try {
        // If reading the PIN fails, `hata` is set and the task is skipped below. The error then
        // says the PIN was not sent.
        pin = pinAl(m_pinAlani, hazir.kart->duzen());
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    // The poller is stopped and awaited, so no poll is still running when the card is used for
    // signing.
    m_yoklayici->durdur();
    m_durum.asama = KartAsamasi::imzalaniyor;
    ciz();
    co_await m_yoklayici->bitmesiniBekle();
    if (!ben) {
        arkadaKapat(acik);
        co_return;
    }

    // Whether the PIN may have reached the card: the card answered it, or the
    // connection broke during VERIFY (the flow then counts it as refused).
    const auto pinGitti = std::make_shared<bool>(false);
    // A refusal that pinDurumu records during this run also counts as the PIN having gone, even if
    // the listener never fired.
    const bool onceBasarisiz = pinDurumu->basarisiz();
    std::optional<GorevSonucu> sonuc;
    if (hata.isEmpty()) {
        try {
            // 9000 deletes the record, 63Cx keeps x, 6983 keeps 0, the rest deletes it.
            PinSonucuDinleyici pinSonucu = [pinGitti](const PinSonucu &p) {
                *pinGitti = true;
                PinKaydi::sonucuYaz(p);
            };
            GorevSonucu s =
                co_await gorev->calistir(hazir, *akis, std::move(pin), std::move(pinSonucu));
            sonuc = std::move(s);
        } catch (const Hata &h) {
            hata = h.mesaj();
        } catch (const std::exception &) {
            hata = u"beklenmeyen bir hata oluştu"_s;
        }
    }
    // The PIN bytes are erased on every path that gets this far, success or failure.
    pin.sil();
    if (!onceBasarisiz && pinDurumu->basarisiz())
        *pinGitti = true;
    arkadaKapat(acik);
    if (!ben)
        co_return;
    m_durum.acikKart.reset();
    if (!sonuc) {
        // The full note goes in the window and a short one in the log, both only when the PIN
        // cannot have reached the card.
        hataGoster(*pinGitti ? hata : hata + pinGitmedi,
                   *pinGitti ? hata : hata + u" (PIN karta gönderilmedi)"_s);
        co_return;
    }
    // A text result is shown in the window, which stays open at the bitti stage. Any other result
    // closes the window as accepted.
    if (const QString *metin = std::get_if<QString>(&*sonuc)) {
        m_durum.ileti = *metin;
        m_durum.sonuc = std::move(sonuc);
        m_durum.asama = KartAsamasi::bitti;
        ciz();
        co_return;
    }
    m_durum.sonuc = std::move(sonuc);
    accept();
}

void KartImzaPenceresi::reject()
{
    // No way out while the card signs: the result would be lost.
    if (m_durum.asama == KartAsamasi::imzalaniyor)
        return;
    // A cancelled window gives no result, even one kept from an earlier step.
    m_durum.sonuc.reset();
    QDialog::reject();
}

QCoro::Task<std::optional<GorevSonucu>>
KartImzaPenceresi::ac(QWidget *ust, std::shared_ptr<KartGorevi> gorev, PinDurumu *pinDurumu)
{
    QPointer<KartImzaPenceresi> pencere(new KartImzaPenceresi(std::move(gorev), ust, pinDurumu));
    pencere->open();
    co_await kapanmasiniBekle(pencere.data());
    if (!pencere)
        co_return std::nullopt;
    std::optional<GorevSonucu> sonuc;
    // Only an accepted window yields its result; a rejected one gives nothing.
    if (pencere->result() == QDialog::Accepted)
        sonuc = pencere->sonucuAl();
    pencere->deleteLater();
    co_return sonuc;
}

QCoro::Task<std::optional<ImzaSonucu>> kartlaImzala(QWidget *ust, QByteArray veri, QString ad,
                                                    bool udf)
{
    auto gorev = std::make_shared<DosyaImzaGorevi>(std::move(veri), std::move(ad), udf);
    std::optional<GorevSonucu> sonuc = co_await KartImzaPenceresi::ac(ust, std::move(gorev));
    // Any other kind of result counts as none.
    if (!sonuc || !std::holds_alternative<ImzaSonucu>(*sonuc))
        co_return std::nullopt;
    co_return std::get<ImzaSonucu>(std::move(*sonuc));
}

// The multi-document variant; only a list of signing results counts, and any other result gives
// nothing.
QCoro::Task<std::optional<QList<ImzaSonucu>>> kartlaImzalaCoklu(QWidget *ust,
                                                                QList<ImzaBelgesi> belgeler)
{
    auto gorev = std::make_shared<CokluImzaGorevi>(std::move(belgeler));
    std::optional<GorevSonucu> sonuc = co_await KartImzaPenceresi::ac(ust, std::move(gorev));
    if (!sonuc || !std::holds_alternative<QList<ImzaSonucu>>(*sonuc))
        co_return std::nullopt;
    co_return std::get<QList<ImzaSonucu>>(std::move(*sonuc));
}

} // namespace mirvane
