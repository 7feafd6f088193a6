/*
 * Holds the provider-side rules of logging in with the card, apart from the network. These are the
 * provider list built from configured hosts, parsing of provider JSON into `GirisVeri`, the choice
 * of what the card signs, and short texts for messages. The JSON helpers are lenient: a field may
 * sit under any of several keys, and integers may arrive as text. Base64 that is not strict
 * becomes a `KartHatasi` before any PIN is asked. e-Devlet answers use errorCode and fileInput
 * fields, while UETS and PTT KEP share statusCode, hash and data fields and differ only in which
 * signature types they accept.
 */
#include "eimza_giris.h"

#include "altyapi/ayarlar.h"
#include "imza/der.h"
#include "kart/kart_hatasi.h"

#include <QRegularExpression>

#include <climits>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

using Json = nlohmann::json;

// A server's text in a message: enough to read, never a page of it.
constexpr qsizetype sunucuMetniSiniri = 300;

// A value in its text form: a string as it is, anything else as JSON.
QString metinBicimi(const Json &deger)
{
    // Strings come out without quotes; anything else is dumped compactly (indent −1) with invalid
    // UTF-8 replaced instead of throwing. For example, 5 gives "5", true gives "true" and "ab"
    // gives ab.
    if (deger.is_string())
        return QString::fromStdString(deger.get<std::string>());
    return QString::fromStdString(deger.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The first of the keys present and not null, in its text form; else empty.
QString alan(const Json &nesne, std::initializer_list<const char *> anahtarlar)
{
    // Keys are tried in the order given, so the first is preferred; a key holding null counts as
    // missing.
    for (const char *anahtar : anahtarlar) {
        const auto bulunan = nesne.find(anahtar);
        if (bulunan != nesne.end() && !bulunan->is_null())
            return metinBicimi(*bulunan);
    }
    return {};
}

// An integer, or a text holding one; anything else is −1.
int tamsayi(const Json &nesne, const char *anahtar)
{
    const auto bulunan = nesne.find(anahtar);
    if (bulunan == nesne.end())
        return -1;
    // Values outside int become −1: an unsigned 3000000000 gives −1, while text " 42 " gives 42
    // and "4.2" fails to −1.
    if (bulunan->is_number_integer()) {
        if (bulunan->is_number_unsigned())
            return bulunan->get<std::uint64_t>() <= INT_MAX ? int(bulunan->get<std::uint64_t>())
                                                            : -1;
        const std::int64_t d = bulunan->get<std::int64_t>();
        return d >= INT_MIN && d <= INT_MAX ? int(d) : -1;
    }
    if (bulunan->is_string()) {
        bool tamam = false;
        const int d = QString::fromStdString(bulunan->get<std::string>()).trimmed().toInt(&tamam);
        return tamam ? d : -1;
    }
    return -1;
}

QString bosluksuz(QString metin)
{
    // Compiled once and shared by every call.
    static const QRegularExpression bosluk(u"\\s+"_s);
    return metin.remove(bosluk);
}

// Strict Base64 once white space is gone; a server that sends anything else
// is refused before the PIN.
QByteArray base64Coz(const QString &metin, const QString &ne)
{
    // Letters outside Latin-1 become '?', which strict decoding refuses.
    const auto sonuc = QByteArray::fromBase64Encoding(bosluksuz(metin).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // An empty or whitespace-only text decodes successfully to an empty array; only malformed
    // input throws.
    if (!sonuc)
        throw KartHatasi(u"sunucunun gönderdiği "_s + ne +
                         u" Base64 biçiminde değil (PIN sorulmadı)"_s);
    return *sonuc;
}

QString imzaTuruBuyuk(const GirisVeri &veri)
{
    // Trimmed and uppercased, so " s " and "S" select the same branch.
    return veri.imzaTuru.trimmed().toUpper();
}

} // namespace

QList<EimzaSaglayici> eimzaSaglayicilari()
{
    // Each host comes from the settings, so the paths below are appended to whatever base is
    // configured there.
    const QString edevlet = sunucuAdresi(Ayar::edevletPortali);
    const QString edevletGiris = sunucuAdresi(Ayar::edevletGirisi);
    const QString uets = sunucuAdresi(Ayar::uetsSunucusu);
    const QString pttKep = sunucuAdresi(Ayar::pttKepSunucusu);
    // The initialisers are positional: id, name, help text, data address, signing address, code
    // label, type, digits-only. UETS and PTT KEP have an empty signing address, and `imzaGonder`
    // posts their signatures to the data address instead. Only PTT KEP sets digits-only.
    return {
        {u"edevlet"_s, u"e-Devlet Kapısı"_s,
         u"turkiye.gov.tr girişinde \"Elektronik İmza\" seçin, T.C. kimlik numaranızı ve "
         "güvenlik kodunu girin; ekranda çıkan işlem kodunu buraya yazın. Dijital Vergi "
         "Dairesi, UYAP (e-Devlet ile giriş), MERSİS, Web Tapu, EKAP ve SGK gibi e-Devlet'e "
         "yönlendiren sistemlerde de aynı adım kullanılır."_s,
         edevlet + u"/elektronik-imza-yeni"_s,
         edevletGiris + u"/Giris/Elektronik-Imza?actionName=imzala"_s, u"İşlem kodu"_s,
         GirisTipi::edevlet, false},
        {u"uets"_s, u"e-Tebligat (UETS)"_s,
         u"PTT UETS girişinde \"e-İmza ile Giriş\" seçildiğinde çıkan işlem numarasını yazın."_s,
         uets + u"/v1/auth/_eimza"_s, QString(), u"İşlem numarası"_s, GirisTipi::uets, false},
        {u"pttkep"_s, u"PTT KEP (işlem kodu)"_s,
         u"webmail.hs01.kep.tr'de Aktivasyon İşlemi → imzalama türü \"Elektronik İmza\" "
         "seçilince çıkan İşlem Kodunu yazın. Kod yaklaşık 3 dakika geçerlidir."_s,
         pttKep + u"/webmail/appSign/eSign"_s, QString(), u"İşlem kodu (6 hane)"_s,
         GirisTipi::pttkep, true},
    };
}

GirisVeri EimzaGiris::veriCoz(GirisTipi tip, const nlohmann::json &yanit, const QString &kod)
{
    GirisVeri v;
    // A non-object answer gives a default `GirisVeri`, whose `durum` is −1.
    if (!yanit.is_object())
        return v;
    if (tip == GirisTipi::edevlet) {
        v.durum = tamsayi(yanit, "errorCode");
        v.ileti = alan(yanit, {"errorExplanation", "message"});
        // Carriage returns and line feeds are dropped from the stored Base64.
        v.veri = alan(yanit, {"fileInput"}).remove(u'\r').remove(u'\n');
        // The e-Devlet answer carries no transaction id here; the typed code is kept as the id and
        // later sent as `transId`.
        v.islemKimligi = kod;
        v.gosterim = alan(yanit, {"sozlesme"});
        v.mimeTuru = alan(yanit, {"mimeType"});
        return v;
    }
    v.durum = tamsayi(yanit, "statusCode");
    v.ileti = alan(yanit, {"statusMessage", "message"});
    v.ozet = alan(yanit, {"hash"});
    v.veri = alan(yanit, {"data"});
    v.islemKimligi = alan(yanit, {"transactionUUID", "transactionUuid", "transactionId"});
    v.imzaTuru = alan(yanit, {"signatureType", "type"});
    v.gosterim = alan(yanit, {"displayText", "display"});
    return v;
}

std::pair<int, QString> EimzaGiris::gonderimSonucu(GirisTipi tip, const nlohmann::json &yanit)
{
    if (!yanit.is_object())
        return {-1, QString()};
    // UETS and PTT KEP report a status and a message directly.
    if (tip != GirisTipi::edevlet)
        return {tamsayi(yanit, "statusCode"), alan(yanit, {"statusMessage", "message"})};
    const int kod = tamsayi(yanit, "errorCode");
    // A nonzero errorCode returns with its explanation; on zero the message is the first element
    // of the `sonuc` array in text form, or empty if the array is missing or empty.
    if (kod != 0)
        return {kod, alan(yanit, {"errorExplanation", "message"})};
    const auto sonuc = yanit.find("sonuc");
    if (sonuc == yanit.end() || !sonuc->is_array() || sonuc->empty())
        return {0, QString()};
    return {0, metinBicimi(sonuc->front())};
}

std::optional<ImzaGirdisi> EimzaGiris::imzaGirdisi(const EimzaSaglayici &saglayici,
                                                   const GirisVeri &veri)
{
    const QString tur = imzaTuruBuyuk(veri);
    switch (saglayici.tip) {
    case GirisTipi::uets:
        // Type S: the server's digest is signed as given; a 20-byte value, for example, throws
        // with "(20 bayt)". No content is attached, so the signature is detached.
        if (tur == u"S") {
            // The server's own digest is signed as it is; anything but a
            // SHA-256 value would make a signature no server can check.
            const QByteArray ozet = base64Coz(veri.ozet, u"özet"_s);
            if (ozet.size() != 32)
                throw KartHatasi(u"UETS özeti beklenen SHA-256 uzunluğunda değil ("_s +
                                 QString::number(ozet.size()) + u" bayt) (PIN sorulmadı)"_s);
            return ImzaGirdisi{ozet, std::nullopt};
        }
        // Type C: the content is decoded, hashed locally and embedded in the signature.
        if (tur == u"C") {
            const QByteArray icerik = base64Coz(veri.veri, u"veri"_s);
            return ImzaGirdisi{sha256(icerik), icerik};
        }
        // Any other UETS type is reported as unsupported; `desteklenmeyenNedeni` then words the
        // reason.
        return std::nullopt;
    case GirisTipi::edevlet: {
        // The comparison ignores case, so "XML" is refused as well; every other MIME type has its
        // whole data hashed and embedded.
        if (veri.mimeTuru.toLower() == u"xml")
            return std::nullopt;
        const QByteArray icerik = base64Coz(veri.veri, u"veri"_s);
        return ImzaGirdisi{sha256(icerik), icerik};
    }
    case GirisTipi::pttkep: {
        // PDF and XML requests are unsupported before anything is decoded. For S the 32-byte
        // digest is used as is; for any other type the decoded data is hashed and nothing is
        // embedded, unlike UETS type C.
        if (tur == u"P" || tur == u"X")
            return std::nullopt;
        const QByteArray d = base64Coz(veri.veri, u"veri"_s);
        if (tur == u"S") {
            if (d.size() != 32)
                throw KartHatasi(u"PTT KEP özeti beklenen SHA-256 uzunluğunda değil ("_s +
                                 QString::number(d.size()) + u" bayt)"_s);
            return ImzaGirdisi{d, std::nullopt};
        }
        return ImzaGirdisi{sha256(d), std::nullopt};
    }
    }
    // Reached only for a `tip` value outside the three enumerators.
    return std::nullopt;
}

QString EimzaGiris::desteklenmeyenNedeni(const EimzaSaglayici &saglayici, const GirisVeri &veri)
{
    // For e-Devlet `imzaGirdisi` returns nothing only on an XML MIME type, so the reason is always
    // the XML one.
    if (saglayici.tip == GirisTipi::edevlet)
        return u"e-Devlet bu işlemde XML (XAdES) imza istedi; bu sürümde desteklenmiyor"_s;
    const QString tur = imzaTuruBuyuk(veri);
    if (tur == u"P")
        return u"bu işlem PDF imzası (PAdES) istiyor; masaüstünde henüz yok — Android Mirvane "
               "ile yapılabilir"_s;
    if (tur == u"X")
        return u"bu işlem XML (XAdES) imza istiyor; bu sürümde desteklenmiyor"_s;
    // The server's type text is cut by `sunucuMetni`, so an oversized value cannot flood the
    // message.
    return u"sunucu bilinmeyen imza türü istedi ("_s + sunucuMetni(veri.imzaTuru) + u")"_s;
}

std::optional<QString> EimzaGiris::kimlikNumarasi(const QString &kimlikNo)
{
    // The pattern is not anchored, so the first run of eleven digits anywhere matches; a
    // twelve-digit run yields its first eleven digits.
    static const QRegularExpression onBirHane(u"[0-9]{11}"_s);
    const QRegularExpressionMatch m = onBirHane.match(kimlikNo);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured();
}

QString EimzaGiris::sunucuMetni(const QString &metin)
{
    // Texts up to 300 characters pass unchanged; a longer one becomes its first 300 characters
    // plus an ellipsis, 301 in all.
    if (metin.size() <= sunucuMetniSiniri)
        return metin;
    return metin.first(sunucuMetniSiniri) + u"…"_s;
}

} // namespace mirvane
