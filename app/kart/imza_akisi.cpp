// The signing flow up to the PIN and the rules that keep a card's PIN
// counter safe.
#include "imza_akisi.h"

#include "imza/imza_hatasi.h"
#include "kart_ic.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Both pinOncesiEngel and pinDogrula return or throw this text once the run's PinDurumu is set.
const QString oturumdaBasarisiz = u"Bu oturumda bir PIN denemesi başarısız oldu; uygulamayı "
                                  u"kapatıp açmadan yeniden denenmez."_s;

QString bitisMetni(const Sertifika &s)
{
    if (!s.bitis)
        return u"?"_s;
    // The first ten characters of the local ISO date, as in "2031-04-30"; "?" when the certificate
    // has no end date.
    return s.bitis->toLocalTime().toString(Qt::ISODate).left(10);
}

} // namespace

QString PinSonucu::aciklama() const
{
    // Status 0x63Cx carries the tries left in its low nibble: 0x63C2 reads "kalan deneme hakkı 2".
    if ((sw & 0xFFF0) == 0x63C0)
        return u"PIN yanlış; kalan deneme hakkı "_s + QString::number(sw & 0x0F);
    if (sw == 0x6983)
        return u"PIN bloke (kilitli)"_s;
    if (sw == 0x6700)
        return u"kart PIN uzunluğunu kabul etmedi"_s;
    return u"kart PIN'i kabul etmedi"_s;
}

PinReddedildi::PinReddedildi(quint16 sw)
    : KartHatasi(PinSonucu{sw}.aciklama() + u" (SW "_s + kart_ic::x(sw, 4) +
                 u"). Bu oturumda yeniden denenmeyecek."_s),
      m_sw(sw)
{}

PinDurumu &PinDurumu::calisma()
{
    // A function-local static: one PinDurumu for the whole run, created on the first call.
    static PinDurumu durum;
    return durum;
}

ImzaAkisi::ImzaAkisi(KartGunlugu gunluk, Saat saat, PinDurumu *durum)
    : m_gunluk(std::move(gunluk)), m_saat(std::move(saat)),
      m_durum(durum ? durum : &PinDurumu::calisma())
{
    // A missing clock is replaced with the current UTC time, so m_saat is always callable.
    if (!m_saat)
        m_saat = [] { return QDateTime::currentDateTimeUtc(); };
}

QCoro::Task<KartHazir> ImzaAkisi::hazirla(std::shared_ptr<ApduKanali> kanal, QByteArray atr)
{
    KartProfili profil = kartProfili(atr, m_gunluk);
    HazirKart hazir = co_await kartHazirla(std::move(kanal), std::move(profil), m_gunluk);
    std::optional<Sertifika> s;
    try {
        s = Sertifika::coz(hazir.sertifika);
    } catch (const ImzaHatasi &h) {
        throw KartHatasi(h.mesaj());
    }
    if (!s->rsaMi() && !s->egri)
        throw KartHatasi(u"sertifikadaki anahtar türü desteklenmiyor"_s);
    const QString bitis = bitisMetni(*s);
    if (m_gunluk)
        m_gunluk(u"Sertifika: "_s + s->ad + u" · "_s + s->anahtarTanimi() + u" · bitiş "_s + bitis);
    // Validity is checked against m_saat after the certificate line is logged, so the log shows
    // the end date even when the card is refused.
    if (!s->gecerli(m_saat()))
        throw KartHatasi(u"sertifika geçerlilik süresi dışında (bitiş "_s + bitis + u")"_s);
    co_return KartHazir{std::move(hazir.kart), std::move(hazir.profil), std::move(*s)};
}

QCoro::Task<std::optional<QString>> ImzaAkisi::pinOncesiEngel(const KartHazir &hazir)
{
    if (m_durum->basarisiz())
        co_return oturumdaBasarisiz;
    const std::optional<int> hak = co_await hazir.kart->kalanHak();
    // When no count comes back, or the value is 99, nothing is logged and no obstacle is returned.
    if (!hak || *hak == 99)
        co_return std::nullopt;
    if (m_gunluk)
        m_gunluk(u"Kartın bildirdiği kalan PIN hakkı: "_s + QString::number(*hak));
    if (*hak == 0)
        co_return u"PIN BLOKE: kart PIN'i kabul etmiyor. Sağlayıcınızdan PUK/yenileme isteyin."_s;
    // One or two tries left also refuses; zero has already returned the blocked message.
    if (*hak < 3)
        co_return u"Kalan PIN hakkı 3'ten az ("_s + QString::number(*hak) +
            u"): güvenlik için bu uygulama PIN denemez. PIN'i sağlayıcınızın programıyla "
            u"doğrulayın ya da yenileyin."_s;
    co_return std::nullopt;
}

QCoro::Task<> ImzaAkisi::pinDogrula(const KartHazir &hazir, const PinBaytlari &pin,
                                    std::function<void(const PinSonucu &)> sonuc)
{
    Kart &kart = *hazir.kart;
    const bool secildi = co_await kart.uygulamaSec();
    if (!secildi)
        throw KartHatasi(u"kartta imza uygulaması yeniden seçilemedi"_s);
    // Checked again here, since a refusal may have happened after pinOncesiEngel ran.
    if (m_durum->basarisiz())
        throw KartHatasi(oturumdaBasarisiz);

    quint16 sw = 0;
    std::optional<QString> kopma;
    try {
        sw = co_await kart.pinGonder(pin);
    } catch (const Hata &h) {
        kopma = h.mesaj();
    }
    if (kopma) {
        // Whether the PIN reached the card is unknown: it counts as refused.
        m_durum->isaretle();
        throw KartHatasi(u"PIN komutu sırasında bağlantı koptu ("_s + *kopma +
                         u"). PIN'in karta ulaşıp ulaşmadığı bilinmiyor; yeniden DENEMEYİN."_s);
    }
    // The callback hears every status word, success included, before any throw.
    if (sonuc)
        sonuc(PinSonucu{sw});
    // Every status other than 0x9000 marks the run before throwing, so no later call, on any card,
    // sends a PIN.
    if (sw != 0x9000) {
        m_durum->isaretle();
        throw PinReddedildi(sw);
    }
    kart.yaz(u"PIN doğrulandı."_s);
    co_await kart.ozelAnahtarDizini();
}

} // namespace mirvane
