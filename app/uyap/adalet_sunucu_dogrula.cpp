// Local verification of a signed UDF, and the ministry server's time.
#include "adalet_sunucu.h"
#include "imza/imza.h"
#include "imza/udf_kabi.h"
#include "uyap_ic.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace mirvane {

namespace uyap_ic {

QByteArray base64Coz(const Json &govde, const char *anahtar)
{
    const auto alan = govde.find(anahtar);
    if (alan == govde.end() || alan->is_null())
        return {};
    if (!alan->is_string())
        throw Hata(u"\"%1\" bir metin değil."_s.arg(QLatin1StringView(anahtar)));
    const std::string &metin = alan->get_ref<const std::string &>();
    // Decoded from the JSON's own text, not from a copy of megabytes.
    const QByteArray ham = QByteArray::fromRawData(metin.data(), qsizetype(metin.size()));
    auto sonuc = QByteArray::fromBase64Encoding(ham, QByteArray::AbortOnBase64DecodingErrors);
    if (!sonuc)
        throw Hata(u"\"%1\" geçerli Base64 değil."_s.arg(QLatin1StringView(anahtar)));
    return sonuc.decoded;
}

UdfIcerigi udfIcerigi(const QByteArray &udf)
{
    UdfIcerigi sonuc;
    // An empty input is refused with the same message as an unreadable archive; base64Coz gives
    // exactly that for a missing or null field.
    if (udf.isEmpty())
        throw KartHatasi(u"Runtime exception:UDF dosyası okunamadı."_s);
    try {
        // Every Hata from the archive reader becomes one fixed KartHatasi, so the caller gets a
        // card-level error rather than the parser's own text.
        sonuc.girdiler = Imza::udfAc(udf);
    } catch (const Hata &) {
        throw KartHatasi(u"Runtime exception:UDF dosyası okunamadı."_s);
    }
    // The one rule of the reader and the check: the top-level entries named
    // exactly content.xml and sign.sgn.
    const UdfKabi kabi = udfKabi(sonuc.girdiler);
    if (!kabi.icerik)
        throw KartHatasi(u"Runtime exception:UDF içinde content.xml bulunamadı."_s);
    sonuc.icerik = *kabi.icerik;
    sonuc.imza = kabi.imza;
    // A non-empty warning marks the container as ambiguous: _udfDogrula then reports every signer
    // invalid, and _mirvane refuses to sign.
    sonuc.uyari = kabi.uyari();
    return sonuc;
}

} // namespace uyap_ic

namespace {

std::string s(const QString &metin)
{
    return metin.toStdString();
}

QString maskeliKimlik(const std::optional<QString> &kimlikNo)
{
    static const QRegularExpression onBirHane(u"[0-9]{11}"_s);
    if (!kimlikNo)
        return {};
    // The first run of eleven digits anywhere in the text keeps two digits at each end, e.g.
    // "12345678901" gives "12*******01"; no such run, or no number at all, gives an empty string.
    const QRegularExpressionMatch m = onBirHane.match(*kimlikNo);
    if (!m.hasMatch())
        return {};
    const QString no = m.captured();
    return no.left(2) + u"*******"_s + no.right(2);
}

Json kontrol(const char *ad, bool basarili, const char *evet, const char *hayir)
{
    Json k = Json::object();
    k["kontrolAdi"] = ad;
    k["basarili"] = basarili;
    k["mesaj"] = basarili ? evet : hayir;
    return k;
}

Json imzaciNesnesi(const ImzaciSonucu &sonuc, bool kapGuvenli)
{
    const std::optional<Sertifika> &c = sonuc.sertifika;
    // The digest check and the overall verdict both fail on an ambiguous container, but the
    // signature check does not, so that check can pass while the verdict fails. Fields that need
    // the certificate fall back to fixed text or "" when none was found.
    const bool ozet = c && sonuc.ozetUyumlu && kapGuvenli;
    const bool imza = c && sonuc.imzaGecerli;
    const bool gecerli = c && sonuc.gecerli() && kapGuvenli;
    Json n = Json::object();
    n["imzalayan"] = c ? s(c->ad) : "İmzacı ismi yok!";
    // The time is written as the signer's name, " @ ", then local time; without a certificate the
    // name part is empty.
    n["imzalamaZamani"] = sonuc.zaman
                              ? s((c ? c->ad : QString()) + u" @ "_s +
                                  sonuc.zaman->toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s))
                              : "İmza zamanı yok";
    n["tcKimlikNumarasi"] = c ? s(maskeliKimlik(c->kimlikNo)) : "";
    n["seriNo"] = c ? bigint(uyap_ic::seriBaytlari(*c)).get_str() : "";
    n["imzaDurumu"] = gecerli ? "GECERLI" : "GECERSIZ";
    n["gecerliMi"] = gecerli;
    n["imzaDurumuAciklama"] = gecerli ? "İmza matematiksel olarak geçerli." : "İmza doğrulanamadı.";
    n["kontrolSonuclari"] = Json::array(
        {kontrol("İçerik özeti", ozet, "content.xml özeti tutuyor", "özet tutmuyor"),
         kontrol("İmza", imza, "imza sertifikadaki anahtarla doğrulandı", "imza doğrulanamadı")});
    n["dogrulamaDetayMetni"] =
        "Mirvane yerel doğrulaması (sertifika zinciri ve iptal durumu denetlenmez).";
    n["seriImzaMi"] = false;
    n["zamanDamgaliMi"] = false;
    return n;
}

} // namespace

Json AdaletSunucu::_udfDogrula(Json govde)
{
    const QByteArray udf = uyap_ic::base64Coz(govde, "content");
    const uyap_ic::UdfIcerigi icerik = uyap_ic::udfIcerigi(udf);
    Json rapor = Json::object();
    // The text as it came, moved rather than copied.
    const auto alan = govde.find("content");
    // govde is owned by value, so the original Base64 text is moved into the report instead of
    // copied; udf and icerik were already decoded from it.
    rapor["content"] = alan != govde.end() && alan->is_string() ? std::move(*alan) : Json("");
    Json liste = Json::array();
    // The result stays false when there is no sign.sgn, when it yields no signers (dogrula threw
    // or found none) or when the container warns. Otherwise it is the AND of every signer's
    // gecerliMi.
    bool hepsiGecerli = false;
    if (icerik.imza) {
        QList<ImzaciSonucu> sonuclar;
        try {
            sonuclar = UdfImza::dogrula(*icerik.imza, icerik.icerik);
        } catch (const Hata &) {
            // An unreadable sign.sgn verifies nothing.
        }
        // An ambiguous container is never valid, whatever its signers say.
        const bool kapGuvenli = icerik.uyari.isEmpty();
        hepsiGecerli = !sonuclar.isEmpty() && kapGuvenli;
        for (const ImzaciSonucu &sonuc : sonuclar) {
            Json n = imzaciNesnesi(sonuc, kapGuvenli);
            hepsiGecerli = hepsiGecerli && n["gecerliMi"].get<bool>();
            liste.push_back(std::move(n));
        }
    }
    rapor["imzaGecerliMi"] = hepsiGecerli;
    rapor["signatureList"] = std::move(liste);
    return rapor;
}

QCoro::Task<QDateTime> AdaletSunucu::_sunucuSaati()
{
    // The shared pointer keeps the server alive across the await below.
    const auto self = shared_from_this();
    QNetworkRequest istek(QUrl(m_ayarlar.imzaSunucusu + u"/imza/api/v1/signature/time"_s));
    istek.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // The timeout is in milliseconds; with the default of 10000 the request gives up after ten
    // seconds without data.
    istek.setTransferTimeout(int(m_ayarlar.saatSuresi.count()));
    std::unique_ptr<QNetworkReply> yanit(m_istemci->get(istek));
    co_await qCoro(yanit.get()).waitForFinished();
    const QByteArray govde = yanit->readAll();
    // A body is parsed even when the reply reports an error, so any reply with a readable body can
    // supply the time. Parsing with exceptions off turns bad JSON into a discarded value, which
    // fails is_object.
    if (yanit->error() == QNetworkReply::NoError || !govde.isEmpty()) {
        const Json json = Json::parse(govde.begin(), govde.end(), nullptr, false);
        // "data" must be an integer count of milliseconds since the epoch, read as UTC; a text or
        // fractional value falls through to the local clock.
        if (uyap_ic::utf8Mi(govde) && json.is_object() && json.contains("data") &&
            json["data"].is_number_integer())
            co_return QDateTime::fromMSecsSinceEpoch(json["data"].get<qint64>(), Qt::UTC);
    }
    // A failed, non-UTF-8, non-JSON or wrongly shaped reply ends here: the fault is logged and the
    // computer's UTC clock is used instead.
    m_gunlukYaz(u"Sunucu saati alınamadı; bilgisayarın saati kullanılıyor."_s);
    co_return QDateTime::currentDateTimeUtc();
}

} // namespace mirvane
