// The two file-signing tasks of the card signing window.
#include "dosya_imza_gorevi.h"

using namespace Qt::StringLiterals;

namespace mirvane {

// `istek` is absent unless the caller supplies it; when present, `hazirla` shows it as the first
// row.
DosyaImzaGorevi::DosyaImzaGorevi(QByteArray veri, QString ad, bool udf,
                                 std::optional<QString> istek)
    : m_veri(std::move(veri)), m_ad(std::move(ad)), m_udf(udf), m_istek(std::move(istek))
{}

QString DosyaImzaGorevi::baslik() const
{
    return u"e-İmza ile imzala"_s;
}

QString DosyaImzaGorevi::imzaDugmesi() const
{
    return u"İmzala"_s;
}

// The card and the log are not used; the rows only describe the job: İstek (if any), Belge and
// Çıktı, in that order.
QCoro::Task<QList<GorevSatiri>> DosyaImzaGorevi::hazirla(const KartHazir &, KartGunlugu)
{
    QList<GorevSatiri> satirlar;
    if (m_istek)
        satirlar.append({u"İstek"_s, *m_istek});
    satirlar.append({u"Belge"_s, m_ad});
    // The output wording follows `m_udf`, the same flag that `calistir` passes to the signing
    // flow.
    satirlar.append({u"Çıktı"_s, m_udf ? u"imzalı UDF (UYAP'a gönderilebilir)"_s
                                       : u".imz e-imza dosyası (özgün dosya değişmez)"_s});
    co_return satirlar;
}

QCoro::Task<GorevSonucu> DosyaImzaGorevi::calistir(const KartHazir &hazir, ImzaAkisi &akis,
                                                   PinBaytlari pin, PinSonucuDinleyici pinSonucu)
{
    // The bytes, name, PIN and UDF flag go to `ImzaAkisi::imzala`; the PIN result listener is
    // moved on, so this task keeps no copy.
    ImzaSonucu sonuc = co_await akis.imzala(hazir, m_veri, m_ad, pin, std::move(pinSonucu), m_udf);
    co_return GorevSonucu(std::move(sonuc));
}

CokluImzaGorevi::CokluImzaGorevi(QList<ImzaBelgesi> belgeler) : m_belgeler(std::move(belgeler)) {}

QString CokluImzaGorevi::baslik() const
{
    // The count comes from the list given to the constructor; three documents give "(3 belge)".
    return u"e-İmza ile imzala ("_s + QString::number(m_belgeler.size()) + u" belge)"_s;
}

QString CokluImzaGorevi::imzaDugmesi() const
{
    return u"Tümünü imzala"_s;
}

QCoro::Task<QList<GorevSatiri>> CokluImzaGorevi::hazirla(const KartHazir &, KartGunlugu)
{
    QStringList adlar;
    // Names are listed one per line, in the order the documents will be signed.
    for (const ImzaBelgesi &b : m_belgeler)
        adlar.append(b.ad);
    co_return QList<GorevSatiri>{
        {u"Belgeler"_s, adlar.join(u'\n')},
        {u"Çıktı"_s, u"UDF → imzalı UDF; diğerleri → .imz (özgün dosya değişmez). Tek PIN, "
                     u"belgeler sırayla imzalanır."_s}};
}

QCoro::Task<GorevSonucu> CokluImzaGorevi::calistir(const KartHazir &hazir, ImzaAkisi &akis,
                                                   PinBaytlari pin, PinSonucuDinleyici pinSonucu)
{
    // All documents go to `cokluImzala` in one call with one PIN, and the per-document results are
    // wrapped together.
    QList<ImzaSonucu> sonuclar =
        co_await akis.cokluImzala(hazir, m_belgeler, pin, std::move(pinSonucu));
    co_return GorevSonucu(std::move(sonuclar));
}

} // namespace mirvane
