// The certificate list and the signing endpoints with the virtual card over
// pcscd, a fake PIN window and a local stand-in for the ministry's server.
// Signatures are judged by OpenSSL and by the service's own verification.
#include "adalet_yardim.h"
#include "imza/imza.h"
#include "imza/udf_kabi.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>

#include <openssl/core_names.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

// The ministry's e-signature API: login content (with status 500, which must
// not matter) and its clock.
struct BakanlikSunucusu {
    // Each request is recorded as path, space and body in `gelenler`; any other path gets 404.
    BakanlikSunucusu()
        : sunucu({}, {}, [this](HttpIstek istek) -> QCoro::Task<HttpYanit> {
              gelenler.append(istek.yol + ' ' + istek.govde);
              if (istek.yol == "/imza/api/v1/signature/getContentToBeSigned")
                  co_return HttpYanit{
                      500, {}, R"({"data":{"txId":"tx-42","content":"giriş içeriği"}})", {}};
              if (istek.yol == "/imza/api/v1/signature/time")
                  co_return HttpYanit{200, {}, R"({"data":1893456000000})", {}}; // 2030-01-01
              co_return HttpYanit{404, {}, {}, {}};
          })
    {
        // Started in the constructor, so adres() has a port as soon as the fixture exists.
        sunucu.baslat();
    }
    QString adres() const { return u"http://127.0.0.1:%1"_s.arg(sunucu.port()); }

    HttpSunucu sunucu;
    QByteArrayList gelenler;
};

// The PIN window stands in: it records what it was shown and answers the
// card's PIN, or holds the answer until the test opens the gate.
struct SahtePin {
    QList<AdaletIstek> gosterilen;
    bool iptal = false;
    bool bekle = false;
    // Counts requests held in the window at this moment; tests wait on it to know that a request
    // has reached the PIN stage.
    int acik = 0;

    AdaletSunucu::PinIste saglayici()
    {
        return
            [this](AdaletIstek istek, KartHazir hazir) -> QCoro::Task<std::optional<PinBaytlari>> {
                gosterilen.append(istek);
                ++acik;
                // Polls every 20 ms while `bekle` is set. The coroutine suspends on each pass, so
                // the service keeps answering other requests.
                while (bekle)
                    co_await QCoro::sleepFor(20ms);
                --acik;
                // Cancellation is checked after the wait, so a test can set iptal while a window
                // is held.
                if (iptal)
                    co_return std::nullopt;
                // The PIN is encoded by the card's own layout, so the same digits work for every
                // card profile.
                PinBaytlari pin = hazir.kart->duzen().pinKodla(u"123456"_s);
                co_return std::optional<PinBaytlari>(std::move(pin));
            };
    }
};

class AdaletKartTesti : public AdaletSunucuTesti {
protected:
    void SetUp() override
    {
        // pcscdDurumu is empty when the daemon is usable; otherwise the test stops here and prints
        // its reason.
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
    }

    void kartTak(const QStringList &ekler = {}, const QString &profil = u"akis252"_s)
    {
        // The old virtual card is destroyed before the new one is made, so the two never run
        // together. `ekler` passes options such as holder, identity number or key to the card.
        kart.reset();
        kart = std::make_unique<SanalKart>(profil, ekler);
        ASSERT_TRUE(kart->hazir()) << kart->hata().toStdString();
    }

    void hizmetiAc()
    {
        AdaletSunucu::Ayarlar ayarlar;
        ayarlar.imzaSunucusu = bakanlik.adres();
        // Uses the real PC/SC layer, the fake PIN window and the local ministry server.
        baslat(std::make_shared<PcscErisimi>(), pin.saglayici(), ayarlar);
    }

    Json sertifikalar()
    {
        // Asked the way a portal page would ask, with the portal's Origin header.
        const HamYanit y =
            gonder("GET", "/api/v1/signature/getCertificates", {"Origin: " + portalKokeni});
        EXPECT_EQ(hata(y), "(başarılı)");
        return json(y)["data"];
    }

    // The first ready certificate's id, as a page takes it from the list.
    std::string kimlik()
    {
        // The list has one entry per reader; a reader without a card has ready false and no
        // certificates.
        for (const Json &girdi : sertifikalar()) {
            if (girdi["ready"] == true)
                return girdi["certificates"][0]["certificateId"];
        }
        // Returns an empty id, so the test's later checks fail as well.
        ADD_FAILURE() << "no ready reader";
        return {};
    }

    HamYanit post(const QByteArray &yol, const Json &govde)
    {
        return gonder("POST", yol, {"Origin: " + portalKokeni, "Content-Type: application/json"},
                      QByteArray::fromStdString(govde.dump()));
    }

    Json udfImzala(const QByteArray &udf, const std::string &id)
    {
        // The UDF goes out as Base64 in `content`, and the signed UDF comes back the same way
        // inside data.
        Json govde = {{"certificateId", id}, {"content", udf.toBase64().toStdString()}};
        const HamYanit y = post("/api/v1/docsignature/signUdf", govde);
        EXPECT_EQ(hata(y), "(başarılı)");
        return json(y)["data"];
    }

    static QByteArray imzaDosyasi(const QByteArray &udf)
    {
        // The signature file inside a UDF, or empty when the UDF has none.
        return udfKabi(Imza::udfAc(udf)).imza.value_or(QByteArray());
    }

    BakanlikSunucusu bakanlik;
    SahtePin pin;
    std::unique_ptr<SanalKart> kart;
};

} // namespace

TEST_F(AdaletKartTesti, IkiOkuyucudanBiriBosListelenir)
{
    kartTak();
    hizmetiAc();
    const Json liste = sertifikalar();
    // The virtual card process exposes two readers, and only the first holds a card.
    ASSERT_EQ(liste.size(), 2u);
    const Json &hazir = liste[0];
    EXPECT_EQ(hazir["terminal"], okuyucuAdi().toStdString());
    EXPECT_EQ(hazir["ready"], true);
    const Sertifika c = Sertifika::coz(kart->sertifika());
    QByteArray atr;
    for (const OkuyucuBilgisi &o : okuyucuTara())
        if (o.okuyucu == okuyucuAdi())
            atr = o.atr.value_or(QByteArray());
    // The expected serial is the hex of the ATR's last 8 bytes; cardReaderSerial must give the
    // same value.
    const std::string seri = hex(atr.right(8)).toStdString();
    EXPECT_EQ(hazir["serialNumber"], seri);
    ASSERT_EQ(hazir["certificates"].size(), 1u);
    const Json &n = hazir["certificates"][0];
    std::vector<std::string> anahtarlar;
    for (const auto &[a, d] : n.items())
        anahtarlar.push_back(a);
    // The expected order is not alphabetical, so this also checks that the service keeps its own
    // field order.
    EXPECT_EQ(anahtarlar, (std::vector<std::string>{
                              "certificateId", "subject", "issuer", "notBefore", "notAfter",
                              "certSerial", "subjectSerial", "subjectCountry", "subjectEmail",
                              "valid", "default", "cardReaderSerial", "cardReaderName",
                              "sigAlgorithm", "pubKeyAlgorithm", "digestAlgorithm"}));
    EXPECT_EQ(n["certificateId"], sertifikaKimligi(c).toStdString());
    EXPECT_EQ(n["certificateId"].get<std::string>().size(), 40u);
    EXPECT_EQ(n["subject"], c.ad.toStdString());
    EXPECT_EQ(n["subjectSerial"], "12345678950");
    EXPECT_EQ(n["cardReaderSerial"], seri);
    EXPECT_EQ(n["valid"], true);
    EXPECT_EQ(n["pubKeyAlgorithm"], c.rsaMi() ? "RSA" : "EC");
    // notAfter carries milliseconds and a +00:00 offset.
    EXPECT_TRUE(QString::fromStdString(n["notAfter"]).endsWith(u".000+00:00"_s));

    const Json &bos = liste[1];
    // The empty reader is compared as a whole: ready false, a null serial and an empty array.
    EXPECT_EQ(bos.dump(), Json({{"terminal", okuyucuAdi(vpcdPortu + 1).toStdString()},
                                {"ready", false},
                                {"serialNumber", nullptr},
                                {"certificates", Json::array()}})
                              .dump());
}

TEST_F(AdaletKartTesti, UdfImzasiImzasizBaskasiVeAyniKimlik)
{
    kartTak({u"--tckn"_s, u"11111111110"_s, u"--sahip"_s, u"Birinci İmzacı"_s});
    hizmetiAc();
    // Lower case is found too.
    const std::string id = QString::fromStdString(kimlik()).toLower().toStdString();
    const QByteArray udf = veri(u"udf/basit.udf"_s);

    const Json bir = udfImzala(udf, id);
    ASSERT_TRUE(bir.is_object());
    // signedData and content both carry the signed UDF.
    EXPECT_EQ(bir["signedData"], bir["content"]);
    EXPECT_EQ(bir["imzaGecerliMi"], true);
    ASSERT_EQ(bir["signatureList"].size(), 1u);
    const Json &imzaci = bir["signatureList"][0];
    EXPECT_EQ(imzaci["imzalayan"], "Birinci İmzacı");
    // The identity number is masked except for its first two and last two digits.
    EXPECT_EQ(imzaci["tcKimlikNumarasi"], "11*******10");
    EXPECT_EQ(imzaci["imzaDurumu"], "GECERLI");
    // The ministry's clock is the signing time.
    EXPECT_EQ(imzaci["imzalamaZamani"],
              "Birinci İmzacı @ " + QDateTime::fromMSecsSinceEpoch(1893456000000, Qt::UTC)
                                        .toLocalTime()
                                        .toString(u"yyyy-MM-dd HH:mm:ss"_s)
                                        .toStdString());
    const QByteArray imzali1 = QByteArray::fromBase64(QByteArray::fromStdString(bir["content"]));
    QString neden;
    // OpenSSL checks the signature file as a detached signature over the unsigned UDF's content
    // part.
    EXPECT_TRUE(cmsDogrula(imzaDosyasi(imzali1), udfKabi(Imza::udfAc(udf)).icerik, &neden))
        << neden.toStdString();
    // Exactly one PIN window opened, with the portal's host as the institution and the job kind on
    // the second line.
    EXPECT_EQ(pin.gosterilen.size(), 1);
    EXPECT_EQ(pin.gosterilen[0].baslik, u"UYAP UDF belge imzası"_s);
    EXPECT_EQ(pin.gosterilen[0].satirlar.value(0), qMakePair(u"Kurum"_s, u"avukat.uyap.gov.tr"_s));
    EXPECT_EQ(pin.gosterilen[0].satirlar.value(1).second, u"UDF belge imzası"_s);

    // The same identity again: the old signature alone, and still success.
    const Json ayni = udfImzala(imzali1, id);
    const QByteArray imzali2 = QByteArray::fromBase64(QByteArray::fromStdString(ayni["content"]));
    // A PIN window still opened, yet the signature file is byte for byte the earlier one.
    EXPECT_EQ(imzaDosyasi(imzali2), imzaDosyasi(imzali1));
    EXPECT_EQ(ayni["signatureList"].size(), 1u);
    EXPECT_TRUE(
        gunluk.contains(u"Bu kimlik numarası belgeyi zaten imzalamış; önceki imza korundu."_s));
    EXPECT_EQ(pin.gosterilen[1].satirlar.value(1).second,
              u"UDF belge imzası (belgede önceki imza var; yeni imza eklenir)"_s);

    // Another person: two signers, both valid for OpenSSL and the service.
    kartTak({u"--tckn"_s, u"22222222220"_s, u"--sahip"_s, u"İkinci İmzacı"_s});
    // A new holder gives a new id; comparing against the upper-case form rules out a mere case
    // difference.
    const std::string id2 = kimlik();
    EXPECT_NE(id2, QString::fromStdString(id).toUpper().toStdString());
    // Signed on top of imzali1, which already carries the first signer.
    const Json iki = udfImzala(imzali1, id2);
    EXPECT_EQ(iki["imzaGecerliMi"], true);
    ASSERT_EQ(iki["signatureList"].size(), 2u);
    EXPECT_EQ(iki["signatureList"][1]["imzalayan"], "İkinci İmzacı");
    const QByteArray imzali3 = QByteArray::fromBase64(QByteArray::fromStdString(iki["content"]));
    EXPECT_TRUE(cmsDogrula(imzaDosyasi(imzali3), udfKabi(Imza::udfAc(udf)).icerik, &neden))
        << neden.toStdString();
    // The service's own verification must agree with OpenSSL on both signers.
    const HamYanit dogrula =
        post("/api/v1/docsignature/verifySignUdf", {{"content", iki["content"]}});
    EXPECT_EQ(json(dogrula)["data"]["signatureList"].size(), 2u);
    EXPECT_EQ(json(dogrula)["data"]["imzaGecerliMi"], true);
}

TEST_F(AdaletKartTesti, OzetKepVeGirisImzalari)
{
    kartTak();
    hizmetiAc();
    const std::string id = kimlik();
    const QByteArray ozet = sha256("belge");
    const QByteArray paket1 = "paket bir", paket2 = "paket iki";
    // Package ids of mixed JSON types, a number and a string, must come back unchanged.
    const Json eyp =
        Json::array({{{"eypPackageId", 7}, {"eypDigestData", paket1.toBase64().toStdString()}},
                     {{"eypPackageId", "p2"}, {"eypDigestData", paket2.toBase64().toStdString()}}});

    // signdigest: the main signature and one attached signature per package.
    const QStringList oncekiKomutlar = kart->komutlar();
    const HamYanit evrak =
        post("/api/v1/docsignature/signdigest", {{"certificateId", id},
                                                 {"content", ozet.toBase64().toStdString()},
                                                 {"eypContentList", eyp}});
    ASSERT_EQ(hata(evrak), "(başarılı)");
    const Json d = json(evrak)["data"];
    // Both content and each package's eypDigestData come back null; the signatures are in
    // signedData and signedEypData.
    EXPECT_EQ(d["content"], nullptr);
    ASSERT_EQ(d["eypContentList"].size(), 2u);
    EXPECT_EQ(d["eypContentList"][0]["eypPackageId"], 7);
    EXPECT_EQ(d["eypContentList"][1]["eypPackageId"], "p2");
    const QByteArray paketler[] = {paket1, paket2};
    for (int i = 0; i < 2; ++i) {
        const Json &p = d["eypContentList"][std::size_t(i)];
        EXPECT_EQ(p["eypDigestData"], nullptr);
        const QByteArray cms =
            QByteArray::fromBase64(QByteArray::fromStdString(p["signedEypData"]));
        QString neden;
        // openssl outputs the content embedded in each package signature, which must equal the
        // bytes of that package.
        EXPECT_EQ(opensslCmsKomutu(cms, {}, &neden), paketler[i]) << neden.toStdString();
    }
    // The main signature's messageDigest is the digest as sent.
    const QByteArray ana = QByteArray::fromBase64(QByteArray::fromStdString(d["signedData"]));
    // This passes only if the signed messageDigest equals SHA-256 of "belge", which is exactly the
    // digest that was sent.
    EXPECT_TRUE(cmsDogrula(ana, QByteArray("belge")));
    EXPECT_EQ(pin.gosterilen.last().satirlar.value(1).second,
              u"evrak imzası (+2 e-Yazışma paketi)"_s);
    // The third line shows the first 24 hex digits of the digest followed by an ellipsis.
    EXPECT_EQ(pin.gosterilen.last().satirlar.value(2).second, hex(ozet).left(24) + u"…"_s);

    // signkep ignores the packages.
    const HamYanit kep =
        post("/api/v1/docsignature/signkep", {{"certificateId", id},
                                              {"content", ozet.toBase64().toStdString()},
                                              {"eypContentList", eyp}});
    ASSERT_EQ(hata(kep), "(başarılı)");
    const Json k = json(kep)["data"];
    std::vector<std::string> anahtarlar;
    for (const auto &[a, v] : k.items())
        anahtarlar.push_back(a);
    // Exactly these three keys, in this order, with no package list.
    EXPECT_EQ(anahtarlar,
              (std::vector<std::string>{"signedData", "txId", "signedECorrespondenceData"}));
    EXPECT_TRUE(cmsDogrula(QByteArray::fromBase64(QByteArray::fromStdString(k["signedData"])),
                           QByteArray("belge")));
    EXPECT_EQ(pin.gosterilen.last().baslik, u"UYAP KEP gönderimi imzası"_s);

    // Login: the ministry's content signed detached, without a signing time.
    const HamYanit giris = post("/api/v1/signature/sign", {{"certificateId", id}});
    ASSERT_EQ(hata(giris), "(başarılı)");
    const Json g = json(giris)["data"];
    // txId is taken from the ministry's content answer.
    EXPECT_EQ(g["txId"], "tx-42");
    EXPECT_EQ(g["signedECorrespondenceData"], nullptr);
    const QByteArray girisCms = QByteArray::fromBase64(QByteArray::fromStdString(g["signedData"]));
    // The signature is detached, so the ministry's text is supplied in UTF-8 to verify it.
    EXPECT_TRUE(cmsDogrula(girisCms, QStringLiteral("giriş içeriği").toUtf8()));
    EXPECT_FALSE(imzaliOznitelikler(girisCms).contains(NID_pkcs9_signingTime));
    // The request to the ministry carries the card certificate's DER in Base64.
    EXPECT_TRUE(
        bakanlik.gelenler.last().contains(Sertifika::coz(kart->sertifika()).der.toBase64()));
}

TEST_F(AdaletKartTesti, HatalarKartaDokunmadanVeyaPinIptali)
{
    kartTak();
    hizmetiAc();
    const std::string id = kimlik();
    struct Durum {
        const char *ad;
        QByteArray yol;
        Json govde;
        std::string mesaj;
    };
    const Durum durumlar[] = {
        {"empty UDF",
         "/api/v1/docsignature/signUdf",
         {{"certificateId", id}, {"content", ""}},
         "Runtime exception:İmzalanacak UDF içeriği boş."},
        {"UDF not Base64",
         "/api/v1/docsignature/signUdf",
         {{"certificateId", id}, {"content", "%%%"}},
         "Runtime exception:UDF dosyası okunamadı."},
        {"no KEP content",
         "/api/v1/docsignature/signkep",
         {{"certificateId", id}},
         "No KEP content found to sign!"},
        {"no digest",
         "/api/v1/docsignature/signdigest",
         {{"certificateId", id}, {"content", ""}},
         "No digest content found to sign."},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        // Each malformed request gets its exact message back from the service.
        EXPECT_EQ(hata(post(d.yol, d.govde)), d.mesaj);
    }
    // None of the four failures reached the PIN stage.
    EXPECT_TRUE(pin.gosterilen.isEmpty());
    pin.iptal = true;
    EXPECT_EQ(
        hata(post("/api/v1/docsignature/signkep",
                  {{"certificateId", id}, {"content", sha256("x").toBase64().toStdString()}})),
        "PIN code was not entered.");
    EXPECT_TRUE(pinSonuclari.isEmpty()); // no VERIFY was sent
}

// Two signing requests at once: the second PIN window opens only after the
// first job has ended; verification is answered meanwhile. Then the service
// stops and starts again while a request waits for its PIN.
TEST_F(AdaletKartTesti, SiraliKuyrukVeAcikIstekleDurdurma)
{
    kartTak();
    hizmetiAc();
    const std::string id = kimlik();
    const Json govde = {{"certificateId", id}, {"content", sha256("x").toBase64().toStdString()}};
    // The request text is built once and sent from other threads through std::async, so this
    // thread stays free to run the event loop in dongude and processEvents.
    const QByteArray m =
        istekMetni("POST", "/api/v1/docsignature/signkep", {"Origin: " + portalKokeni},
                   QByteArray::fromStdString(govde.dump()));
    const quint16 p = sunucu->port();
    pin.bekle = true;
    auto birinci = std::async(std::launch::async, [=] { return hamIstek("127.0.0.1", p, m, 30s); });
    // The first request is now held in the PIN window.
    ASSERT_TRUE(dongude([&] { return pin.acik == 1; }, 10s));
    auto ikinci = std::async(std::launch::async, [=] { return hamIstek("127.0.0.1", p, m, 30s); });
    // Meanwhile: verification and the list are answered, the list from the
    // records without a command to the card the PIN window holds.
    Json udf = {{"content", veri(u"udf/basit.udf"_s).toBase64().toStdString()}};
    EXPECT_EQ(hata(post("/api/v1/docsignature/verifySignUdf", udf)), "(başarılı)");
    // Takes a count of card commands now, to compare after the list is fetched.
    const qsizetype komutlar = kart->komutlar().size();
    const Json liste = sertifikalar();
    EXPECT_EQ(liste[0]["ready"], true);
    EXPECT_EQ(liste[0]["certificates"][0]["certificateId"], id);
    EXPECT_EQ(kart->komutlar().size(), komutlar);
    // Runs the loop for 300 ms, giving the second request time to reach a window if it could;
    // still only one window has opened.
    dongude([] { return false; }, 300ms);
    EXPECT_EQ(pin.gosterilen.size(), 1);
    pin.bekle = false;
    // Opening the gate ends the first job; the second PIN window opens after it.
    ASSERT_TRUE(dongude([&] { return pin.gosterilen.size() == 2; }, 10s));
    for (auto *f : {&birinci, &ikinci}) {
        // Events keep being processed while polling, because a blocking get() would stop the loop
        // that serves the requests.
        while (f->wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(hata(f->get()), "(başarılı)");
    }

    // Stop while a request waits for its PIN: the page's connection closes.
    pin.bekle = true;
    auto acik = std::async(std::launch::async, [=] { return hamIstek("127.0.0.1", p, m, 30s); });
    ASSERT_TRUE(dongude([&] { return pin.acik == 1; }, 10s));
    sunucu->durdur();
    while (acik.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const HamYanit kapanan = acik.get();
    // A closed connection with status 0 means no HTTP answer was sent.
    EXPECT_TRUE(kapanan.kapandi);
    EXPECT_EQ(kapanan.durum, 0);
    pin.bekle = false;
    // After the gate opens, acik returning to 0 shows that the held coroutine finished even though
    // its request is gone.
    ASSERT_TRUE(dongude([&] { return pin.acik == 0; }));
    // Started again, it answers.
    sunucu->baslat();
    // The restarted service answers a full signing.
    EXPECT_EQ(hata(gonder("POST", "/api/v1/docsignature/signkep", {"Origin: " + portalKokeni},
                          QByteArray::fromStdString(govde.dump()))),
              "(başarılı)");
}

namespace {

// The card layer as it is, but the first reader's ATR shown as the test sets
// it (readers report ATRs of any length).
class AtrErisimi : public PcscErisimi {
public:
    explicit AtrErisimi(QByteArray atr) : m_atr(std::move(atr)) {}
    QCoro::Task<QList<OkuyucuBilgisi>> okuyucular() override
    {
        // The real reader list is fetched first; only the first reader's ATR is replaced, and only
        // when it has one, so a reader without a card keeps no ATR.
        QList<OkuyucuBilgisi> liste = co_await KartErisim::okuyucular();
        if (!liste.isEmpty() && liste[0].atr)
            liste[0].atr = m_atr;
        co_return QList<OkuyucuBilgisi>(liste);
    }

private:
    QByteArray m_atr;
};

// 40 hex digits of OpenSSL's SHA-1 over the certificate key's point as
// OpenSSL encodes it (04 ‖ x ‖ y).
std::string ecKimligi(const QByteArray &der)
{
    // Returns a marker text instead of throwing, so a failure shows up as an unequal id.
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, der.size()), X509_free);
    EVP_PKEY *anahtar = x ? X509_get0_pubkey(x.get()) : nullptr;
    // Large enough for an uncompressed point of common curves; P-256 needs 65 bytes.
    unsigned char nokta[200];
    std::size_t uzunluk = 0;
    if (!anahtar || !EVP_PKEY_get_octet_string_param(anahtar, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                                     nokta, sizeof nokta, &uzunluk))
        return "(EC anahtarı okunamadı)";
    unsigned char ozet[20];
    EVP_Digest(nokta, uzunluk, ozet, nullptr, EVP_sha1(), nullptr);
    // The 20-byte SHA-1 becomes 40 upper-case hex digits.
    return QByteArray(reinterpret_cast<const char *>(ozet), 20).toHex().toUpper().toStdString();
}

} // namespace

// The reader serial: an ATR of 8 bytes or fewer whole, a longer one by its
// last 8 bytes.
TEST_F(AdaletKartTesti, OkuyucuSeriNumarasiAtrUzunlugunaGore)
{
    // One card for all cases; only the reader layer and the service change.
    kartTak();
    struct Durum {
        const char *ad;
        QByteArray atr;
        std::string seri;
    };
    // An ATR of exactly 8 bytes, one byte longer, and a shorter one.
    const Durum durumlar[] = {
        {"8 bytes", QByteArray::fromHex("3B8F800180318065"), "3B8F800180318065"},
        {"9 bytes", QByteArray::fromHex("3B8F80018031806501"), "8F80018031806501"},
        {"4 bytes", QByteArray::fromHex("3B020102"), "3B020102"},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        AdaletSunucu::Ayarlar ayarlar;
        ayarlar.imzaSunucusu = bakanlik.adres();
        // The previous case's service is stopped before baslat starts the next one with a
        // different ATR.
        if (sunucu)
            sunucu->durdur();
        baslat(std::make_shared<AtrErisimi>(d.atr), pin.saglayici(), ayarlar);
        const Json liste = sertifikalar();
        ASSERT_EQ(liste[0]["ready"], true) << liste.dump();
        EXPECT_EQ(liste[0]["serialNumber"], d.seri);
        EXPECT_EQ(liste[0]["certificates"][0]["cardReaderSerial"], d.seri);
    }
}

// An IDPrime card with a P-256 key: the id is the SHA-1 of its point.
TEST_F(AdaletKartTesti, EcKartinKimligiNoktasininOzeti)
{
    // A virtual card with an EC key instead of the default profile.
    kartTak({}, u"idprime940-ec"_s);
    hizmetiAc();
    const Json liste = sertifikalar();
    ASSERT_EQ(liste[0]["ready"], true) << liste.dump();
    const Json &c = liste[0]["certificates"][0];
    EXPECT_EQ(c["certificateId"], ecKimligi(kart->sertifika()));
    EXPECT_EQ(c["pubKeyAlgorithm"], "EC");
    EXPECT_EQ(c["sigAlgorithm"], "SHA256withECDSA");
    // And it signs: the id leads to the card.
    const Json d = udfImzala(veri(u"udf/basit.udf"_s), c["certificateId"]);
    // The id taken from the list leads back to the card for signing.
    EXPECT_EQ(d["imzaGecerliMi"], true) << d.dump();
}

// A login certificate that expired after the list was taken is refused
// before the ministry's server is asked and before the PIN.
TEST_F(AdaletKartTesti, SuresiGecmisGirisSertifikasiAgaCikmadanReddedilir)
{
    // A fresh RSA key with a certificate that ends 15 seconds from now, loaded into the virtual
    // card through --anahtar and --sertifika.
    const test::Anahtar anahtar = test::rsaAnahtari(2048);
    test::SertifikaAyari ayar;
    const QDateTime bitis = QDateTime::currentDateTimeUtc().addSecs(15);
    // Fourteen digits plus Z: 15 characters, so GeneralizedTime.
    ayar.bitis = bitis.toString(u"yyyyMMddHHmmss'Z'"_s);
    const QByteArray der = test::sertifika(anahtar, ayar);
    QTemporaryDir dizin;
    QFile anahtarDosyasi(dizin.filePath(u"anahtar.pem"_s));
    ASSERT_TRUE(anahtarDosyasi.open(QIODevice::WriteOnly));
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        // Written as unencrypted PEM: no cipher and no password.
        PEM_write_bio_PrivateKey(bio.get(), anahtar.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char *veri = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &veri);
        anahtarDosyasi.write(veri, n);
    }
    anahtarDosyasi.close();
    QFile sertifikaDosyasi(dizin.filePath(u"sertifika.der"_s));
    ASSERT_TRUE(sertifikaDosyasi.open(QIODevice::WriteOnly));
    sertifikaDosyasi.write(der);
    sertifikaDosyasi.close();

    kartTak(
        {u"--anahtar"_s, anahtarDosyasi.fileName(), u"--sertifika"_s, sertifikaDosyasi.fileName()});
    hizmetiAc();
    // Taken while the certificate is still valid, so the list shows it ready.
    const std::string id = kimlik();
    ASSERT_FALSE(id.empty());
    // Waits until a second past the end time, so the certificate has expired when signing is
    // asked.
    ASSERT_TRUE(dongude([&] { return QDateTime::currentDateTimeUtc() > bitis.addSecs(1); }, 30s));
    // The message quotes the validity range; its start is SertifikaAyari's default begin time.
    EXPECT_EQ(hata(post("/api/v1/signature/sign", {{"certificateId", id}})),
              "Sertifika Bilgilerini Kontrol Ediniz. 2024-01-01 00:00:00.000Z -> " +
                  bitis.toString(u"yyyy-MM-dd HH:mm:ss'.000Z'"_s).toStdString());
    // No request reached the ministry and no PIN window opened.
    EXPECT_TRUE(bakanlik.gelenler.isEmpty());
    EXPECT_TRUE(pin.gosterilen.isEmpty());
}
