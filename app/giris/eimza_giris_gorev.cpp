/*
 * Runs an e-signature login as a card task in two phases that must come in order. hazirla checks
 * the card certificate, asks the server through m_ag for the data to sign, and keeps that data in
 * m_veri and m_girdi. calistir then signs that data with the PIN and sends the CMS back. Every
 * failure in hazirla ends with the note that no PIN was asked, and calistir refuses to run until a
 * hazirla has succeeded.
 */
#include "eimza_giris_gorev.h"

#include "kart/kart_hatasi.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The longest server display text shown as it is. A 500-character text is cut to its first 400
// characters plus an ellipsis.
constexpr qsizetype gosterimSiniri = 400;

// Appended to every refusal raised before the PIN step, so the user knows no PIN try was spent.
const QString pinSorulmadi = u" (PIN sorulmadı)"_s;

} // namespace

GirisGorevi::GirisGorevi(EimzaSaglayici saglayici, QString kod, std::shared_ptr<EimzaGirisAg> ag)
    : m_saglayici(std::move(saglayici)), m_kod(std::move(kod)), m_ag(std::move(ag))
{}

QString GirisGorevi::baslik() const
{
    return u"e-İmza ile giriş · "_s + m_saglayici.ad;
}

QString GirisGorevi::imzaDugmesi() const
{
    return u"Onayla ve imzala"_s;
}

QCoro::Task<QList<GorevSatiri>> GirisGorevi::hazirla(const KartHazir &hazir, KartGunlugu gunluk)
{
    m_gunluk = gunluk;
    // Both are cleared first, so a failed or repeated hazirla leaves calistir refusing instead of
    // signing data from an earlier run.
    m_veri.reset();
    m_girdi.reset();
    const Sertifika &sertifika = hazir.sertifika;
    // A certificate without a number is checked as an empty string. A nullopt answer stops here,
    // before any network call.
    const std::optional<QString> kimlik =
        EimzaGiris::kimlikNumarasi(sertifika.kimlikNo.value_or(QString()));
    if (!kimlik)
        throw KartHatasi(u"sertifikadan T.C. kimlik numarası okunamadı (PIN sorulmadı)"_s);
    if (m_saglayici.tip == GirisTipi::pttkep && sertifika.ecMi())
        throw KartHatasi(u"PTT KEP, ECC anahtarlı kartlarda SHA-384 istiyor; bu sürüm yalnız RSA "
                         "kartları destekliyor (PIN sorulmadı)"_s);
    // The certificate's own value is kept for imzaGonder, while veriAl below gets the value that
    // kimlikNumarasi returned.
    m_kimlikNo = *sertifika.kimlikNo;
    if (gunluk)
        gunluk(u"Sunucudan imzalanacak veri isteniyor ("_s + m_saglayici.ad + u", işlem "_s +
               m_kod + u")."_s);

    const GirisVeri veri = co_await m_ag->veriAl(m_saglayici, m_kod, *kimlik);
    if (veri.durum != 0) {
        // A nonzero status is a refusal. With no server message the status code is shown;
        // otherwise the server text is shown through sunucuMetni.
        const QString neden = veri.ileti.isEmpty()
                                  ? u"işlem numarası geçersiz ya da süresi doldu (durum "_s +
                                        QString::number(veri.durum) + u")"_s
                                  : EimzaGiris::sunucuMetni(veri.ileti);
        throw KartHatasi(u"sunucu: "_s + neden + pinSorulmadi);
    }
    const std::optional<ImzaGirdisi> girdi = EimzaGiris::imzaGirdisi(m_saglayici, veri);
    if (!girdi)
        throw KartHatasi(EimzaGiris::desteklenmeyenNedeni(m_saglayici, veri) + pinSorulmadi);
    // Stored only after both checks pass, so calistir sees either the full pair or nothing.
    m_veri = veri;
    m_girdi = girdi;

    QString gosterim = veri.gosterim.trimmed();
    if (gosterim.isEmpty())
        gosterim = u"Giriş doğrulaması"_s;
    else if (gosterim.size() > gosterimSiniri)
        gosterim = gosterim.first(gosterimSiniri) + u"…"_s;
    co_return QList<GorevSatiri>{
        {u"Kurum"_s, m_saglayici.ad}, {u"İşlem"_s, m_kod}, {u"İmzalanacak"_s, gosterim}};
}

QCoro::Task<GorevSonucu> GirisGorevi::calistir(const KartHazir &hazir, ImzaAkisi &akis,
                                               PinBaytlari pin, PinSonucuDinleyici pinSonucu)
{
    if (!m_veri || !m_girdi) {
        // The PIN bytes are wiped before throwing, since nothing will use them.
        pin.sil();
        throw KartHatasi(u"giriş verisi alınmadan imza istenemez"_s);
    }
    QByteArray cms;
    {
        // The PIN lives only as long as the signature needs it.
        const PinBaytlari pinBaytlari = std::move(pin);
        QByteArray imza =
            co_await akis.cmsImzala(hazir, pinBaytlari, m_girdi->ozet, m_girdi->icerik, pinSonucu);
        cms = std::move(imza);
    }
    if (m_gunluk)
        m_gunluk(u"İmza atıldı ("_s + QString::number(cms.size()) + u" bayt); "_s + m_saglayici.ad +
                 u" sunucusuna gönderiliyor."_s);
    // The CMS goes as Base64 text, with the kept identity number and the same data that hazirla
    // fetched.
    const std::pair<int, QString> sonuc = co_await m_ag->imzaGonder(
        m_saglayici, QString::fromLatin1(cms.toBase64()), m_kimlikNo, *m_veri);
    // The card has already signed at this point, which is why the message tells the user the PIN
    // was right.
    if (sonuc.first != 0)
        throw KartHatasi(u"sunucu imzayı kabul etmedi (durum "_s + QString::number(sonuc.first) +
                         u"): "_s +
                         (sonuc.second.isEmpty() ? u"-"_s : EimzaGiris::sunucuMetni(sonuc.second)) +
                         u". PIN doğruydu; hakkınız etkilenmedi."_s);
    if (m_gunluk)
        m_gunluk(u"✓ GİRİŞ İMZASI KABUL EDİLDİ."_s);
    co_return GorevSonucu(u"Giriş imzanız kabul edildi. Tarayıcıdaki "_s + m_saglayici.ad +
                          u" sayfası birkaç saniye içinde giriş yapar."_s);
}

} // namespace mirvane
