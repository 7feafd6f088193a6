// The login exchange with the three providers against local stand-ins: the
// requests as the providers expect them, the answers read as outside input.
#include "altyapi/ayarlar.h"
#include "giris/eimza_giris.h"
#include "imza/der.h"
#include "kart_test_yardim.h"
#include "ortak/test_veri.h"
#include "sahte_sunucu.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

// Looks the provider up by its kimlik in the table eimzaSaglayicilari() builds. An unknown kimlik
// records a non-fatal gtest failure and returns a default-constructed provider, so the test goes
// on and then fails on its later expectations.
EimzaSaglayici saglayici(const QString &kimlik)
{
    for (const EimzaSaglayici &s : eimzaSaglayicilari()) {
        if (s.kimlik == kimlik)
            return s;
    }
    ADD_FAILURE() << "no provider " << kimlik.toStdString();
    return {};
}

// Sends a JSON body down the path a real answer takes: EimzaGirisAg::_json parses it as a 200
// answer to the "veri" request, then veriCoz reads the fields for the given provider type. As the
// e-Devlet case below shows, the code passed in (default "KOD1") becomes islemKimligi.
GirisVeri coz(GirisTipi tip, const char *json, const QString &kod = u"KOD1"_s)
{
    return EimzaGiris::veriCoz(tip, EimzaGirisAg::_json(200, json, u"veri"_s), kod);
}

// Raw bytes as Base64 text, the form the providers use for digests and content.
QString b64(const QByteArray &b)
{
    return QString::fromLatin1(b.toBase64());
}

// What to sign, or the reason or error that stops before the PIN.
QString girdiVeyaNeden(const QString &kimlik, const GirisVeri &v, ImzaGirdisi *girdi = nullptr)
{
    // Turns the three outcomes into one string that can be compared. It gives "tamam" when
    // imzaGirdisi yields input, "yok: " plus desteklenmeyenNedeni when it yields nothing, and
    // "hata: " plus the message when it throws Hata; the NeImzalanir table depends on these
    // prefixes.
    const EimzaSaglayici s = saglayici(kimlik);
    try {
        const auto g = EimzaGiris::imzaGirdisi(s, v);
        if (!g)
            return u"yok: "_s + EimzaGiris::desteklenmeyenNedeni(s, v);
        // girdi is optional, and only a successful case copies the input out.
        if (girdi)
            *girdi = *g;
        return u"tamam"_s;
    } catch (const Hata &h) {
        return u"hata: "_s + h.mesaj();
    }
}

} // namespace

// eimzaSaglayicilari reads the addresses from the environment when it is called. The variables are
// therefore set just before the call and cleared right after it, before any assert, so a failing
// assert cannot leave them set for later tests.
TEST(EimzaGirisKurallari, SaglayiciTablosuAyarlardanAdresAlir)
{
    qputenv("MIRVANE_EDEVLET_PORTALI", "http://127.0.0.1:1");
    qputenv("MIRVANE_EDEVLET_GIRISI", "giris.ornek.test");
    const QList<EimzaSaglayici> liste = eimzaSaglayicilari();
    qunsetenv("MIRVANE_EDEVLET_PORTALI");
    qunsetenv("MIRVANE_EDEVLET_GIRISI");
    ASSERT_EQ(liste.size(), 3);
    EXPECT_EQ(liste[0].ad, u"e-Devlet Kapısı"_s);
    EXPECT_EQ(liste[0].veriAdresi, u"http://127.0.0.1:1/elektronik-imza-yeni"_s);
    // The login setting is given as a bare host, and the signing address is expected as https on
    // that host.
    EXPECT_EQ(liste[0].imzaAdresi,
              u"https://giris.ornek.test/Giris/Elektronik-Imza?actionName=imzala"_s);
    // The UETS setting is not set here, so its built-in address is expected.
    EXPECT_EQ(liste[1].veriAdresi, u"https://uets.ptt.gov.tr/v1/auth/_eimza"_s);
    EXPECT_EQ(liste[2].kodEtiketi, u"İşlem kodu (6 hane)"_s);
    EXPECT_TRUE(liste[2].yalnizRakam);
    EXPECT_FALSE(liste[0].yalnizRakam);
}

TEST(EimzaGirisKurallari, AlanlarVeDurum)
{
    // The transaction id is a JSON number beyond the signed 64-bit range, yet it is expected back
    // as the same digits in text; a null "data" is expected to come back as an empty string.
    GirisVeri v = coz(GirisTipi::uets, R"({"statusCode": "0", "message": "m", "hash": "aGFzaA==",
        "data": null, "transactionUuid": 12345678901234567890, "type": "S", "display": "ekran"})");
    EXPECT_EQ(v.durum, 0);
    EXPECT_EQ(v.ileti, u"m"_s);
    EXPECT_EQ(v.ozet, u"aGFzaA=="_s);
    EXPECT_EQ(v.veri, QString());
    EXPECT_EQ(v.islemKimligi, u"12345678901234567890"_s);
    EXPECT_EQ(v.imzaTuru, u"S"_s);
    EXPECT_EQ(v.gosterim, u"ekran"_s);

    // The status as a number, text, or anything else.
    const std::pair<const char *, int> durumlar[] = {
        {R"({"statusCode": 0})", 0},
        {R"({"statusCode": " 7 "})", 7},
        {R"({})", -1},
        {R"({"statusCode": "yedi"})", -1},
        {R"({"statusCode": 1.5})", -1},
        {R"({"statusCode": [0]})", -1},
        {R"({"statusCode": 9999999999})", -1},
        {R"({"statusCode": true})", -1},
    };
    // Only a whole number, or text holding one (trimmed, so " 7 " gives 7), counts as a status. A
    // fraction, an array, a boolean, a missing key or 9999999999 (past the 32-bit int range) all
    // give -1.
    for (const auto &[json, durum] : durumlar)
        EXPECT_EQ(coz(GirisTipi::pttkep, json).durum, durum) << json;

    // e-Devlet: its own keys, the code typed as the transaction, and the
    // file without its line breaks.
    v = coz(GirisTipi::edevlet, R"({"errorCode": 0, "errorExplanation": null, "message": "iyi",
        "fileInput": "bWVy\r\naGFi\nYQ==", "sozlesme": "Sözleşme", "mimeType": "txt"})",
            u"E-42"_s);
    // e-Devlet reads errorCode and message instead of statusCode. Its "sozlesme" is shown as
    // gosterim, and the CR and LF inside fileInput are expected to be gone from veri.
    EXPECT_EQ(v.durum, 0);
    EXPECT_EQ(v.ileti, u"iyi"_s);
    EXPECT_EQ(v.veri, u"bWVyaGFiYQ=="_s);
    EXPECT_EQ(v.islemKimligi, u"E-42"_s);
    EXPECT_EQ(v.gosterim, u"Sözleşme"_s);
    EXPECT_EQ(v.mimeTuru, u"txt"_s);
}

TEST(EimzaGirisKurallari, NeImzalanir)
{
    // 32 bytes, the length of a SHA-256 digest, which the accepted cases require.
    const QByteArray ozet32(32, '\x5A');
    const QByteArray icerik = "giriş verisi";
    const QString uzun = u"x"_s.repeated(1000);
    struct Durum {
        QString saglayici;
        GirisVeri veri;
        QString beklenen;
        QByteArray ozet = {};
        std::optional<QByteArray> icerik = {};
    };
    const auto veri = [](QString tur, QString ozet, QString v, QString mime = {}) {
        GirisVeri g;
        g.durum = 0;
        g.imzaTuru = tur;
        g.ozet = ozet;
        g.veri = v;
        g.mimeTuru = mime;
        return g;
    };
    // For UETS, type "S" (trimmed and in any case, as " s " shows) signs the server's 32-byte hash
    // with no content, while "C" signs the SHA-256 of the decoded data and embeds it. A bad length
    // or bad Base64 stops with an error before the PIN. For PTT KEP, "S" takes its digest from
    // veri rather than ozet, and an empty type signs the content's digest without embedding it.
    // Types the program refuses yield a reason, and an unknown type longer than 300 characters is
    // cut to 300 plus an ellipsis.
    const Durum durumlar[] = {
        {u"uets"_s, veri(u" s "_s, b64(ozet32), {}), u"tamam"_s, ozet32, std::nullopt},
        {u"uets"_s, veri(u"C"_s, {}, b64(icerik)), u"tamam"_s, sha256(icerik), icerik},
        {u"uets"_s, veri(u"S"_s, b64(QByteArray(20, 'a')), {}),
         u"hata: UETS özeti beklenen SHA-256 uzunluğunda değil (20 bayt) (PIN sorulmadı)"_s},
        {u"uets"_s, veri(u"S"_s, u"bu Base64 değil!"_s, {}),
         u"hata: sunucunun gönderdiği özet Base64 biçiminde değil (PIN sorulmadı)"_s},
        {u"uets"_s, veri(u"P"_s, {}, {}),
         u"yok: bu işlem PDF imzası (PAdES) istiyor; masaüstünde henüz yok — Android Mirvane ile "
         "yapılabilir"_s},
        {u"uets"_s, veri(u" q "_s, {}, {}), u"yok: sunucu bilinmeyen imza türü istedi ( q )"_s},
        {u"uets"_s, veri(uzun, {}, {}),
         u"yok: sunucu bilinmeyen imza türü istedi ("_s + uzun.left(300) + u"…)"_s},
        {u"edevlet"_s, veri({}, {}, u"Z2lyacWfIHZlcmlzaQ==\n"_s), u"tamam"_s, sha256(icerik),
         icerik},
        {u"edevlet"_s, veri({}, {}, b64(icerik), u"XML"_s),
         u"yok: e-Devlet bu işlemde XML (XAdES) imza istedi; bu sürümde desteklenmiyor"_s},
        {u"pttkep"_s, veri(u"S"_s, {}, b64(ozet32)), u"tamam"_s, ozet32, std::nullopt},
        {u"pttkep"_s, veri(u"S"_s, {}, b64(QByteArray(48, 'b'))),
         u"hata: PTT KEP özeti beklenen SHA-256 uzunluğunda değil (48 bayt)"_s},
        {u"pttkep"_s, veri(u""_s, {}, b64(icerik)), u"tamam"_s, sha256(icerik), std::nullopt},
        {u"pttkep"_s, veri(u"x"_s, {}, {}),
         u"yok: bu işlem XML (XAdES) imza istiyor; bu sürümde desteklenmiyor"_s},
    };
    // Digest and embedded content are compared only for "tamam" cases; for the others the defaults
    // in Durum are never read.
    for (const Durum &d : durumlar) {
        ImzaGirdisi g;
        EXPECT_EQ(girdiVeyaNeden(d.saglayici, d.veri, &g), d.beklenen) << d.saglayici.toStdString();
        if (d.beklenen == u"tamam") {
            EXPECT_EQ(g.ozet, d.ozet);
            EXPECT_EQ(g.icerik, d.icerik);
        }
    }
}

TEST(EimzaGirisKurallari, KimlikNumarasi)
{
    // The 11-digit number is expected to be taken out of prefixed text. Ten digits, digits split
    // by a space, or empty text give no number.
    EXPECT_EQ(EimzaGiris::kimlikNumarasi(u"TCKN12345678901"_s), u"12345678901"_s);
    EXPECT_EQ(EimzaGiris::kimlikNumarasi(u"1234567890"_s), std::nullopt);
    EXPECT_EQ(EimzaGiris::kimlikNumarasi(u"12345 678901"_s), std::nullopt);
    EXPECT_EQ(EimzaGiris::kimlikNumarasi(u""_s), std::nullopt);
}

TEST(EimzaGirisKurallari, GonderimSonucu)
{
    const auto sonuc = [](GirisTipi tip, const char *json) {
        return EimzaGiris::gonderimSonucu(tip, EimzaGirisAg::_json(200, json, u"imza gönderim"_s));
    };
    using S = std::pair<int, QString>;
    // For e-Devlet, the message is the first element of the "sonuc" array, with a number turned
    // into text. An empty array or an object gives empty text, and without errorCode the status is
    // -1. UETS reads statusMessage and PTT KEP reads message.
    EXPECT_EQ(sonuc(GirisTipi::edevlet, R"({"errorCode": 0, "sonuc": ["OK", "x"]})"),
              S(0, u"OK"_s));
    EXPECT_EQ(sonuc(GirisTipi::edevlet, R"({"errorCode": 0, "sonuc": []})"), S(0, QString()));
    EXPECT_EQ(sonuc(GirisTipi::edevlet, R"({"errorCode": 0, "sonuc": {"a": 1}})"), S(0, QString()));
    EXPECT_EQ(sonuc(GirisTipi::edevlet, R"({"errorCode": 0, "sonuc": [5]})"), S(0, u"5"_s));
    EXPECT_EQ(sonuc(GirisTipi::edevlet, R"({"errorCode": "12", "message": "süre"})"),
              S(12, u"süre"_s));
    EXPECT_EQ(sonuc(GirisTipi::edevlet, R"({"sonuc": ["OK"]})"), S(-1, QString()));
    EXPECT_EQ(sonuc(GirisTipi::uets, R"({"statusCode": 0, "statusMessage": "tamam"})"),
              S(0, u"tamam"_s));
    EXPECT_EQ(sonuc(GirisTipi::pttkep, R"({"statusCode": 3, "message": "red"})"), S(3, u"red"_s));
}

TEST(EimzaGirisKurallari, BozukYanitlar)
{
    const QString cozulemedi = u"sunucu yanıtı çözülemedi (veri)"_s;
    // Each of these 200 bodies is something other than one well-formed JSON object: HTML, XML, an
    // array, a bare string, nothing, a cut-off object, invalid UTF-8, or 100 levels of nested
    // arrays at the top or inside an object. All of them must give the same "cannot be decoded"
    // text.
    const QByteArray govdeler[] = {
        "<html><body>Bakım</body></html>",
        "<?xml version=\"1.0\"?><hata kod=\"1\"/>",
        "[1, 2]",
        "\"metin\"",
        "",
        "{\"statusCode\": 0",
        "{\"a\": \"\xC3\x28\"}",
        QByteArray(100, '[') + QByteArray(100, ']'),
        "{\"a\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}",
    };
    // left(40) tags a failure with the start of the body that caused it.
    for (const QByteArray &g : govdeler)
        EXPECT_EQ(hataMetni([&] { EimzaGirisAg::_json(200, g, u"veri"_s); }), cozulemedi)
            << g.left(40).toStdString();

    // Any other status: the first 200 characters of the body, bad bytes replaced.
    const QByteArray sayfa =
        "<html>" + QByteArray("Hizmet geçici olarak kullanılamıyor. ").repeated(40) + "</html>";
    // For a non-200 status, the error quotes the body decoded as UTF-8 and cut to 200 characters.
    const QString metin = hataMetni([&] { EimzaGirisAg::_json(503, sayfa, u"veri"_s); });
    EXPECT_EQ(metin,
              u"sunucu veri isteğine HTTP 503 döndü: "_s + QString::fromUtf8(sayfa).left(200));
    // The stray 0xFF byte is expected as U+FFFD, so invalid bytes never reach the message.
    EXPECT_EQ(hataMetni([] {
                  EimzaGirisAg::_json(500,
                                      "a\xFF"
                                      "b",
                                      u"imza gönderim"_s);
              }),
              u"sunucu imza gönderim isteğine HTTP 500 döndü: a\uFFFDb"_s);
    // 200 emoji are 400 UTF-16 units: the cut never splits one.
    const QString cut = hataMetni(
        [] { EimzaGirisAg::_json(404, QString(u"é😀"_s).repeated(100).toUtf8(), u"veri"_s); });
    // Each "é😀" is three UTF-16 units, so 66 pairs fill 198 units, the next "é" is unit 199, and
    // unit 200 is the high half of the 67th emoji. A plain cut at 200 would end on that half; the
    // test requires that it does not.
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

// The full exchange with each provider's stand-in, over real HTTP.
class EimzaGirisAgTesti : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *ad : {"MIRVANE_EDEVLET_PORTALI", "MIRVANE_EDEVLET_GIRISI",
                               "MIRVANE_UETS_SUNUCUSU", "MIRVANE_PTT_KEP_SUNUCUSU"})
            qputenv(ad, sunucu.adres().toUtf8());
    }
    // Clears the settings so later tests see the built-in addresses again; this also undoes the
    // override made in SunucuHatalari.
    void TearDown() override
    {
        for (const char *ad : {"MIRVANE_EDEVLET_PORTALI", "MIRVANE_EDEVLET_GIRISI",
                               "MIRVANE_UETS_SUNUCUSU", "MIRVANE_PTT_KEP_SUNUCUSU"})
            qunsetenv(ad);
    }

    // Replaces the responder with one that gives the same answer to every request. The lambda
    // captures by value because it runs long after this call returns.
    void yanit(int durum, QByteArray govde, SahteYanit::Bicim bicim = SahteYanit::Bicim::normal)
    {
        sunucu.yanitlayici([=](const SahteIstek &) {
            SahteYanit y;
            y.durum = durum;
            y.govde = govde;
            y.bicim = bicim;
            return y;
        });
    }

    // Until a test calls yanit, every request gets a default SahteYanit: status 200 with an empty
    // body.
    SahteSunucu sunucu{[](const SahteIstek &) { return SahteYanit{}; }};
    EimzaGirisAg ag;
};

TEST_F(EimzaGirisAgTesti, IsteklerSaglayicininBekledigiGibi)
{
    const char *chrome = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                         "like Gecko) Chrome/124.0.0.0 Safari/537.36";
    const QByteArray form = "application/x-www-form-urlencoded; charset=UTF-8";
    const QByteArray json = "application/json; charset=UTF-8";

    yanit(200, R"({"errorCode": 0, "fileInput": "YQ==", "sozlesme": "s"})");
    // The code passed as "A&B=C D" is expected back as islemKimligi unchanged, and in the form
    // body as A%26B%3DC%20D, with the space as %20 and not +.
    auto v = bitir(ag.veriAl(saglayici(u"edevlet"_s), u"A&B=C D"_s, u"12345678901"_s));
    ASSERT_TRUE(v.deger) << v.hata->toStdString();
    EXPECT_EQ(v.deger->islemKimligi, u"A&B=C D"_s);
    SahteIstek i = sunucu.istekler().last();
    EXPECT_EQ(i.yontem, "POST");
    EXPECT_EQ(i.yol, "/elektronik-imza-yeni?actionName=kayitKontrol&lan=tr");
    EXPECT_EQ(i.govde, "kimlikNo=12345678901&transId=A%26B%3DC%20D");
    EXPECT_EQ(i.basliklar.value("content-type"), form);
    EXPECT_EQ(i.basliklar.value("accept-charset"), "UTF-8");
    EXPECT_EQ(i.basliklar.value("user-agent"), chrome);

    yanit(200, R"({"errorCode": 0, "sonuc": ["OK"]})");
    // The signature is percent-encoded in the form ("+", "/" and "=" become %2B, %2F, %3D). The
    // identity text passed here does not appear in the expected body.
    auto s =
        bitir(ag.imzaGonder(saglayici(u"edevlet"_s), u"MII+/A=="_s, u"TC12345678901"_s, *v.deger));
    ASSERT_TRUE(s.deger) << s.hata->toStdString();
    EXPECT_EQ(*s.deger, std::make_pair(0, u"OK"_s));
    i = sunucu.istekler().last();
    EXPECT_EQ(i.yol, "/Giris/Elektronik-Imza?actionName=imzala");
    EXPECT_EQ(i.govde, "signedData=MII%2B%2FA%3D%3D&transId=A%26B%3DC%20D");
    EXPECT_EQ(i.basliklar.value("content-type"), form);

    // UETS and PTT KEP fetch with GET and a query, and PTT KEP adds hashH=SHA256; a JSON content
    // type is expected even on the GET.
    for (const QString &kimlik : {u"uets"_s, u"pttkep"_s}) {
        yanit(200, R"({"statusCode": 0, "transactionUUID": "u-1", "signatureType": "S"})");
        v = bitir(ag.veriAl(saglayici(kimlik), u"123456"_s, u"12345678901"_s));
        ASSERT_TRUE(v.deger) << v.hata->toStdString();
        i = sunucu.istekler().last();
        EXPECT_EQ(i.yontem, "GET");
        const QByteArray yol = kimlik == u"uets" ? "/v1/auth/_eimza" : "/webmail/appSign/eSign";
        EXPECT_EQ(i.yol, yol + "?transactionID=123456&TC=12345678901" +
                             (kimlik == u"pttkep" ? "&hashH=SHA256" : ""));
        EXPECT_EQ(i.basliklar.value("content-type"), json);
        EXPECT_EQ(i.basliklar.value("user-agent"), chrome);

        yanit(200, R"({"statusCode": "0", "statusMessage": "kabul"})");
        // The send is a POST to the same path without the query. identityNumber is sent exactly as
        // given ("TCKN 12345678901", space included), and transactionUUID and signatureType are
        // copied from the fetched answer.
        s = bitir(ag.imzaGonder(saglayici(kimlik), u"MIIB"_s, u"TCKN 12345678901"_s, *v.deger));
        ASSERT_TRUE(s.deger) << s.hata->toStdString();
        EXPECT_EQ(*s.deger, std::make_pair(0, u"kabul"_s));
        i = sunucu.istekler().last();
        EXPECT_EQ(i.yontem, "POST");
        EXPECT_EQ(i.yol, yol);
        EXPECT_EQ(i.govde, R"({"signature":"MIIB","identityNumber":"TCKN 12345678901",)"
                           R"("transactionUUID":"u-1","signatureType":"S"})");
        EXPECT_EQ(i.basliklar.value("content-type"), json);
    }
}

TEST_F(EimzaGirisAgTesti, SunucuHatalari)
{
    // A one-second deadline keeps the silent and drip cases below short.
    ag.zamanAsimi = std::chrono::milliseconds(1000);
    // Gives "(hata yok)" when the fetch succeeds, so an error that never came shows up in the
    // comparison text.
    const auto hata = [&] {
        return bitir(ag.veriAl(saglayici(u"uets"_s), u"1"_s, u"12345678901"_s))
            .hata.value_or(u"(hata yok)"_s);
    };

    yanit(503, "<html>" + QByteArray(5000, 'x') + "</html>");
    // "<html>" is six characters, so the 200-character cut leaves 194 x's.
    EXPECT_EQ(hata(), u"sunucu veri isteğine HTTP 503 döndü: <html>"_s + QString(194, u'x'));

    yanit(200, "<html>Bakım çalışması</html>");
    EXPECT_EQ(hata(), u"sunucu yanıtı çözülemedi (veri)"_s);

    // One byte past yanitSiniri is refused both when Content-Length announces it and when the body
    // simply runs until the connection closes.
    yanit(200, QByteArray(EimzaGirisAg::yanitSiniri + 1, ' '));
    EXPECT_EQ(hata(), u"sunucunun veri yanıtı çok büyük (en çok 16 MB)"_s);
    yanit(200, QByteArray(EimzaGirisAg::yanitSiniri + 1, ' '), SahteYanit::Bicim::uzunlukSuz);
    EXPECT_EQ(hata(), u"sunucunun veri yanıtı çok büyük (en çok 16 MB)"_s);

    // A silent server and one that sends a byte now and then both end at the deadline.
    yanit(200, {}, SahteYanit::Bicim::sessiz);
    EXPECT_EQ(hata(), u"sunucu veri isteğine 1 saniye içinde yanıt vermedi"_s);
    // The drip sends a byte every 100 ms, yet the answer is still expected at one second. The
    // deadline therefore covers the whole exchange, and incoming data does not restart it.
    yanit(200, {}, SahteYanit::Bicim::damla);
    EXPECT_EQ(hata(), u"sunucu veri isteğine 1 saniye içinde yanıt vermedi"_s);

    // Nothing is expected to listen on loopback port 1; only the prefix is checked because the
    // rest comes from the network layer. TearDown clears this override.
    qputenv("MIRVANE_UETS_SUNUCUSU", "http://127.0.0.1:1");
    EXPECT_TRUE(hata().startsWith(u"sunucuya ulaşılamadı (veri isteği): "_s))
        << hata().toStdString();
}
