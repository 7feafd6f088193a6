// The login task on the virtual card over the real PC/SC stack, against local
// stand-ins for the providers: what reaches the provider is a signature that
// OpenSSL accepts, and every refusal before the PIN leaves the card alone.
#include "giris/eimza_giris_gorev.h"
#include "imza/der.h"
#include "kart/imza_akisi.h"
#include "kart_test_yardim.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"
#include "sahte_sunucu.h"
#include "sanal_kart_sureci.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

const char *const saglayiciAyarlari[] = {"MIRVANE_EDEVLET_PORTALI", "MIRVANE_EDEVLET_GIRISI",
                                         "MIRVANE_UETS_SUNUCUSU", "MIRVANE_PTT_KEP_SUNUCUSU"};

// Unlike the helper in the other test file, this one returns a default provider without reporting
// a failure.
EimzaSaglayici saglayici(const QString &kimlik)
{
    for (const EimzaSaglayici &s : eimzaSaglayicilari()) {
        if (s.kimlik == kimlik)
            return s;
    }
    return {};
}

class GirisGoreviSanal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // pcscdDurumu returns a problem description or empty text, so each test stops at once with
        // the reason when PC/SC cannot be used.
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
        for (const char *ad : saglayiciAyarlari)
            qputenv(ad, sunucu.adres().toUtf8());
    }
    void TearDown() override
    {
        // Closes a card that is still open, and expects the close to report no error; a test that
        // closed and released the card itself leaves acik empty.
        if (acik) {
            EXPECT_FALSE(bitirBos(acik->kapat()));
        }
        for (const char *ad : saglayiciAyarlari)
            qunsetenv(ad);
    }

    // The card in the first reader, opened and prepared as the window does.
    void kart(const QString &profil, const QStringList &ekler = {})
    {
        // The prepared state refers to the old card, so it goes before the card does. acik is only
        // replaced below, not closed, so a test that switches cards closes it itself first.
        hazir.reset();
        sanal.reset(); // its reader first
        sanal = std::make_unique<SanalKart>(profil, ekler);
        ASSERT_TRUE(sanal->hazir()) << sanal->hata().toStdString();
        auto a = bitir(KartErisim::ac(sanal->okuyucu()));
        ASSERT_TRUE(a.deger) << a.hata->toStdString();
        acik = std::make_shared<AcikKart>(std::move(*a.deger));
        // Prepares the opened card through the same flow and with its ATR, giving the KartHazir
        // that the login task needs.
        auto h = bitir(akis.hazirla(acik, acik->atr()));
        ASSERT_TRUE(h.deger) << h.hata->toStdString();
        hazir = std::move(*h.deger);
    }

    // Fetch answer `veri` and send answer `gonderim`, by the request's method.
    void yanitlar(QByteArray veri, QByteArray gonderim = R"({"statusCode": 0})")
    {
        // GET requests (the UETS and PTT KEP fetch) and e-Devlet's kayitKontrol POST get veri.
        // Every other request, meaning the signature send, gets gonderim.
        sunucu.yanitlayici([=](const SahteIstek &i) {
            SahteYanit y;
            const bool edevletVerisi = i.yol.contains("kayitKontrol");
            y.govde = i.yontem == "GET" || edevletVerisi ? veri : gonderim;
            return y;
        });
    }

    // hazirla, then (when it worked) calistir with the PIN; the error text or
    // the result message.
    QString giris(GirisGorevi &gorev, const QString &pinMetni = u"123456"_s)
    {
        // A failure in hazirla is returned with a "hazirla: " prefix and no PIN is encoded. On
        // success the rows are kept in the member satirlar, which the local variable hides, hence
        // this->. The PIN is encoded by the card's own layout, and each PIN result's status word
        // is recorded.
        auto satirlar = bitir(gorev.hazirla(*hazir, [this](const QString &s) { gunluk << s; }));
        if (!satirlar.deger)
            return u"hazirla: "_s + *satirlar.hata;
        this->satirlar = *satirlar.deger;
        PinBaytlari pin = hazir->kart->duzen().pinKodla(pinMetni);
        auto sonuc = bitir(gorev.calistir(*hazir, akis, std::move(pin),
                                          [this](const PinSonucu &p) { pinSonuclari << p.sw; }));
        if (!sonuc.deger)
            return u"calistir: "_s + *sonuc.hata;
        // The result variant is expected to hold the message text; std::get throws if it holds
        // anything else.
        return std::get<QString>(*sonuc.deger);
    }

    // The signature the stand-in received (JSON or form), decoded.
    QByteArray gonderilenImza() const
    {
        // Reads the last request. With a JSON content type the signature is the "signature" field.
        // Otherwise it must be the first form field, signedData, which is percent-decoded and then
        // Base64-decoded.
        const SahteIstek &i = sunucu.istekler().last();
        if (i.basliklar.value("content-type").startsWith("application/json")) {
            const auto j = nlohmann::json::parse(i.govde.toStdString());
            return QByteArray::fromBase64(QByteArray::fromStdString(j.value("signature", "")));
        }
        const QByteArray deger = i.govde.split('&').value(0).mid(QByteArray("signedData=").size());
        return QByteArray::fromBase64(QByteArray::fromPercentEncoding(deger));
    }

    bool dogrulamaGitti() const
    {
        // True if the card saw any command starting with 0020, with or without PIN data in it.
        for (const QString &k : sanal->komutlar()) {
            if (k.startsWith(u"0020"_s))
                return true;
        }
        return false;
    }

    SahteSunucu sunucu{[](const SahteIstek &) { return SahteYanit{}; }};
    PinDurumu pinDurumu;
    QStringList gunluk;
    // Members are built in declaration order, so gunluk and pinDurumu already exist when akis
    // captures them.
    ImzaAkisi akis{[this](const QString &s) { gunluk << s; }, {}, &pinDurumu};
    std::unique_ptr<SanalKart> sanal;
    std::shared_ptr<AcikKart> acik;
    std::optional<KartHazir> hazir;
    QList<GorevSatiri> satirlar;
    QList<quint16> pinSonuclari;
};

} // namespace

TEST_F(GirisGoreviSanal, UetsOzetVeIcerik)
{
    // The expected TC number 12345678950 comes from the certificate on this virtual card profile.
    kart(u"akis252"_s);
    const QByteArray k = "UETS giriş doğrulaması";
    yanitlar(
        R"({"statusCode": "0", "hash": ")" + sha256(k).toBase64() +
            R"(", "signatureType": "S", "transactionUUID": "u-1", "displayText": "  Giriş  "})",
        R"({"statusCode": 0, "statusMessage": "tamam"})");
    GirisGorevi gorev(saglayici(u"uets"_s), u"AB-12"_s);
    EXPECT_EQ(gorev.baslik(), u"e-İmza ile giriş · e-Tebligat (UETS)"_s);
    EXPECT_EQ(gorev.imzaDugmesi(), u"Onayla ve imzala"_s);
    EXPECT_EQ(giris(gorev), u"Giriş imzanız kabul edildi. Tarayıcıdaki e-Tebligat (UETS) sayfası "
                            "birkaç saniye içinde giriş yapar."_s);
    EXPECT_EQ(satirlar, (QList<GorevSatiri>{{u"Kurum"_s, u"e-Tebligat (UETS)"_s},
                                            {u"İşlem"_s, u"AB-12"_s},
                                            {u"İmzalanacak"_s, u"Giriş"_s}}));
    EXPECT_EQ(pinSonuclari, QList<quint16>{0x9000});
    ASSERT_EQ(sunucu.istekler().size(), 2);
    EXPECT_EQ(sunucu.istekler()[0].yol, "/v1/auth/_eimza?transactionID=AB-12&TC=12345678950");
    const auto gonderim = nlohmann::json::parse(sunucu.istekler()[1].govde.toStdString());
    EXPECT_EQ(gonderim.value("identityNumber", ""), "12345678950");
    EXPECT_EQ(gonderim.value("transactionUUID", ""), "u-1");
    EXPECT_EQ(gonderim.value("signatureType", ""), "S");
    // A detached signature whose messageDigest is the server's digest.
    QString hata;
    // The server sent only sha256(k), so verifying against k shows that the detached signature's
    // messageDigest is that digest.
    EXPECT_TRUE(cmsDogrula(gonderilenImza(), k, &hata)) << hata.toStdString();
    EXPECT_TRUE(gunluk.contains(
        u"Sunucudan imzalanacak veri isteniyor (e-Tebligat (UETS), işlem AB-12)."_s));
    EXPECT_TRUE(gunluk.contains(u"✓ GİRİŞ İMZASI KABUL EDİLDİ."_s));

    // "C": the content itself is embedded.
    const QByteArray c = "imzalanacak içerik";
    // The lowercase type "c" is accepted and the numeric transactionId is taken. The 500-character
    // display text is expected as 400 characters plus an ellipsis in the third row.
    yanitlar(R"({"statusCode": 0, "data": ")" + c.toBase64() +
             R"(", "type": "c", "transactionId": 77, "display": ")" + QByteArray(500, 'g') + "\"}");
    GirisGorevi icerikli(saglayici(u"uets"_s), u"AB-13"_s);
    // The card forgets the PIN after a signature in some profiles; the flow
    // sends it again as it must, so only the outcome is checked here.
    EXPECT_TRUE(giris(icerikli).startsWith(u"Giriş imzanız kabul edildi."_s));
    EXPECT_EQ(satirlar.value(2).second, QString(400, u'g') + u"…"_s);
    // With no content given, the command returns the content embedded in the signature, which must
    // be exactly c.
    EXPECT_EQ(opensslCmsKomutu(gonderilenImza(), std::nullopt, &hata), c) << hata.toStdString();
}

TEST_F(GirisGoreviSanal, EdevletSatirSonluVeri)
{
    kart(u"akis252"_s);
    const QByteArray c = QByteArray("e-Devlet sözleşme metni ").repeated(10);
    QByteArray b64 = c.toBase64();
    // These are JSON escape sequences, so after parsing the Base64 holds real line breaks.
    // Inserting at 40 first keeps position 20 where it was.
    b64.insert(40, "\\r\\n").insert(20, "\\n");
    yanitlar(R"({"errorCode": 0, "fileInput": ")" + b64 + R"(", "sozlesme": "Sözleşme"})",
             R"({"errorCode": 0, "sonuc": ["OK"]})");
    GirisGorevi gorev(saglayici(u"edevlet"_s), u"XyZ-9"_s);
    EXPECT_EQ(giris(gorev), u"Giriş imzanız kabul edildi. Tarayıcıdaki e-Devlet Kapısı sayfası "
                            "birkaç saniye içinde giriş yapar."_s);
    ASSERT_EQ(sunucu.istekler().size(), 2);
    // e-Devlet takes the identity from the card and the transaction from the code. The signature
    // send ends with the same transId.
    EXPECT_EQ(sunucu.istekler()[0].govde, "kimlikNo=12345678950&transId=XyZ-9");
    EXPECT_TRUE(sunucu.istekler()[1].govde.endsWith("&transId=XyZ-9"));
    QString hata;
    EXPECT_EQ(opensslCmsKomutu(gonderilenImza(), std::nullopt, &hata), c) << hata.toStdString();
}

TEST_F(GirisGoreviSanal, PinOncesiRetler)
{
    kart(u"akis252"_s);
    struct Durum {
        QString saglayici;
        QByteArray veri;
        QString beklenen;
    };
    // Every case fails inside hazirla, before a PIN is asked: no status gives -1 with the generic
    // text, a server message is quoted, a 48-byte PTT KEP digest is refused, lowercase "xml" is
    // refused, and HTML cannot be decoded.
    const Durum durumlar[] = {
        {u"uets"_s, R"({"statusMessage": null})",
         u"hazirla: sunucu: işlem numarası geçersiz ya da süresi doldu (durum -1) (PIN sorulmadı)"_s},
        {u"uets"_s, R"({"statusCode": 3, "message": "Kod süresi doldu"})",
         u"hazirla: sunucu: Kod süresi doldu (PIN sorulmadı)"_s},
        {u"pttkep"_s,
         R"({"statusCode": 0, "signatureType": "S", "data": ")" + QByteArray(48, 'k').toBase64() +
             "\"}",
         u"hazirla: PTT KEP özeti beklenen SHA-256 uzunluğunda değil (48 bayt)"_s},
        {u"edevlet"_s, R"({"errorCode": 0, "fileInput": "PGE+", "mimeType": "xml"})",
         u"hazirla: e-Devlet bu işlemde XML (XAdES) imza istedi; bu sürümde desteklenmiyor (PIN "
         "sorulmadı)"_s},
        {u"uets"_s, "<html>bakım</html>", u"hazirla: sunucu yanıtı çözülemedi (veri)"_s},
    };
    for (const Durum &d : durumlar) {
        yanitlar(d.veri);
        GirisGorevi gorev(saglayici(d.saglayici), u"123456"_s);
        EXPECT_EQ(giris(gorev), d.beklenen);
    }
    // After all cases on the same card, no VERIFY ever reached it and no PIN result was reported.
    EXPECT_FALSE(dogrulamaGitti());
    EXPECT_TRUE(pinSonuclari.isEmpty());
}

TEST_F(GirisGoreviSanal, KimlikNumarasizVeEcKart)
{
    // The extra arguments give the virtual card a certificate whose identity is "YOK-1234", from
    // which no number can be read.
    kart(u"akis252"_s, {u"--tckn"_s, u"YOK-1234"_s});
    GirisGorevi gorev(saglayici(u"uets"_s), u"1"_s);
    EXPECT_EQ(giris(gorev),
              u"hazirla: sertifikadan T.C. kimlik numarası okunamadı (PIN sorulmadı)"_s);
    EXPECT_TRUE(sunucu.istekler().isEmpty());
    // The card is closed here and released, so TearDown does not close it a second time.
    EXPECT_EQ(bitirBos(acik->kapat()), std::nullopt);
    acik.reset();

    kart(u"idprime940-ec"_s);
    GirisGorevi kep(saglayici(u"pttkep"_s), u"123456"_s);
    // An EC card with PTT KEP is refused before any request is sent and before any VERIFY.
    EXPECT_EQ(giris(kep), u"hazirla: PTT KEP, ECC anahtarlı kartlarda SHA-384 istiyor; bu sürüm "
                          "yalnız RSA kartları destekliyor (PIN sorulmadı)"_s);
    EXPECT_TRUE(sunucu.istekler().isEmpty());
    EXPECT_FALSE(dogrulamaGitti());
}

TEST_F(GirisGoreviSanal, YanlisPinVeReddedilenImza)
{
    kart(u"akis252"_s);
    yanitlar(R"({"statusCode": 0, "hash": ")" + sha256("x").toBase64() +
                 R"(", "signatureType": "S", "transactionUUID": "u-9"})",
             R"({"statusCode": 5, "statusMessage": "imza geçersiz"})");
    GirisGorevi gorev(saglayici(u"uets"_s), u"K1"_s);
    // The server's refusal comes after the PIN was checked, so the message tells the user the PIN
    // was right; the two requests are the fetch and the send.
    EXPECT_EQ(giris(gorev), u"calistir: sunucu imzayı kabul etmedi (durum 5): imza geçersiz. PIN "
                            "doğruydu; hakkınız etkilenmedi."_s);
    EXPECT_EQ(sunucu.istekler().size(), 2);

    // A PIN the card refuses: nothing is sent.
    GirisGorevi ikinci(saglayici(u"uets"_s), u"K2"_s);
    const QString sonuc = giris(ikinci, u"654321"_s);
    EXPECT_TRUE(sonuc.startsWith(u"calistir: "_s)) << sonuc.toStdString();
    // 63Cx is the standard "wrong PIN" status with the remaining tries in the low nibble, so the
    // mask keeps only 63C0.
    EXPECT_EQ(pinSonuclari.last() & 0xFFF0, 0x63C0);
    EXPECT_EQ(sunucu.istekler().size(), 3); // the second fetch only
    EXPECT_EQ(sunucu.istekler().last().yontem, "GET");
}
