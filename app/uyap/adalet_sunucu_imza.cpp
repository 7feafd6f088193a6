// The endpoints through which the portals have the user sign: login, digests
// with their e-correspondence packages, KEP, and whole UDF documents.
#include "adalet_sunucu.h"
#include "imza/cms_ek.h"
#include "imza/imza.h"
#include "uyap_ic.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace mirvane {

namespace {

std::string b64(const QByteArray &baytlar)
{
    return baytlar.toBase64().toStdString();
}

QString kurum(QString koken)
{
    const qsizetype i = koken.indexOf(u"https://"_s);
    if (i >= 0)
        koken.remove(i, 8);
    return koken;
}

QString ozetMetni(const QByteArray &ozet)
{
    const QString metin = hex(ozet);
    // A SHA-256 digest is 32 bytes, so 64 hex digits; the confirmation window shows the first 24
    // followed by an ellipsis.
    return metin.size() <= 24 ? metin : metin.left(24) + u"…"_s;
}

QString sinirMetni(const std::optional<QDateTime> &zaman)
{
    // Certificate bounds are printed in UTC with milliseconds and a trailing Z; a missing bound
    // prints "null".
    return zaman ? zaman->toUTC().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) + u"Z"_s : u"null"_s;
}

// "eypDigestData" as its text: absent is empty, a non-text value its JSON.
QByteArray eypVerisi(const Json &oge)
{
    Json metin = Json("");
    if (oge.is_object() && oge.contains("eypDigestData")) {
        const Json &deger = oge["eypDigestData"];
        // A non-text value goes on as its JSON dump, so the number 5 becomes the text "5" and is
        // then decoded as Base64.
        metin = deger.is_string() ? deger : Json(deger.dump());
    }
    Json sarili = Json::object();
    // Wrapping the text under "v" reuses base64Coz's checks, so a bad package raises a Hata that
    // names "v", not "eypDigestData".
    sarili["v"] = metin;
    return uyap_ic::base64Coz(sarili, "v");
}

} // namespace

QCoro::Task<Json> AdaletSunucu::_giris(Json govde, QString koken)
{
    const auto self = shared_from_this();
    const SertifikaKaydi kayit = _kayitBul(govde);
    const Sertifika &c = kayit.sertifika;
    // Validity is checked against the computer's clock before any network call or PIN prompt; the
    // message shows both bounds.
    if (!c.gecerli(QDateTime::currentDateTimeUtc()))
        throw KartHatasi(u"Sertifika Bilgilerini Kontrol Ediniz. "_s + sinirMetni(c.baslangic) +
                         u" -> "_s + sinirMetni(c.bitis));

    QNetworkRequest istek(
        QUrl(m_ayarlar.imzaSunucusu + u"/imza/api/v1/signature/getContentToBeSigned"_s));
    istek.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    istek.setTransferTimeout(int(m_ayarlar.girisSuresi.count()));
    Json pubKey = Json::object();
    // The whole DER certificate is sent in Base64 as pubKey; the reply must carry a transaction id
    // and the text to sign.
    pubKey["pubKey"] = b64(c.der);
    const std::string istekGovdesi = pubKey.dump();
    std::unique_ptr<QNetworkReply> yanit(
        m_istemci->post(istek, QByteArray(istekGovdesi.data(), qsizetype(istekGovdesi.size()))));
    co_await qCoro(yanit.get()).waitForFinished();
    // Only a failed connection counts; the HTTP status is not looked at.
    if (!yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw KartHatasi(u"E-İmza sunucusuna bağlanırken ağ hatası oluştu. Lütfen internet "
                         u"bağlantınızı kontrol edin."_s);
    const QByteArray metin = yanit->readAll();
    // A body that is not UTF-8 or not JSON becomes a null Json, which fails the shape check below
    // with the generic server error.
    const Json cevap =
        uyap_ic::utf8Mi(metin) ? Json::parse(metin.begin(), metin.end(), nullptr, false) : Json();
    if (!cevap.is_object() || !cevap.contains("data") || !cevap["data"].is_object() ||
        !cevap["data"].contains("txId") || !cevap["data"].contains("content") ||
        !cevap["data"]["content"].is_string())
        throw KartHatasi(u"E-İmza Sunucusunda Hata Oluştu."_s);
    // txId may be any JSON value; it is echoed back untouched in the result.
    const Json txId = cevap["data"]["txId"];
    const std::string &icerik = cevap["data"]["content"].get_ref<const std::string &>();
    // The content text itself is what gets hashed and signed; it is not Base64-decoded first.
    const QByteArray imzalanacak(icerik.data(), qsizetype(icerik.size()));

    const AdaletIstek pencere{u"UYAP e-imza ile giriş"_s,
                              {{u"Kurum"_s, kurum(koken)}, {u"İşlem"_s, u"e-imza ile giriş"_s}}};
    // The text is captured by value because the job runs later, from _kartla.
    KartIsi is = [imzalanacak](const KartHazir &hazir, ImzaAkisi &akis,
                               const PinBaytlari &pin) -> QCoro::Task<Json> {
        CmsSecenekleri secenekler;
        secenekler.zamanEkle = false;
        // The login CMS signs the SHA-256 of the server's text with no time added, unlike the
        // other signatures in this file.
        const QByteArray cms = co_await akis.cmsUret(hazir, pin, sha256(imzalanacak), secenekler);
        co_return Json(b64(cms));
    };
    const Json imza = co_await _kartla(kayit, pencere, std::move(is));
    // The log reports the size of the decoded CMS, not of its Base64 text.
    m_gunlukYaz(u"✓ UYAP giriş imzası verildi (%1 bayt)."_s.arg(
        QByteArray::fromBase64(QByteArray::fromStdString(imza.get<std::string>())).size()));
    Json sonuc = Json::object();
    sonuc["signedData"] = imza;
    sonuc["txId"] = txId;
    sonuc["signedECorrespondenceData"] = nullptr;
    co_return sonuc;
}

QCoro::Task<Json> AdaletSunucu::_ozetImza(Json govde, QString koken, bool kep)
{
    const auto self = shared_from_this();
    const SertifikaKaydi kayit = _kayitBul(govde);
    // content counts as present unless it is missing, null or the empty string; a non-text value
    // passes here and is then refused by base64Coz as a Hata.
    const bool icerikVar =
        govde.contains("content") && !govde["content"].is_null() &&
        !(govde["content"].is_string() && govde["content"].get<std::string>().empty());
    if (!icerikVar)
        throw KartHatasi(kep ? u"No KEP content found to sign!"_s
                             : u"No digest content found to sign."_s);
    // Unlike login, content is already the digest and is handed to cmsUret without hashing again.
    const QByteArray ozet = uyap_ic::base64Coz(govde, "content");
    Json eypListesi = Json::array();
    const bool eypVar = govde.contains("eypContentList") && !govde["eypContentList"].is_null();
    if (eypVar) {
        if (!govde["eypContentList"].is_array())
            throw Hata(u"\"eypContentList\" bir liste değil."_s);
        // A null list is treated as absent; any other non-array value is refused before the PIN.
        eypListesi = govde["eypContentList"];
    }
    // Every package is decoded before the PIN: a bad one costs no try.
    QList<QByteArray> paketler;
    // KEP signing ignores the packages: paketler stays empty and the result carries no
    // eypContentList.
    if (!kep) {
        for (const Json &oge : eypListesi)
            paketler.append(eypVerisi(oge));
    }
    // The server time is fetched once, before the PIN prompt, and the same instant goes into the
    // main CMS and every package CMS.
    const QDateTime an = co_await _sunucuSaati();

    QString islem = kep ? u"KEP özeti imzası"_s : u"evrak imzası"_s;
    // Two packages, for example, give "evrak imzası (+2 e-Yazışma paketi)".
    if (!kep && !paketler.isEmpty())
        islem += u" (+%1 e-Yazışma paketi)"_s.arg(paketler.size());
    const AdaletIstek pencere{
        kep ? u"UYAP KEP gönderimi imzası"_s : u"UYAP evrak imzası"_s,
        {{u"Kurum"_s, kurum(koken)}, {u"İşlem"_s, islem}, {u"Özet"_s, ozetMetni(ozet)}}};
    KartIsi is = [ozet, an, paketler, eypListesi, kep, eypVar,
                  this](const KartHazir &hazir, ImzaAkisi &akis,
                        const PinBaytlari &pin) -> QCoro::Task<Json> {
        CmsSecenekleri ana;
        ana.an = an;
        // The same prepared card and PIN serve the main signature and each package signature
        // within this one job.
        const QByteArray cms = co_await akis.cmsUret(hazir, pin, ozet, ana);
        Json sonuc = Json::object();
        sonuc["signedData"] = b64(cms);
        if (kep) {
            sonuc["txId"] = nullptr;
            sonuc["signedECorrespondenceData"] = nullptr;
            co_return sonuc;
        }
        Json sonuclar = Json::array();
        // Indexes line up because paketler was filled from eypListesi in order, one entry per
        // element.
        for (qsizetype i = 0; i < paketler.size(); ++i) {
            CmsSecenekleri eyp;
            eyp.an = an;
            eyp.ekOznitelikler = {CmsEk::p4_1Politika()};
            eyp.gomulu = paketler[i];
            // Each package CMS embeds the package bytes, signs their SHA-256 and carries the
            // attribute from CmsEk::p4_1Politika.
            const QByteArray paketImzasi =
                co_await akis.cmsUret(hazir, pin, sha256(paketler[i]), eyp);
            const Json &oge = eypListesi[std::size_t(i)];
            Json n = Json::object();
            // eypPackageId is echoed as given, or null when the element is not an object or lacks
            // it.
            n["eypPackageId"] =
                oge.is_object() && oge.contains("eypPackageId") ? oge["eypPackageId"] : Json();
            n["eypDigestData"] = nullptr;
            n["signedEypData"] = b64(paketImzasi);
            sonuclar.push_back(std::move(n));
        }
        m_gunlukYaz(u"✓ UYAP evrak imzası verildi."_s);
        // An absent or null request list gives null here; an empty array gives an empty array.
        sonuc["eypContentList"] = eypVar ? sonuclar : Json();
        sonuc["content"] = nullptr;
        co_return sonuc;
    };
    Json sonuc = co_await _kartla(kayit, pencere, std::move(is));
    co_return sonuc;
}

QCoro::Task<Json> AdaletSunucu::_mirvane(Json govde, QString koken)
{
    const auto self = shared_from_this();
    const SertifikaKaydi kayit = _kayitBul(govde);
    if (!govde.contains("content") || !govde["content"].is_string() ||
        govde["content"].get<std::string>().empty())
        throw KartHatasi(u"Runtime exception:İmzalanacak UDF içeriği boş."_s);
    QByteArray udf;
    try {
        // Any decoding Hata is reported as an unreadable UDF, the same message udfIcerigi uses.
        udf = uyap_ic::base64Coz(govde, "content");
    } catch (const Hata &) {
        throw KartHatasi(u"Runtime exception:UDF dosyası okunamadı."_s);
    }
    const uyap_ic::UdfIcerigi belge = uyap_ic::udfIcerigi(udf);
    // A signature over one of two texts would show as invalid anyway; refused
    // before it costs a PIN try.
    if (!belge.uyari.isEmpty())
        throw KartHatasi(u"Runtime exception:"_s + belge.uyari);
    const QDateTime an = co_await _sunucuSaati();

    QString islem = u"UDF belge imzası"_s;
    if (belge.imza)
        islem += u" (belgede önceki imza var; yeni imza eklenir)"_s;
    // The size is shown with one decimal, e.g. 2048 bytes gives "2.0 KB content.xml".
    const AdaletIstek pencere{
        u"UYAP UDF belge imzası"_s,
        {{u"Kurum"_s, kurum(koken)},
         {u"İşlem"_s, islem},
         {u"Belge"_s,
          QString::number(double(belge.icerik.size()) / 1024.0, 'f', 1) + u" KB content.xml"_s}}};
    // The signature covers only content.xml; hashing it here means the job captures 32 bytes
    // instead of the document.
    const QByteArray ozet = sha256(belge.icerik);
    KartIsi is = [ozet, an](const KartHazir &hazir, ImzaAkisi &akis,
                            const PinBaytlari &pin) -> QCoro::Task<Json> {
        CmsSecenekleri secenekler;
        secenekler.an = an;
        const QByteArray cms = co_await akis.cmsUret(hazir, pin, ozet, secenekler);
        co_return Json(b64(cms));
    };
    const Json imzaB64 = co_await _kartla(kayit, pencere, std::move(is));
    const QByteArray cms =
        QByteArray::fromBase64(QByteArray::fromStdString(imzaB64.get<std::string>()));

    QByteArray imza = cms;
    if (belge.imza) {
        // When the document already has a sign.sgn, the new CMS is merged into it; eklendi false
        // means the same identity had signed, and the log says the earlier signature was kept.
        const BirlesimSonucu birlesim = UdfImza::birlestir(*belge.imza, cms);
        if (!birlesim.eklendi)
            m_gunlukYaz(u"Bu kimlik numarası belgeyi zaten imzalamış; önceki imza korundu."_s);
        imza = birlesim.imza;
    }
    const QByteArray imzali = Imza::udfYaz(belge.girdiler, imza, true);
    Json dogrulanacak = Json::object();
    dogrulanacak["content"] = b64(imzali);
    // The signed UDF goes through the same check as the verify endpoint, so the answer carries a
    // full report. Its content, the Base64 of the signed UDF, is also returned as signedData.
    Json rapor = _udfDogrula(std::move(dogrulanacak));
    m_gunlukYaz(u"✓ UYAP UDF imzası verildi (%1 bayt)."_s.arg(imzali.size()));
    rapor["signedData"] = rapor["content"];
    co_return rapor;
}

} // namespace mirvane
