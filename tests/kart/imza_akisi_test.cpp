// The PIN rules of the signing flow against scripted cards. Each case keeps
// its own refused-PIN state; one checks the program's own.
#include "altyapi/zip_arsivi.h"
#include "kart/imza_akisi.h"
#include "kart/pin_kaydi.h"
#include "kart_test_yardim.h"
#include "ortak/test_veri.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

struct Duzenek {
    std::shared_ptr<SahteKanal> kanal;
    QStringList gunluk;
    KartHazir hazir;
    PinDurumu kendi;
    ImzaAkisi akis;

    Duzenek(std::function<QByteArray(const QByteArray &)> yanitla, bool hakOkunur = true,
            PinDurumu *durum = nullptr)
        : kanal(std::make_shared<SahteKanal>(std::move(yanitla))),
          akis([this](const QString &s) { gunluk.append(s); }, {}, durum ? durum : &kendi)
    {
        KartDuzeni d = Uyum::akis252();
        // With hakOkunur cleared, the flow has no way to ask the card for its remaining tries. The
        // PinOncesiEngelKalanHakla case relies on this to check that no command is sent at all.
        d.hakOkunur = hakOkunur;
        hazir.kart =
            std::make_shared<Kart>(kanal, d, [this](const QString &s) { gunluk.append(s); });
        // The profile is looked up from a fixed ATR, so the flow sees the same card kind as the
        // layout chosen above.
        hazir.profil = Uyum::kartBul(hexCoz(u"3B9F978131FE4580655443D3230231C073F62180810552"));
    }

    // VERIFY with data gets `pinYaniti`, the empty VERIFY `hak`, the rest 9000.
    static std::function<QByteArray(const QByteArray &)> kart(const char *hak,
                                                              const char *pinYaniti)
    {
        // INS 0x20 is VERIFY. A 4-byte command is a bare header with no data, used only to ask for
        // the tries left; it gets `hak`. A VERIFY that carries data gets `pinYaniti`. For example,
        // "00200081" is 4 bytes and answers `hak`, while the PIN-carrying form answers
        // `pinYaniti`. Every other command succeeds with 9000.
        return [hak, pinYaniti](const QByteArray &k) {
            if (quint8(k[1]) == 0x20)
                return sw(k.size() == 4 ? hak : pinYaniti);
            return sw("9000");
        };
    }

    // The PIN is encoded by the card's own layout, so its bytes match what that layout sends. The
    // result is nullopt on success, or the flow's error text. If `sonuclar` is given, it collects
    // the status word from each PIN-result callback.
    std::optional<QString> pinDogrula(QList<quint16> *sonuclar = nullptr)
    {
        const PinBaytlari pin = hazir.kart->duzen().pinKodla(u"123456");
        return bitirBos(akis.pinDogrula(hazir, pin, [sonuclar](const PinSonucu &s) {
            if (sonuclar)
                sonuclar->append(s.sw);
        }));
    }

    // Only VERIFY commands with a data length are counted, so the bare tries query "00200081" is
    // never counted.
    int dogrulamalar() const
    {
        int n = 0;
        for (const QString &k : kanal->komutlar)
            n += k.startsWith(u"0020008106"_s);
        return n;
    }
};

} // namespace

TEST(ImzaAkisi, PinOncesiEngelKalanHakla)
{
    const QString az = u"Kalan PIN hakkı 3'ten az (%1): güvenlik için bu uygulama PIN denemez. "
                       u"PIN'i sağlayıcınızın programıyla doğrulayın ya da yenileyin."_s;
    // Each row pairs the card's answer to the bare VERIFY with the expected refusal. Two and one
    // try left refuse with the count; 6983 refuses as blocked. 9000 and 6A88 give no count, so
    // nothing is refused.
    const struct {
        const char *hak;
        std::optional<QString> engel;
    } durumlar[] = {
        {"63C3", std::nullopt},
        {"63C2", az.arg(2)},
        {"63C1", az.arg(1)},
        {"6983", u"PIN BLOKE: kart PIN'i kabul etmiyor. Sağlayıcınızdan PUK/yenileme isteyin."_s},
        {"9000", std::nullopt}, // already verified: the count is unknown
        {"6A88", std::nullopt},
    };
    for (const auto &d : durumlar) {
        // A new Duzenek for each row gives each row its own fresh PIN state, so no row's outcome
        // leaks into the next.
        Duzenek z(Duzenek::kart(d.hak, "9000"));
        const auto r = bitir(z.akis.pinOncesiEngel(z.hazir));
        ASSERT_TRUE(r.deger) << d.hak;
        EXPECT_EQ(*r.deger, d.engel) << d.hak;
        // Exactly one command reaches the card: the bare VERIFY. No PIN is ever sent by this
        // check.
        EXPECT_EQ(z.kanal->komutlar, QStringList{u"00200081"_s});
    }
    // A layout that cannot report tries is never refused by the count.
    Duzenek okunmaz(Duzenek::kart("63C1", "9000"), false);
    EXPECT_EQ(bitir(okunmaz.akis.pinOncesiEngel(okunmaz.hazir)).deger.value(), std::nullopt);
    EXPECT_TRUE(okunmaz.kanal->komutlar.isEmpty());
}

TEST(ImzaAkisi, PinSonucuAciklamalari)
{
    EXPECT_EQ(PinSonucu{0x63C2}.aciklama(), u"PIN yanlış; kalan deneme hakkı 2"_s);
    EXPECT_EQ(PinSonucu{0x6983}.aciklama(), u"PIN bloke (kilitli)"_s);
    EXPECT_EQ(PinSonucu{0x6700}.aciklama(), u"kart PIN uzunluğunu kabul etmedi"_s);
    EXPECT_EQ(PinSonucu{0x6A80}.aciklama(), u"kart PIN'i kabul etmedi"_s);
}

TEST(ImzaAkisi, DogrulananPin)
{
    Duzenek z(Duzenek::kart("63C3", "9000"));
    QList<quint16> sonuclar;
    EXPECT_EQ(z.pinDogrula(&sonuclar), std::nullopt);
    EXPECT_EQ(sonuclar, QList<quint16>{0x9000});
    EXPECT_TRUE(z.gunluk.contains(u"PIN doğrulandı."_s));
    EXPECT_EQ(z.dogrulamalar(), 1);
    // A successful VERIFY does not mark the PIN state as failed.
    EXPECT_FALSE(z.kendi.basarisiz());

    // The application cannot be selected again: no VERIFY.
    Duzenek secilemez([](const QByteArray &k) {
        // Only the SELECT (INS A4) ending in 3D01 is refused with 6A82. The flow therefore fails
        // on re-selecting the signing application and stops before any VERIFY.
        return quint8(k[1]) == 0xA4 && k.endsWith(hexCoz(u"3D01")) ? sw("6A82") : sw("9000");
    });
    EXPECT_EQ(secilemez.pinDogrula(), u"kartta imza uygulaması yeniden seçilemedi"_s);
    EXPECT_EQ(secilemez.dogrulamalar(), 0);
}

TEST(ImzaAkisi, ReddedilenPinOturumBoyuncaYenidenDenenmez)
{
    PinDurumu oturum;
    // The PIN state is passed in from outside, so a second Duzenek built on the same `oturum`
    // inherits this refusal.
    Duzenek z(Duzenek::kart("63C3", "63C2"), true, &oturum);
    QList<quint16> sonuclar;
    EXPECT_EQ(z.pinDogrula(&sonuclar),
              u"PIN yanlış; kalan deneme hakkı 2 (SW 63C2). Bu oturumda yeniden denenmeyecek."_s);
    EXPECT_EQ(sonuclar, QList<quint16>{0x63C2});
    EXPECT_TRUE(oturum.basarisiz());

    // Every later attempt, on any card, is refused without a VERIFY.
    const QString engel = u"Bu oturumda bir PIN denemesi başarısız oldu; uygulamayı kapatıp "
                          u"açmadan yeniden denenmez."_s;
    // This card would accept the PIN. It is still refused, both by the pre-PIN check and by
    // pinDogrula, purely from the shared state.
    Duzenek baska(Duzenek::kart("63C3", "9000"), true, &oturum);
    EXPECT_EQ(bitir(baska.akis.pinOncesiEngel(baska.hazir)).deger, engel);
    EXPECT_EQ(baska.pinDogrula(&sonuclar), engel);
    EXPECT_EQ(baska.dogrulamalar(), 0);
    // The count is still 1, so the callback was never called for the refused attempt.
    EXPECT_EQ(sonuclar.size(), 1);
}

// The program's own state: the only case that sets it.
TEST(ImzaAkisi, VerifySirasindaKopmaReddedilmisSayilir)
{
    // This precondition holds only if no earlier case in the process has set the process-wide
    // state.
    ASSERT_FALSE(ImzaAkisi::pinBasarisiz());
    Duzenek z(
        [](const QByteArray &k) -> QByteArray {
            // Only a VERIFY with data throws, so the bare tries query before it still succeeds.
            // Because the PIN may or may not have reached the card, the flow records the attempt
            // as failed.
            if (quint8(k[1]) == 0x20 && k.size() > 5)
                throw cikarildi();
            return sw("9000");
        },
        true, &PinDurumu::calisma());
    QList<quint16> sonuclar;
    EXPECT_EQ(z.pinDogrula(&sonuclar),
              u"PIN komutu sırasında bağlantı koptu (karta komut gönderilemedi: kart çıkarıldı). "
              u"PIN'in karta ulaşıp ulaşmadığı bilinmiyor; yeniden DENEMEYİN."_s);
    EXPECT_TRUE(sonuclar.isEmpty());
    EXPECT_TRUE(ImzaAkisi::pinBasarisiz());
    // A flow made later in the run sees it.
    Duzenek sonra(Duzenek::kart("63C3", "9000"), true, &PinDurumu::calisma());
    EXPECT_TRUE(bitir(sonra.akis.pinOncesiEngel(sonra.hazir)).deger.value());
    ImzaAkisi varsayilan({});
    // A flow built with no PIN state still sees the process-wide failure.
    EXPECT_TRUE(bitir(varsayilan.pinOncesiEngel(sonra.hazir)).deger.value());
}

TEST(PinKaydi, YazOkuSil)
{
    QTemporaryDir klasor;
    // Pointing APPDATA at the temporary folder makes the record land at folder/Mirvane/kart.json,
    // as checked below.
    qputenv("APPDATA", klasor.path().toUtf8());
    const QString yol = klasor.path() + u"/Mirvane/kart.json"_s;
    EXPECT_FALSE(PinKaydi::oku());

    // The time is written as milliseconds since the epoch. It reads back as the same instant, with
    // its time spec converted to local time.
    const QDateTime an = QDateTime::fromMSecsSinceEpoch(1765843200123, Qt::UTC);
    PinKaydi::yaz(2, an);
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\"kalan\":2,\"zaman\":1765843200123}"));
    f.close();
    const auto k = PinKaydi::oku();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->kalan, 2);
    EXPECT_EQ(k->zaman, an);
    EXPECT_EQ(k->zaman.timeSpec(), Qt::LocalTime);

    // The card's answers as the windows store them.
    const struct {
        quint16 sw;
        std::optional<int> kalan;
    } durumlar[] = {{0x63C1, 1}, {0x6983, 0}, {0x9000, std::nullopt}, {0x6A80, std::nullopt}};
    for (const auto &d : durumlar) {
        // A count of 2 is written before each row so the file exists, and its removal by sonucuYaz
        // can be observed.
        PinKaydi::yaz(2);
        PinKaydi::sonucuYaz(PinSonucu{d.sw});
        const auto r = PinKaydi::oku();
        EXPECT_EQ(r ? std::optional<int>(r->kalan) : std::nullopt, d.kalan) << d.sw;
        EXPECT_EQ(QFile::exists(yol), d.kalan.has_value()) << d.sw;
    }

    // Broken or foreign content reads as no record.
    for (const QByteArray &bozuk : {QByteArray("{\"kalan\":\"2\",\"zaman\":1}"), QByteArray("[1]"),
                                    QByteArray("{\"kalan\":2"), QByteArray("{\"zaman\":1}")}) {
        QFile w(yol);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(bozuk);
        w.close();
        EXPECT_FALSE(PinKaydi::oku()) << bozuk.constData();
    }
    qunsetenv("APPDATA");
}

// What cannot be signed is refused while reading, before the PIN: nothing
// reaches the card, the PIN-result callback hears nothing, the PIN is wiped.
TEST(ImzaAkisi, OkunamayanDosyaPindenOnceReddedilir)
{
    const QByteArray udf = veri(u"udf/basit.udf"_s);
    QList<ZipGirdisi> girdiler = ZipArsivi::oku(udf);
    // A second, nested entry named Content.xml makes the text to be signed ambiguous. The error
    // names this entry.
    girdiler.append({u"eski/Content.xml"_s, QByteArray("<template/>")});
    const QByteArray belirsiz = ZipArsivi::yaz(girdiler);
    const struct {
        const char *ad;
        QByteArray veri;
        QString hata;
    } durumlar[] = {
        {"icinde-xml-yok.udf", veri(u"udf/icinde-xml-yok.zip"_s),
         u"icinde-xml-yok.udf: UDF içinde content.xml yok"_s},
        {"metin.udf", QByteArray("UDF değil, düz metin"), u"metin.udf: dosya UDF değil"_s},
        {"bos.udf", QByteArray(), u"bos.udf: dosya UDF değil"_s},
        {"iki.udf", belirsiz,
         u"iki.udf: belgede imzalanacak metinle karışabilecek başka girdiler var "
         u"(eski/Content.xml); imzası geçerli sayılmazdı."_s},
    };
    for (const auto &d : durumlar) {
        const QString ad = QString::fromUtf8(d.ad);
        // Both the single and the multi-file paths must refuse. In the multi case, the good UDF
        // before the bad one is not signed either.
        for (const bool coklu : {false, true}) {
            Duzenek z(Duzenek::kart("63C3", "9000"));
            PinBaytlari pin = z.hazir.kart->duzen().pinKodla(u"123456");
            QList<quint16> sonuclar;
            const auto sonuc = [&sonuclar](const PinSonucu &s) { sonuclar.append(s.sw); };
            std::optional<QString> hata;
            if (coklu) {
                // A good file before it does not make it through either.
                hata =
                    bitir(z.akis.cokluImzala(
                              z.hazir, {{udf, u"iyi.udf"_s, true}, {d.veri, ad, true}}, pin, sonuc))
                        .hata;
            } else {
                hata = bitir(z.akis.imzala(z.hazir, d.veri, ad, pin, sonuc, true)).hata;
            }
            EXPECT_EQ(hata, d.hata) << d.ad;
            // The refusal happens while reading the files, before any PIN step, so the channel
            // records no command at all.
            EXPECT_TRUE(z.kanal->komutlar.isEmpty()) << d.ad;
            EXPECT_TRUE(sonuclar.isEmpty());
            EXPECT_TRUE(pin.isEmpty());
            // Wiping means the PIN is left empty and every byte of its full capacity, not only the
            // used part, is zero.
            EXPECT_TRUE(std::all_of(pin.data(), pin.data() + PinBaytlari::kapasite,
                                    [](char c) { return c == 0; }));
        }
    }
}
