// The whole card layer against the virtual cards over the real PC/SC stack:
// profile by ATR, layout or discovery, certificate, PIN, and a signature that
// OpenSSL verifies with the card's certificate.
#include "kart/imza_akisi.h"
#include "kart/pin_kaydi.h"
#include "kart_test_yardim.h"
#include "openssl_dogrula.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

const QByteArray imzalanan = QStringLiteral("imzalanacak öznitelikler").toUtf8();

class SanalKartTesti : public ::testing::Test {
protected:
    void SetUp() override
    {
        // pcscdDurumu gives an empty string when the PC/SC service can be used, and otherwise a
        // message. The ASSERT in SetUp stops the test before any card is started.
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
    }

    // Puts the card in the first reader and opens it; the profile comes from its ATR.
    void ac(const QString &profilAdi, const QStringList &ekler = {})
    {
        m_sanal = std::make_unique<SanalKart>(profilAdi, ekler);
        ASSERT_TRUE(m_sanal->hazir()) << m_sanal->hata().toStdString();
        // bitir waits for the open to finish. A failure comes back in hata rather than as an
        // exception, so the ASSERT can print it.
        auto a = bitir(KartErisim::ac(m_sanal->okuyucu()));
        ASSERT_TRUE(a.deger) << a.hata->toStdString();
        acik = std::make_shared<AcikKart>(std::move(*a.deger));
        // The profile is picked by ATR alone. When it brings no fixed layout, akis252 is the
        // starting layout, and tests on other cards replace it by discovery. Every log line of the
        // card layer lands in gunluk.
        profil = Uyum::kartBul(acik->atr());
        kart = std::make_unique<Kart>(acik, profil.duzen.value_or(Uyum::akis252()),
                                      [this](const QString &s) { gunluk.append(s); });
    }

    void TearDown() override
    {
        // A card is closed only if ac got as far as opening it. The close is expected to raise no
        // error.
        if (acik) {
            EXPECT_FALSE(bitirBos(acik->kapat()));
        }
        m_sanal.reset();
    }

    SanalKart &sanal() { return *m_sanal; }

    // Returns the status word of VERIFY, or 0 if the exchange raised an error. The PIN is encoded
    // by the current layout, so after discovery the format and length follow the card.
    quint16 pin(const QString &metin)
    {
        const PinBaytlari b = kart->duzen().pinKodla(metin);
        return bitir(kart->pinGonder(b)).deger.value_or(0);
    }

    // The search with OpenSSL as the verifier and the PIN resent on request.
    std::optional<QByteArray> imzala(const QString &pinMetni = u"123456"_s)
    {
        // The fixed prefix plus the 32-byte SHA-256 digest make the DigestInfo. The bare digest is
        // passed too, so the search can try forms that take either.
        const QByteArray sertifika = m_sanal->sertifika();
        const QByteArray ozet = sha256(imzalanan);
        const QByteArray digestInfo = hexCoz(u"3031300D060960864801650304020105000420") + ozet;
        auto r = bitir(kart->imzaBul(
            digestInfo, ozet,
            [sertifika](const QByteArray &i) { return opensslBlok(sertifika, i); },
            [sertifika](const QByteArray &i) { return opensslDogrula(sertifika, imzalanan, i); },
            [this, pinMetni]() -> QCoro::Task<bool> {
                // Counts each time the search asks for the PIN again. The PIN is resent only when
                // asked, and true is returned only on 9000.
                ++pinYenileme;
                const PinBaytlari b = kart->duzen().pinKodla(pinMetni);
                const quint16 sw = co_await kart->pinGonder(b);
                co_return sw == 0x9000;
            }));
        EXPECT_FALSE(r.hata) << r.hata->toStdString();
        // deger is an optional holding the search's optional result. An error and a search that
        // found no command both become nullopt here.
        return r.deger.value_or(std::nullopt);
    }

    QStringList denemeler() const { return test::denemeler(gunluk); }

    std::unique_ptr<SanalKart> m_sanal;
    std::shared_ptr<AcikKart> acik;
    KartProfili profil;
    std::unique_ptr<Kart> kart;
    QStringList gunluk;
    int pinYenileme = 0;
};

} // namespace

TEST_F(SanalKartTesti, Akis252SabitDuzenleImza)
{
    ac(u"akis252"_s);
    EXPECT_EQ(profil.kimlik, u"akis252-eimzatr"_s);
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    // Counting the card's commands before and after kalanHak shows that no command goes out for
    // it.
    const int once = int(sanal().komutlar().size());
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), std::nullopt);
    EXPECT_EQ(sanal().komutlar().size(), once); // the layout cannot report tries
    EXPECT_EQ(pin(u"123456"_s), 0x9000);

    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_TRUE(opensslDogrula(sanal().sertifika(), imzalanan, *imza));
    // The attempts are logged in the order tried. Three forms without MSE come before the one with
    // MSE 41B6/84.
    EXPECT_EQ(denemeler(),
              (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s, u"MSE yok · anahtar 01 · özet"_s,
                           u"MSE yok · anahtar 01 · PSO:HASH+CDS"_s,
                           u"MSE 41B6/84 · anahtar 01 · DigestInfo"_s}));
    // No PIN byte in the card layer's log.
    EXPECT_FALSE(gunluk.join(u'\n').contains(u"313233343536"_s));
}

TEST_F(SanalKartTesti, Akis2xKesifMf5015)
{
    ac(u"akis2x-pkcs15"_s);
    EXPECT_EQ(profil.kimlik, u"akis2x"_s);
    EXPECT_EQ(bitir(kart->uygulamaSec()).deger, false); // the fixed layout does not fit

    // kesfet returns an optional layout, and both levels must be set for the test to go on.
    const auto d = bitir(kart->kesfet());
    ASSERT_TRUE(d.deger && *d.deger);
    const KartDuzeni &k = **d.deger;
    EXPECT_EQ(k.ad, u"PKCS#15 (MF/5015)"_s);
    EXPECT_EQ(hex(k.sertifikaYolu), u"3F0050154302"_s);
    EXPECT_EQ(k.pinRef, 0x01);
    EXPECT_EQ(k.pinBicimi, PinBicimi::asciiFF);
    EXPECT_EQ(k.pinUzunluk, 8);
    EXPECT_EQ(k.anahtarRef, 0x02);
    EXPECT_TRUE(gunluk.contains(u"CDF: 2 sertifika · AODF: 3 PIN · PrKDF: 2 · PuKDF: 0"_s));
    EXPECT_TRUE(gunluk.contains(
        u"Keşif sonucu: sertifika 3F0050154302 · PIN ref 01 (asciiFF, 8) · anahtar 02"_s));

    // The second selection succeeds, so discovery left the found layout in the card object. The
    // earlier false came from the akis252 layout.
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    // Traced: 3 tries before any VERIFY; the wrong PIN gives 63C2 and the count drops to 2; the
    // right PIN gives 9000, after which the query reports 99.
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 3);
    EXPECT_EQ(pin(u"000000"_s), 0x63C2);
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 2);
    EXPECT_EQ(pin(u"123456"_s), 0x9000);
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 99);

    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(denemeler().last(), u"MSE 41B6/84 · anahtar 02 · DigestInfo"_s);
}

TEST_F(SanalKartTesti, Idprime940EcKesifVeImza)
{
    ac(u"idprime940-ec"_s);
    EXPECT_EQ(profil.kimlik, u"idprime940"_s);
    // Strips the "IDPrime " prefix from the layout name; for example "IDPrime 940" gives "940" for
    // idprimeKesfet.
    const QString model = profil.duzen->ad.mid(QStringLiteral("IDPrime ").size());
    const auto d = bitir(kart->idprimeKesfet(model));
    ASSERT_TRUE(d.deger && *d.deger);
    EXPECT_TRUE(gunluk.contains(u"Anahtar eşlemesi: 1→04"_s));
    EXPECT_TRUE(gunluk.contains(u"IDPrime dizini: 5 girdi · cardid@0201, cmapfile@0202, "
                                u"ksc00@0210, kxc01@0211, msroots@0212"_s));
    EXPECT_TRUE(gunluk.contains(u"IDPrime sonucu: sertifika 0211 (kxc01) · PIN ref 11 · anahtar "
                                u"adayları 04, F8, 13, 12, 42, 32, 57"_s));

    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika()); // inflated
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 3);
    EXPECT_EQ(pin(u"123456"_s), 0x9000);

    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(imza->size(), 64); // r||s
    EXPECT_EQ(denemeler(), (QStringList{u"IDPrime · alg 42 · anahtar 04"_s,
                                        u"IDPrime · alg 44 · anahtar 04"_s}));
    EXPECT_TRUE(opensslDogrula(sanal().sertifika(), imzalanan, *imza));
}

TEST_F(SanalKartTesti, TaninmayanKartAidKesfiVeIkiHak)
{
    ac(u"iki-hak"_s);
    // An ATR with no known profile falls back to "genel", so the layout has to be found by
    // discovery.
    EXPECT_EQ(profil.kimlik, u"genel"_s);
    EXPECT_EQ(bitir(kart->uygulamaSec()).deger, false);
    const auto d = bitir(kart->kesfet());
    ASSERT_TRUE(d.deger && *d.deger);
    EXPECT_EQ((*d.deger)->ad, u"PKCS#15 (AID PKCS#15)"_s);
    EXPECT_EQ(hex((*d.deger)->sertifikaYolu), u"4345"_s);
    EXPECT_EQ((*d.deger)->pinRef, 0x81);
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    EXPECT_EQ(bitir(kart->kalanHak()).deger.value(), 2);
}

TEST_F(SanalKartTesti, ZincirlemeKartlaImza)
{
    ac(u"zincirleme"_s);
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(bitir(kart->sertifikaOku()).deger, sanal().sertifika());
    EXPECT_EQ(pin(u"123456"_s), 0x9000);
    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(imza->size(), 256); // 16 bytes, then the rest by GET RESPONSE
    // GET RESPONSE asks for F0 = 240 bytes, which with the first 16 makes the 256-byte signature.
    EXPECT_TRUE(sanal().komutlar().contains(u"00C00000F0"_s));
}

TEST_F(SanalKartTesti, GuvenlikDurumuKaybolursaPinBirKezYenilenir)
{
    // The card forgets the verified PIN right before the first signing command.
    ac(u"akis252"_s, {u"--sifirla"_s, u"2"_s});
    EXPECT_EQ(pin(u"123456"_s), 0x9000);
    const auto imza = imzala();
    ASSERT_TRUE(imza);
    EXPECT_EQ(pinYenileme, 1);
    const QStringList d = denemeler();
    // The first attempt fails because the card has dropped the verified state. The same attempt is
    // repeated after the single PIN refresh.
    EXPECT_EQ(d.mid(0, 2), (QStringList{u"MSE yok · anahtar 01 · DigestInfo"_s,
                                        u"MSE yok · anahtar 01 · DigestInfo"_s}));
    EXPECT_EQ(d.last(), u"MSE 41B6/84 · anahtar 01 · DigestInfo"_s);
    const QStringList c = sanal().komutlar();
    // The same VERIFY goes out twice: once from pin() and once from the refresh inside the search.
    EXPECT_EQ(c.count(u"0020008106313233343536"_s), 2);
}

namespace {

// A channel that keeps what the command layer handed it, as it was handed.
class IzlenenKanal : public ApduKanali {
public:
    // Wraps the open card's channel. Every command still reaches the real transport.
    explicit IzlenenKanal(std::shared_ptr<ApduKanali> ic) : m_ic(std::move(ic)) {}

    QCoro::Task<QByteArray> apdu(QByteArray komut) override
    {
        // The handle is kept before komut is moved on. It keeps the same bytes the layer handed
        // over, so later zeroing of that buffer shows through son.
        son = komut;
        QByteArray yanit = co_await m_ic->apdu(std::move(komut));
        co_return yanit;
    }

    QByteArray son;

private:
    std::shared_ptr<ApduKanali> m_ic;
};

// Takes the task by reference, so the task object and the frame in it stay owned by the test after
// the wait. The buffer can then be checked afterwards.
QCoro::Task<quint16> bekle(QCoro::Task<quint16> &gorev)
{
    const quint16 sw = co_await gorev;
    co_return sw;
}

} // namespace

TEST_F(SanalKartTesti, PinKomutuKopyalanmazVeSilinir)
{
    ac(u"akis252"_s);
    auto izlenen = std::make_shared<IzlenenKanal>(acik);
    // A second card object over the watching channel, with no log callback. Only the transport
    // path matters here.
    Kart k(izlenen, Uyum::akis252());
    ASSERT_EQ(bitir(k.uygulamaSec()).deger, true);
    const PinBaytlari pin = k.duzen().pinKodla(u"123456");
    // The task object keeps the call's frame, and so its command buffer,
    // after the call has ended.
    QCoro::Task<quint16> gorev = k.pinGonder(pin);
    EXPECT_EQ(QCoro::waitFor(bekle(gorev)), 0x9000);
    EXPECT_TRUE(sanal().komutlar().contains(u"0020008106313233343536"_s));
    // Through the real transport the PIN went as a view of that buffer, and
    // the buffer is zero now; the caller's PIN is left to its owner.
    EXPECT_TRUE(izlenen->son.data_ptr().d_ptr() == nullptr);
    EXPECT_EQ(hex(izlenen->son), u"0000000000000000000000"_s);
    // The caller's encoded PIN still holds the six digits; only the command buffer was zeroed.
    EXPECT_EQ(hex(pin.gorunum()), u"313233343536"_s);
}

TEST_F(SanalKartTesti, UzunlukHatasindaPinYenidenGitmez)
{
    // A card that answers 6Cxx to VERIFY: the answer comes back as it is;
    // the PIN is not sent again with its last byte taken for Le.
    ac(u"akis252"_s, {u"--dogrula-6c"_s});
    ASSERT_EQ(bitir(kart->uygulamaSec()).deger, true);
    EXPECT_EQ(pin(u"123456"_s), 0x6C06);
    QStringList dogrulamalar;
    for (const QString &c : sanal().komutlar()) {
        if (c.startsWith(u"002000"_s))
            dogrulamalar.append(c);
    }
    EXPECT_EQ(dogrulamalar, QStringList{u"0020008106313233343536"_s});
    // No try was spent.
    EXPECT_EQ(hex(bitir(acik->apdu(hexCoz(u"00200081"))).deger.value_or(QByteArray())), u"63C3"_s);
}

namespace {

// One named step of the flow. calis is a coroutine factory, so each run gets a fresh task.
struct Adim {
    QString ad;
    std::function<QCoro::Task<>()> calis;
};

} // namespace

// The card pulled out at any step up to the signature is reported as such:
// not as a missing application, an unknown try count or no signing command.
TEST_F(SanalKartTesti, CikarilanKartHerAdimdaSoylenir)
{
    std::shared_ptr<Kart> k;
    // A fresh list is built for each run. All steps share k by reference, so hak, pin and imza
    // depend on hazırla having run first.
    const auto adimlar = [&]() -> QList<Adim> {
        return {
            {u"hazırla"_s,
             [&]() -> QCoro::Task<> {
                 // Each run prepares the card from scratch, from its ATR, with no profile
                 // overrides.
                 const KartProfili p = kartProfili(acik->atr(), {});
                 HazirKart h = co_await kartHazirla(acik, p, {});
                 k = h.kart;
             }},
            {u"hak"_s,
             [&]() -> QCoro::Task<> {
                 const std::optional<int> hak = co_await k->kalanHak();
                 // A missing try count is turned into an error, so that a step that only reports
                 // "unknown" still names itself as the failing step.
                 if (!hak)
                     throw KartHatasi(u"hak bilinmiyor"_s);
             }},
            {u"pin"_s,
             [&]() -> QCoro::Task<> {
                 const PinBaytlari b = k->duzen().pinKodla(u"123456");
                 const quint16 sw = co_await k->pinGonder(b);
                 if (sw != 0x9000)
                     throw KartHatasi(u"PIN reddedildi"_s);
             }},
            {u"imza"_s,
             [&]() -> QCoro::Task<> {
                 const QByteArray ozet = sha256(imzalanan);
                 const QByteArray sertifika = m_sanal->sertifika();
                 const std::function<bool(const QByteArray &)> dogrulayici =
                     [sertifika](const QByteArray &i) {
                         return opensslDogrula(sertifika, imzalanan, i);
                     };
                 const QByteArray digestInfo =
                     hexCoz(u"3031300D060960864801650304020105000420") + ozet;
                 // No block function and no PIN refresh are given. Only the verifier decides
                 // whether a candidate is right.
                 const auto imza = co_await k->imzaBul(digestInfo, ozet, {}, dogrulayici, {});
                 if (!imza)
                     throw KartHatasi(u"imza komutu bulunamadı"_s);
             }},
        };
    };
    // Runs the steps; the name of the step that failed and its message.
    const auto calistir = [&]() -> std::pair<QString, QString> {
        // Steps run in order and stop at the first error. An empty pair means all four passed.
        for (const Adim &a : adimlar()) {
            const std::optional<QString> hata = bitirBos(a.calis());
            if (hata)
                return {a.ad, *hata};
        }
        return {};
    };

    for (const QString &profilAdi : {u"akis2x-pkcs15"_s, u"idprime940-ec"_s}) {
        // A whole run first, to learn where each step starts among the commands.
        ac(profilAdi);
        // Each entry is a step name with a 1-based command position at which the card is later
        // pulled.
        QList<std::pair<QString, int>> satirlar;
        int once = 0;
        for (const Adim &a : adimlar()) {
            const auto hata = bitirBos(a.calis());
            ASSERT_FALSE(hata) << a.ad.toStdString() << ": " << hata->toStdString();
            const int sonra = int(sanal().komutlar().size());
            // Its first command, and in the preparation (discovery, certificate)
            // one from the middle and its last.
            satirlar.append({a.ad, once + 1});
            if (a.ad == u"hazırla"_s)
                satirlar += {{a.ad, (once + sonra) / 2}, {a.ad, sonra}};
            once = sonra;
        }
        // Called by hand to close the card and stop the virtual card before ac starts another.
        TearDown();
        for (const auto &[adim, sira] : satirlar) {
            const std::string ne =
                profilAdi.toStdString() + " " + adim.toStdString() + " " + std::to_string(sira);
            // Each rerun pulls the card at one recorded position. The step expected to fail is the
            // one whose commands included it.
            ac(profilAdi, {u"--cikar"_s, QString::number(sira)});
            const auto [duran, mesaj] = calistir();
            EXPECT_EQ(duran, adim) << ne;
            // The message must be the transport's removal message, not a step's own error such as
            // a missing application.
            EXPECT_EQ(mesaj, u"karta komut gönderilemedi: kart çıkarıldı"_s) << ne;
            TearDown();
        }
    }
}

TEST_F(SanalKartTesti, ImzaAkisiHazirlar)
{
    ac(u"akis2x-pkcs15"_s);
    // The flow gets the same log, so its summary lines can be checked in gunluk.
    ImzaAkisi akis([this](const QString &s) { gunluk.append(s); });
    const auto h = bitir(akis.hazirla(acik, acik->atr()));
    ASSERT_TRUE(h.deger) << h.hata->toStdString();
    EXPECT_EQ(h.deger->profil.kimlik, u"akis2x"_s);
    EXPECT_EQ(h.deger->kart->duzen().ad, u"PKCS#15 (MF/5015)"_s);
    EXPECT_EQ(h.deger->sertifika.der, sanal().sertifika());
    EXPECT_TRUE(gunluk.first().startsWith(u"Kart: AKİS 2.x"_s));
    // The end date in local time; the first 10 characters of the ISO form are YYYY-MM-DD, as the
    // log line shows it.
    const QString bitis = h.deger->sertifika.bitis->toLocalTime().toString(Qt::ISODate).left(10);
    EXPECT_TRUE(gunluk.contains(u"Sertifika: "_s + h.deger->sertifika.ad + u" · "_s +
                                h.deger->sertifika.anahtarTanimi() + u" · bitiş "_s + bitis));
    // The outer optional is the result and the inner nullopt means nothing blocks the PIN.
    EXPECT_EQ(bitir(akis.pinOncesiEngel(*h.deger)).deger.value(), std::nullopt);

    // A certificate past its end is refused before any PIN.
    ImzaAkisi sonra({}, [] { return QDateTime(QDate(2300, 1, 1), QTime(0, 0), Qt::UTC); });
    EXPECT_EQ(bitir(sonra.hazirla(acik, acik->atr())).hata,
              u"sertifika geçerlilik süresi dışında (bitiş "_s + bitis + u")"_s);
}

TEST_F(SanalKartTesti, ImzaAkisiTaninanAmaImzalayamayanKarti)
{
    ac(u"etoken-java"_s);
    const int once = int(sanal().komutlar().size());
    ImzaAkisi akis({});
    // The ATR matches a known profile that cannot sign. The flow refuses with the profile's name
    // and notes.
    EXPECT_EQ(bitir(akis.hazirla(acik, acik->atr())).hata, profil.ad + u": "_s + profil.notlar);
    // The refusal comes before any command is sent to the card.
    EXPECT_EQ(sanal().komutlar().size(), once);
}

TEST_F(SanalKartTesti, ImzaAkisiPinKurallari)
{
    // Two tries left: refused before any PIN is asked for.
    ac(u"iki-hak"_s);
    PinDurumu durum;
    // The PinDurumu lives across both parts of the test, and the same flow object is reused for
    // the second card.
    ImzaAkisi akis({}, {}, &durum);
    auto h = bitir(akis.hazirla(acik, acik->atr()));
    ASSERT_TRUE(h.deger) << h.hata->toStdString();
    const auto engel = bitir(akis.pinOncesiEngel(*h.deger));
    ASSERT_TRUE(engel.deger && *engel.deger);
    // Two tries is under the limit of three, so the blocker is reported before any PIN entry.
    EXPECT_TRUE(engel.deger->value().startsWith(u"Kalan PIN hakkı 3'ten az (2)"_s));
    TearDown();

    // A wrong PIN: refused, recorded with the tries the card reports, and
    // no second VERIFY on this run.
    QTemporaryDir klasor;
    // APPDATA points at an empty temporary folder while PinKaydi is written and read in this part,
    // and is cleared at the end.
    qputenv("APPDATA", klasor.path().toUtf8());
    ac(u"akis2x-pkcs15"_s);
    h = bitir(akis.hazirla(acik, acik->atr()));
    ASSERT_TRUE(h.deger) << h.hata->toStdString();
    EXPECT_EQ(bitir(akis.pinOncesiEngel(*h.deger)).deger.value(), std::nullopt);
    const PinBaytlari yanlis = h.deger->kart->duzen().pinKodla(u"000000");
    EXPECT_EQ(bitirBos(akis.pinDogrula(*h.deger, yanlis, PinKaydi::sonucuYaz)),
              u"PIN yanlış; kalan deneme hakkı 2 (SW 63C2). Bu oturumda yeniden denenmeyecek."_s);
    ASSERT_TRUE(PinKaydi::oku());
    EXPECT_EQ(PinKaydi::oku()->kalan, 2);
    const PinBaytlari dogru = h.deger->kart->duzen().pinKodla(u"123456");
    // Even the right PIN is refused after a wrong one in this run. The count below shows it never
    // reached the card.
    EXPECT_TRUE(bitirBos(akis.pinDogrula(*h.deger, dogru, PinKaydi::sonucuYaz)));
    int dogrulamalar = 0;
    for (const QString &c : sanal().komutlar())
        dogrulamalar += c.startsWith(u"0020000108"_s);
    EXPECT_EQ(dogrulamalar, 1);
    qunsetenv("APPDATA");
}
