// The certificate list, the reader event stream and the records they leave
// for the signing endpoints.
#include "adalet_sunucu.h"
#include "imza/imza.h"
#include "uyap_ic.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace mirvane {

namespace uyap_ic {

bool utf8Mi(const QByteArray &baytlar)
{
    // The whole buffer is decoded at once; any invalid or cut-off UTF-8 sequence sets hasError,
    // and an empty buffer counts as UTF-8.
    QStringDecoder cozucu(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString metin = cozucu(baytlar);
    return !cozucu.hasError();
}

QString isoZaman(const std::optional<QDateTime> &zaman)
{
    if (!zaman)
        return {};
    // Gives seconds precision in UTC with a fixed ".000+00:00" suffix; an absent time gives an
    // empty string, which becomes "" in the JSON.
    return zaman->toUTC().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u".000+00:00"_s;
}

QByteArray seriBaytlari(const Sertifika &sertifika)
{
    const QByteArray seri = Imza::yayinciVeSeri(sertifika.der).seri;
    return Der::ic(seri, Der::tek(seri));
}

} // namespace uyap_ic

namespace {

QByteArray isaretsiz(const mpz_class &sayi)
{
    // The byte length comes from the bit length rounded up: a 2048-bit modulus gives 256 bytes and
    // 9 bits give 2, so no leading zero byte is kept.
    const qsizetype uzunluk = qsizetype((mpz_sizeinbase(sayi.get_mpz_t(), 2) + 7) / 8);
    return baytlar(sayi, uzunluk);
}

QString okuyucuSeri(const QByteArray &atr)
{
    // Only the last 8 bytes of the ATR, at most 16 hex digits, serve as the reader serial.
    return hex(atr.size() <= 8 ? atr : atr.right(8));
}

std::string s(const QString &metin)
{
    return metin.toStdString();
}

Json sertifikaNesnesi(const SertifikaKaydi &kayit, const QString &seri)
{
    const Sertifika &c = kayit.sertifika;
    Json n = Json::object();
    n["certificateId"] = s(kayit.kimlik);
    n["subject"] = s(c.ad);
    n["issuer"] = s(c.yayinciAdi);
    n["notBefore"] = s(uyap_ic::isoZaman(c.baslangic));
    n["notAfter"] = s(uyap_ic::isoZaman(c.bitis));
    n["certSerial"] = s(hex(uyap_ic::seriBaytlari(c)));
    n["subjectSerial"] = s(c.kimlikNo.value_or(QString()));
    n["subjectCountry"] = "TR";
    n["subjectEmail"] = "";
    // valid is judged against the computer's clock at listing time; default is always false and
    // the email always empty.
    n["valid"] = c.gecerli(QDateTime::currentDateTimeUtc());
    n["default"] = false;
    n["cardReaderSerial"] = s(seri);
    n["cardReaderName"] = s(kayit.okuyucu);
    n["sigAlgorithm"] = c.rsaMi() ? "SHA256withRSA" : "SHA256withECDSA";
    n["pubKeyAlgorithm"] = c.rsaMi() ? "RSA" : "EC";
    n["digestAlgorithm"] = "SHA-256";
    return n;
}

} // namespace

QString sertifikaKimligi(const Sertifika &sertifika)
{
    QByteArray anahtar;
    if (sertifika.modul) {
        anahtar = isaretsiz(*sertifika.modul);
    } else if (sertifika.noktaX && sertifika.noktaY) {
        // Each coordinate takes 48 bytes for P-384 and 32 for any other curve name, so a P-256
        // point hashes 1 + 32 + 32 = 65 bytes.
        const qsizetype genislik = sertifika.egri == u"P-384" ? 48 : 32;
        anahtar =
            '\x04' + baytlar(*sertifika.noktaX, genislik) + baytlar(*sertifika.noktaY, genislik);
    } else {
        // A certificate with neither an RSA modulus nor both EC coordinates is identified by the
        // hash of its whole DER.
        anahtar = sertifika.der;
    }
    return hex(QCryptographicHash::hash(anahtar, QCryptographicHash::Sha1));
}

QCoro::Task<Json> AdaletSunucu::_sertifikalar()
{
    const auto self = shared_from_this();
    const QList<OkuyucuBilgisi> liste = co_await m_erisim->okuyucular();
    Json sonuc = Json::array();
    for (const OkuyucuBilgisi &okuyucu : liste) {
        QString anahtar;
        // A reader without an ATR has no key and is listed as not ready.
        if (okuyucu.atr) {
            // _kartOku runs through the serial queue, so a refresh never overlaps a signing job;
            // while one is busy the stored record is used unchanged.
            anahtar = okuyucu.okuyucu + u'|' + hex(*okuyucu.atr);
            // While a job holds a card, the list comes from the records.
            if (!m_mesgul)
                co_await _kartOku(okuyucu.okuyucu, anahtar);
        }
        Json girdi = Json::object();
        girdi["terminal"] = s(okuyucu.okuyucu);
        const auto kayit =
            anahtar.isEmpty() ? m_kayitlar.constEnd() : m_kayitlar.constFind(anahtar);
        // ready is true only when a record exists for this exact reader-and-ATR key, so a swapped
        // card whose read failed shows as not ready.
        if (kayit != m_kayitlar.constEnd()) {
            const QString seri = okuyucuSeri(*okuyucu.atr);
            girdi["ready"] = true;
            girdi["serialNumber"] = s(seri);
            girdi["certificates"] = Json::array({sertifikaNesnesi(*kayit, seri)});
        } else {
            girdi["ready"] = false;
            girdi["serialNumber"] = nullptr;
            girdi["certificates"] = Json::array();
        }
        sonuc.push_back(std::move(girdi));
    }
    co_return sonuc;
}

QCoro::Task<> AdaletSunucu::_kartOku(QString okuyucu, QString anahtar)
{
    const auto self = shared_from_this();
    // The read is queued as a job like a signing job; it yields an empty Json only because the
    // queue carries Json results.
    std::function<QCoro::Task<Json>()> is = [this, okuyucu, anahtar]() -> QCoro::Task<Json> {
        const auto self = shared_from_this();
        try {
            AcikKart acik = co_await m_erisim->ac(okuyucu);
            auto kanal = std::make_shared<AcikKart>(std::move(acik));
            // The exception is kept here, not handled in place, because co_await is not allowed
            // inside a catch handler; this lets the card be closed on both paths before
            // rethrowing.
            std::exception_ptr hata;
            try {
                // A no-op log callback keeps the flow silent during background reads.
                ImzaAkisi akis([](const QString &) {});
                KartHazir hazir = co_await akis.hazirla(kanal, kanal->atr());
                // A successful read replaces any record under the same key.
                m_kayitlar.insert(anahtar, SertifikaKaydi{okuyucu, hazir.sertifika,
                                                          sertifikaKimligi(hazir.sertifika)});
            } catch (...) {
                hata = std::current_exception();
            }
            co_await kanal->kapat();
            if (hata)
                std::rethrow_exception(hata);
        } catch (const Hata &h) {
            // A failed read drops the key's record so the list and _kayitBul stop offering that
            // certificate; the error is logged, not thrown, so listing goes on.
            m_kayitlar.remove(anahtar);
            m_gunlukYaz(u"Sertifika okunamadı ("_s + okuyucu + u"): "_s + h.mesaj());
        } catch (const std::exception &e) {
            m_kayitlar.remove(anahtar);
            m_gunlukYaz(u"Sertifika okunamadı ("_s + okuyucu + u"): "_s +
                        QString::fromUtf8(e.what()));
        }
        co_return Json();
    };
    Json bos = co_await _sirayla(std::move(is));
    Q_UNUSED(bos);
}

SertifikaKaydi AdaletSunucu::_kayitBul(const Json &govde) const
{
    QString kimlik;
    // A text id is used as is; any other non-null value is matched by its JSON text, e.g. the
    // number 5 becomes "5".
    const auto alan = govde.find("certificateId");
    if (alan != govde.end() && alan->is_string())
        kimlik = QString::fromStdString(alan->get<std::string>());
    else if (alan != govde.end() && !alan->is_null())
        kimlik = QString::fromStdString(alan->dump());
    // Upper-casing lets a lower-case hex id match the upper-case ids that sertifikaKimligi
    // produces.
    kimlik = kimlik.toUpper();
    if (kimlik.isEmpty())
        throw KartHatasi(u"Certificate ID boş olamaz"_s);
    // A linear search returns the first record with this id, even if two readers hold the same
    // certificate.
    for (const SertifikaKaydi &kayit : m_kayitlar) {
        if (kayit.kimlik == kimlik)
            return kayit;
    }
    throw KartHatasi(u"Runtime exception:Certificate not found with ID: "_s + kimlik);
}

QCoro::Task<QString> AdaletSunucu::_okuyucuImzasi()
{
    const auto self = shared_from_this();
    const QList<OkuyucuBilgisi> liste = co_await m_erisim->okuyucular();
    QStringList parcalar;
    for (const OkuyucuBilgisi &o : liste)
        parcalar.append(o.okuyucu + u'=' + (o.atr ? hex(*o.atr) : u"-"_s));
    // Each reader appears as its name, "=", then its ATR in hex, or "-" without a card; any change
    // in names, order or cards changes this text.
    co_return parcalar.join(u';');
}

HttpYanit AdaletSunucu::_usbAkisi(HttpBasliklari cors)
{
    HttpYanit yanit{200, std::move(cors), {}, {}};
    yanit.basliklar.push_back({"Content-Type", "text/event-stream"});
    yanit.basliklar.push_back({"Cache-Control", "no-cache"});
    // The callback only starts _akisIzle without awaiting it; the captured shared pointer keeps
    // the server alive until that call is made.
    yanit.akis = [self = shared_from_this()](std::shared_ptr<HttpAkisi> akis) {
        self->_akisIzle(std::move(akis));
    };
    return yanit;
}

QCoro::Task<> AdaletSunucu::_akisIzle(std::shared_ptr<HttpAkisi> akis)
{
    const auto self = shared_from_this();
    // The first reading is the baseline, so nothing is sent for the state at connect time.
    std::optional<QString> onceki = co_await _imzaYokla();
    while (akis->acik()) {
        co_await QCoro::sleepFor(m_ayarlar.akisAraligi);
        // Also stops once the server is stopped, even if the client stays connected.
        if (!akis->acik() || !calisiyor())
            break;
        // No second connection while a job holds a card.
        if (m_mesgul)
            continue;
        const std::optional<QString> simdi = co_await _imzaYokla();
        // A failed check stops the checks; the stream stays open until the
        // client leaves.
        if (!simdi)
            break;
        // An absent baseline compares as empty text, so after a failed first reading the first
        // good one sends an event unless no reader is listed.
        if (*simdi != onceki.value_or(QString())) {
            onceki = simdi;
            // A failed write ends the loop.
            if (!akis->gonder("event:usb-event\ndata:changed\n\n"))
                break;
        }
    }
}

QCoro::Task<std::optional<QString>> AdaletSunucu::_imzaYokla()
{
    const auto self = shared_from_this();
    // Any exception from the reader listing, not only Hata, becomes an absent result.
    try {
        const QString imza = co_await _okuyucuImzasi();
        co_return imza;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace mirvane
