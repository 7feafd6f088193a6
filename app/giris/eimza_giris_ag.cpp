/*
 * Performs the two HTTP exchanges of card login: `veriAl` fetches the login data for a typed code,
 * and `imzaGonder` posts the CMS signature back. Both go through `_iste`, which sets the headers,
 * enforces the size cap while downloading and the `zamanAsimi` timeout, and turns every transport
 * failure into a `KartHatasi`. `_json` then requires HTTP 200 and a JSON object within a nesting
 * limit before `EimzaGiris` reads the fields. e-Devlet uses form-encoded POSTs, while UETS and PTT
 * KEP use a GET with query parameters to fetch and a JSON POST to send. One
 * `QNetworkAccessManager`, owned by the object, serves every request.
 */
#include "altyapi/json_derinligi.h"
#include "eimza_giris.h"
#include "kart/kart_hatasi.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

using Json = nlohmann::json;

// Deeper nesting is no login answer; refusing it keeps the text form of a
// value (which recurses per level) off a deep stack.
constexpr int enDerinYanit = 64;

QByteArray sorgu(const QString &deger)
{
    // Everything outside the unreserved URL characters is percent-encoded, so codes and ids can go
    // into both query strings and form bodies.
    return QUrl::toPercentEncoding(deger);
}

} // namespace

EimzaGirisAg::EimzaGirisAg() : istemci(std::make_unique<QNetworkAccessManager>()) {}

EimzaGirisAg::~EimzaGirisAg() = default;

nlohmann::json EimzaGirisAg::_json(int httpDurumu, const QByteArray &govde, const QString &ad)
{
    if (httpDurumu != 200) {
        // 800 bytes always hold the first 200 characters.
        QString metin = QString::fromUtf8(govde.first(std::min<qsizetype>(govde.size(), 800)));
        if (metin.size() > 200)
            metin.truncate(metin.at(199).isHighSurrogate() ? 199 : 200);
        throw KartHatasi(u"sunucu "_s + ad + u" isteğine HTTP "_s + QString::number(httpDurumu) +
                         u" döndü: "_s + metin);
    }
    const std::string_view metin(govde.constData(), std::size_t(govde.size()));
    // Depth is checked on the raw text before parsing. Parsing without exceptions yields a
    // discarded value on bad input, which is not an object, so malformed JSON and non-object JSON
    // such as an array both reach the throw below.
    if (jsonDerinligiUygun<Json>(metin, enDerinYanit)) {
        Json kok = Json::parse(metin, nullptr, false);
        if (kok.is_object())
            return kok;
    }
    throw KartHatasi(u"sunucu yanıtı çözülemedi ("_s + ad + u")"_s);
}

QCoro::Task<EimzaGirisAg::Yanit> EimzaGirisAg::_iste(QString adres, QByteArray yontem,
                                                     QByteArray icerikTuru, QByteArray govde,
                                                     QString ad)
{
    QNetworkRequest istek{QUrl(adres)};
    istek.setRawHeader("Accept-Charset", "UTF-8");
    istek.setRawHeader("User-Agent",
                       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                       "like Gecko) Chrome/124.0.0.0 Safari/537.36");
    istek.setRawHeader("Content-Type", icerikTuru);
    // Held by `QPointer` so a reply deleted during the wait is noticed; any method other than
    // "GET" is sent as POST.
    QPointer<QNetworkReply> yanit =
        yontem == "GET" ? istemci->get(istek) : istemci->post(istek, govde);
    // A huge answer is cut off as it arrives, not after it filled memory.
    bool fazla = false;
    // The flag lives in the coroutine frame, which persists across the `co_await`. A declared size
    // of 20 MB trips the cap on the first progress signal, before the body is read.
    QObject::connect(yanit.get(), &QNetworkReply::downloadProgress, yanit.get(),
                     [&fazla, r = yanit.get()](qint64 alinan, qint64 toplam) {
                         if (!fazla && (alinan > yanitSiniri || toplam > yanitSiniri)) {
                             fazla = true;
                             r->abort();
                         }
                     });
    // Returns false when `zamanAsimi` passes before the reply finishes.
    const bool bitti = co_await qCoro(yanit.get()).waitForFinished(zamanAsimi);
    if (!yanit)
        throw KartHatasi(u"sunucu "_s + ad + u" isteği yarıda kaldı"_s);
    // Disconnecting before `deleteLater` keeps the progress lambda, which refers to this frame's
    // `fazla`, from running after the coroutine ends.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> sahip(yanit.get(),
                                                                    [](QNetworkReply *r) {
                                                                        r->disconnect();
                                                                        r->deleteLater();
                                                                    });
    if (!bitti) {
        yanit->abort();
        // The timeout is reported in whole seconds: 30000 ms gives 30.
        throw KartHatasi(u"sunucu "_s + ad + u" isteğine "_s +
                         QString::number(zamanAsimi.count() / 1000) +
                         u" saniye içinde yanıt vermedi"_s);
    }
    // An aborted reply also finishes with an error, so the size check comes before the status
    // check to get its own message.
    if (fazla)
        throw KartHatasi(u"sunucunun "_s + ad + u" yanıtı çok büyük (en çok "_s +
                         QString::number(yanitSiniri / (1024 * 1024)) + u" MB)"_s);
    const QVariant durum = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived at all, for example a failed name lookup, TLS error
    // or refused connection.
    if (!durum.isValid() || durum.toInt() <= 0)
        throw KartHatasi(u"sunucuya ulaşılamadı ("_s + ad + u" isteği): "_s + yanit->errorString());
    Yanit sonuc{durum.toInt(), yanit->readAll()};
    // An error alongside status 200 means the body was cut short; other statuses pass on to
    // `_json`, which reports them with the body's start.
    if (yanit->error() != QNetworkReply::NoError && sonuc.durum == 200)
        throw KartHatasi(u"sunucu "_s + ad + u" yanıtı yarıda kesildi: "_s + yanit->errorString());
    co_return sonuc;
}

QCoro::Task<GirisVeri> EimzaGirisAg::veriAl(EimzaSaglayici saglayici, QString kod, QString kimlikNo)
{
    const QString ad = u"veri"_s;
    if (saglayici.tip == GirisTipi::edevlet) {
        // e-Devlet takes the identity number and the typed code as form fields of a POST.
        const QByteArray govde = "kimlikNo=" + sorgu(kimlikNo) + "&transId=" + sorgu(kod);
        const Yanit y =
            co_await _iste(saglayici.veriAdresi + u"?actionName=kayitKontrol&lan=tr"_s, "POST",
                           "application/x-www-form-urlencoded; charset=UTF-8", govde, ad);
        co_return EimzaGiris::veriCoz(saglayici.tip, _json(y.durum, y.govde, ad), kod);
    }
    // UETS and PTT KEP take the code and identity number as query parameters of a GET.
    QString adres = saglayici.veriAdresi + u"?transactionID="_s + QString::fromLatin1(sorgu(kod)) +
                    u"&TC="_s + QString::fromLatin1(sorgu(kimlikNo));
    // Only PTT KEP is asked for a SHA-256 digest by this extra parameter.
    if (saglayici.tip == GirisTipi::pttkep)
        adres += u"&hashH=SHA256"_s;
    const Yanit y = co_await _iste(adres, "GET", "application/json; charset=UTF-8", {}, ad);
    co_return EimzaGiris::veriCoz(saglayici.tip, _json(y.durum, y.govde, ad), kod);
}

QCoro::Task<std::pair<int, QString>> EimzaGirisAg::imzaGonder(EimzaSaglayici saglayici,
                                                              QString cmsBase64, QString kimlikNo,
                                                              GirisVeri veri)
{
    const QString ad = u"imza gönderim"_s;
    if (saglayici.tip == GirisTipi::edevlet) {
        const QByteArray govde =
            "signedData=" + sorgu(cmsBase64) + "&transId=" + sorgu(veri.islemKimligi);
        const Yanit y =
            co_await _iste(saglayici.imzaAdresi, "POST",
                           "application/x-www-form-urlencoded; charset=UTF-8", govde, ad);
        co_return EimzaGiris::gonderimSonucu(saglayici.tip, _json(y.durum, y.govde, ad));
    }
    // `ordered_json` keeps the keys in the order written, so the body is sent in exactly this
    // field order.
    const nlohmann::ordered_json govde = {
        {"signature", cmsBase64.toStdString()},
        {"identityNumber", kimlikNo.toStdString()},
        {"transactionUUID", veri.islemKimligi.toStdString()},
        {"signatureType", veri.imzaTuru.toStdString()},
    };
    const QByteArray metin = QByteArray::fromStdString(govde.dump());
    // UETS and PTT KEP post back to the same address the data came from, since their signing
    // address is empty.
    const Yanit y =
        co_await _iste(saglayici.veriAdresi, "POST", "application/json; charset=UTF-8", metin, ad);
    co_return EimzaGiris::gonderimSonucu(saglayici.tip, _json(y.durum, y.govde, ad));
}

} // namespace mirvane
