// The command layer against scripted channels: which commands go out, in
// which order, and what is made of the answers.
#include "kart/kart.h"
#include "kart_test_yardim.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

struct Duzenek {
    std::shared_ptr<SahteKanal> kanal;
    QStringList gunluk;
    std::unique_ptr<Kart> kart;

    Duzenek(std::function<QByteArray(const QByteArray &)> yanitla,
            KartDuzeni duzen = Uyum::akis252())
        : kanal(std::make_shared<SahteKanal>(std::move(yanitla)))
    {
        kart = std::make_unique<Kart>(kanal, std::move(duzen),
                                      [this](const QString &s) { gunluk.append(s); });
    }
};

// A tiny certificate-shaped element: SEQUENCE of `n` content bytes.
QByteArray derOge(int n)
{
    return Der::tlv(0x30, QByteArray(n, 'a'));
}

QByteArray sikistir(const QByteArray &veri)
{
    uLongf boy = compressBound(uLong(veri.size()));
    QByteArray z(qsizetype(boy), '\0');
    compress(reinterpret_cast<Bytef *>(z.data()), &boy,
             reinterpret_cast<const Bytef *>(veri.constData()), uLong(veri.size()));
    z.resize(qsizetype(boy));
    return hexCoz(u"0100") + QByteArray(2, '\0') + z;
}

// A transparent file read in chunks of at most `parca` bytes.
std::function<QByteArray(const QByteArray &)> dosyali(QByteArray icerik, int parca = 256)
{
    return [icerik, parca](const QByteArray &k) {
        if (quint8(k[1]) == 0xB0) {
            const int konum = (quint8(k[2]) << 8) | quint8(k[3]);
            return icerik.mid(konum, parca) + sw("9000");
        }
        return sw("9000");
    };
}

} // namespace

TEST(KartKomut, GonderGunlukVeKisaYanit)
{
    Duzenek d([](const QByteArray &k) {
        if (quint8(k[1]) == 0xCA)
            return QByteArray(61, char(0xAB)) + sw("9000");
        if (quint8(k[1]) == 0xCB)
            return sw("90");
        return hexCoz(u"0102") + sw("6A82");
    });
    const auto kisa = bitir(d.kart->gonder(hexCoz(u"00A4000C023F00")));
    ASSERT_TRUE(kisa.deger);
    EXPECT_EQ(hex(kisa.deger->veri), u"0102"_s);
    EXPECT_EQ(kisa.deger->sw, 0x6A82);
    EXPECT_EQ(d.gunluk.last(), u"> 00A4000C023F00\n< 0102 SW=6A82"_s);

    ASSERT_TRUE(bitir(d.kart->gonder(hexCoz(u"00CA000000"))).deger);
    EXPECT_EQ(d.gunluk.last(), u"> 00CA000000\n< "_s + QString(80, u'A').replace(u"AA"_s, u"AB"_s) +
                                   u"…(61 bayt) SW=9000"_s);

    const int once = int(d.gunluk.size());
    ASSERT_TRUE(bitir(d.kart->gonder(hexCoz(u"00A4000C023F00"), true)).deger);
    EXPECT_EQ(d.gunluk.size(), once);
    EXPECT_EQ(bitir(d.kart->gonder(hexCoz(u"00CB000000"))).hata, u"karttan kısa yanıt"_s);
}

TEST(KartKomut, SecYolBicimleri)
{
    const struct {
        QString yol;
        std::function<QByteArray(const QByteArray &)> kart;
        QStringList beklenen;
        std::optional<quint16> sw;
    } durumlar[] = {
        // A single FID: the third form is accepted with 6283 (deactivated).
        {u"4401"_s,
         [](const QByteArray &k) { return quint8(k[2]) == 0x02 ? sw("6283") : sw("6A82"); },
         {u"00A40000024401"_s, u"00A4000C024401"_s, u"00A4020C024401"_s},
         0x6283},
        // Not from the MF: P1 09 and the whole path.
        {u"50154401"_s,
         [](const QByteArray &) { return sw("9000"); },
         {u"00A409000450154401"_s},
         0x9000},
        // Both path forms refused: one FID at a time, each with the four forms.
        {u"3F005015"_s,
         [](const QByteArray &k) {
             return quint8(k[2]) == 0x08 || quint8(k[3]) != 0x0C ? sw("6A86") : sw("9000");
         },
         {u"00A40800025015"_s, u"00A4080C025015"_s, u"00A40000023F00"_s, u"00A4000C023F00"_s,
          u"00A40000025015"_s, u"00A4000C025015"_s},
         0x9000},
        {u"3F0050154401"_s,
         [](const QByteArray &) { return sw("6A82"); },
         {u"00A408000450154401"_s, u"00A4080C0450154401"_s, u"00A40000023F00"_s,
          u"00A4000C023F00"_s, u"00A4020C023F00"_s, u"00A40200023F00"_s},
         std::nullopt},
    };
    for (const auto &d : durumlar) {
        Duzenek k(d.kart);
        const auto r = bitir(k.kart->sec(hexCoz(d.yol)));
        ASSERT_FALSE(r.hata) << r.hata->toStdString();
        EXPECT_EQ(k.kanal->komutlar, d.beklenen) << d.yol.toStdString();
        EXPECT_EQ(r.deger.value() ? std::optional<quint16>(r.deger->value().sw) : std::nullopt,
                  d.sw)
            << d.yol.toStdString();
    }

    // A failed exchange inside the selection is logged and taken as 6F00;
    // a card that has left the reader is reported as such.
    Duzenek kisa([](const QByteArray &) -> QByteArray { return {}; });
    const auto r = bitir(kisa.kart->sec(hexCoz(u"4401")));
    ASSERT_TRUE(r.deger);
    EXPECT_FALSE(*r.deger);
    EXPECT_EQ(kisa.gunluk.first(), u"  seçim hatası: karttan kısa yanıt"_s);
    Duzenek kopuk([](const QByteArray &) -> QByteArray { throw cikarildi(); });
    EXPECT_EQ(bitir(kopuk.kart->sec(hexCoz(u"4401"))).hata, cikarildi().mesaj());
}

TEST(KartKomut, UygulamaSecimi)
{
    // AID refused in the short form, accepted with 61xx in the long one.
    KartDuzeni d = Uyum::idprimeSablon(u"940"_s);
    d.dfYolu = {0x1234};
    Duzenek aid(
        [](const QByteArray &k) {
            if (quint8(k[2]) == 0x04)
                return quint8(k[3]) == 0x0C ? sw("6A82") : sw("6110");
            return sw("9000");
        },
        d);
    EXPECT_EQ(bitir(aid.kart->uygulamaSec()).deger, true);
    EXPECT_EQ(aid.kanal->komutlar,
              (QStringList{u"00A4040C0BA000000018800000000662"_s,
                           u"00A404000BA00000001880000000066200"_s, u"00A4080C021234"_s}));

    Duzenek akis(
        [](const QByteArray &k) { return k.endsWith(hexCoz(u"3D01")) ? sw("6A82") : sw("9000"); });
    EXPECT_EQ(bitir(akis.kart->uygulamaSec()).deger, false);
    EXPECT_EQ(akis.kanal->komutlar, (QStringList{u"00A4000C023F00"_s, u"00A4000C023D01"_s}));
    // The quiet MF select is not logged.
    EXPECT_EQ(akis.gunluk.size(), 1);
}

TEST(KartKomut, OkumaParcalari)
{
    const QByteArray dosya(300, 'x');
    Duzenek iki(dosyali(dosya, 256));
    EXPECT_EQ(bitir(iki.kart->oku(6000)).deger->size(), 300);
    EXPECT_EQ(iki.kanal->komutlar, (QStringList{u"00B0000000"_s, u"00B0010000"_s}));
    EXPECT_EQ(iki.gunluk.size(), 1); // only the first chunk is logged

    Duzenek yuz(dosyali(dosya, 100));
    EXPECT_EQ(bitir(yuz.kart->oku(6000)).deger->size(), 100);
    EXPECT_EQ(yuz.kanal->komutlar.size(), 1);

    // The limit stops reading; the result may run past it by less than a chunk.
    Duzenek sinir(dosyali(QByteArray(1000, 'y'), 128));
    EXPECT_EQ(bitir(sinir.kart->oku(200)).deger->size(), 256);
}

TEST(KartKomut, SertifikaOkuma)
{
    const QByteArray sertifika = derOge(400);
    const struct {
        QByteArray dosya;
        QByteArray yol;
        std::optional<QByteArray> beklenen;
        QString hata;
    } durumlar[] = {
        // Trailing bytes after the certificate are cut away.
        {sertifika + QByteArray(50, '\0'), hexCoz(u"2F10"), sertifika, {}},
        {sikistir(sertifika) + QByteArray(20, '\0'), hexCoz(u"2F10"), sertifika, {}},
        {sertifika, hexCoz(u"3F0050154301"), sertifika, {}},
        {hexCoz(u"0100") + QByteArray(2, '\0') + "bozuk zlib", hexCoz(u"2F10"), std::nullopt,
         u"sıkıştırılmış sertifika açılamadı (zlib: incorrect header check)"_s},
        {QByteArray(300, '\0'), hexCoz(u"2F10"), std::nullopt, u"sertifika okunamadı"_s},
        {derOge(2000), hexCoz(u"2F10"), derOge(2000), {}},
    };
    for (const auto &d : durumlar) {
        KartDuzeni duzen = Uyum::akis252();
        duzen.sertifikaYolu = d.yol;
        Duzenek k(dosyali(d.dosya), duzen);
        const auto r = bitir(k.kart->sertifikaOku());
        EXPECT_EQ(r.deger, d.beklenen);
        EXPECT_EQ(r.hata.value_or(QString()), d.hata);
    }

    Duzenek yok([](const QByteArray &) { return sw("6A82"); });
    EXPECT_EQ(bitir(yok.kart->sertifikaOku()).hata, u"sertifika dosyası seçilemedi (SW 6A82)"_s);
    KartDuzeni uzun = Uyum::akis252();
    uzun.sertifikaYolu = hexCoz(u"3F0050154301");
    Duzenek uzunYok([](const QByteArray &) { return sw("6986"); }, uzun);
    EXPECT_EQ(bitir(uzunYok.kart->sertifikaOku()).hata,
              u"sertifika dosyası seçilemedi (SW 6A82)"_s);
}

TEST(KartKomut, KalanHak)
{
    const struct {
        const char *yanit;
        std::optional<int> beklenen;
    } durumlar[] = {
        {"63C2", 2}, {"63C0", 0}, {"6983", 0}, {"6984", 0}, {"9000", 99}, {"6A88", std::nullopt},
    };
    KartDuzeni okunur = Uyum::akis252();
    okunur.hakOkunur = true;
    okunur.pinRef = 0x01;
    for (const auto &d : durumlar) {
        Duzenek k([&](const QByteArray &) { return sw(d.yanit); }, okunur);
        EXPECT_EQ(bitir(k.kart->kalanHak()).deger.value(), d.beklenen) << d.yanit;
        EXPECT_EQ(k.kanal->komutlar, QStringList{u"00200001"_s});
    }

    Duzenek kapali([](const QByteArray &) { return sw("63C2"); });
    EXPECT_EQ(bitir(kapali.kart->kalanHak()).deger.value(), std::nullopt);
    EXPECT_TRUE(kapali.kanal->komutlar.isEmpty());

    Duzenek kopuk(
        [](const QByteArray &) -> QByteArray { throw KartHatasi(u"karttan kısa yanıt"_s); },
        okunur);
    EXPECT_EQ(bitir(kopuk.kart->kalanHak()).deger.value(), std::nullopt);
    // A pulled card is not "tries unknown": the PIN must not be asked for.
    Duzenek cikan([](const QByteArray &) -> QByteArray { throw cikarildi(); }, okunur);
    EXPECT_EQ(bitir(cikan.kart->kalanHak()).hata, cikarildi().mesaj());
}

TEST(KartKomut, PinGonderGunlugeDusmezKopyalanmaz)
{
    QByteArray kartaGelen, gorulen;
    Duzenek k([&](const QByteArray &komut) {
        kartaGelen = QByteArray(komut.constData(), komut.size());
        gorulen = komut; // what the layer handed over, as it handed it
        return sw("63C1");
    });
    PinBaytlari pin = Uyum::akis252().pinKodla(u"482916");
    // The scripted channel answers at once, so the call has ended here; its
    // frame (and the command buffer in it) lives as long as the task object.
    QCoro::Task<quint16> gorev = k.kart->pinGonder(pin);
    ASSERT_TRUE(gorev.isReady());
    EXPECT_EQ(hex(kartaGelen), u"0020008106343832393136"_s);
    ASSERT_EQ(k.gunluk.size(), 1);
    EXPECT_EQ(k.gunluk[0], u"> 0020008106… (PIN, 6 bayt) < SW=63C1"_s);
    // The channel got a view of the layer's own buffer, not a copy of the
    // PIN, and that buffer is zero once the exchange is over. The caller's
    // PIN stays until its owner ends.
    EXPECT_TRUE(gorulen.data_ptr().d_ptr() == nullptr);
    EXPECT_EQ(hex(gorulen), u"0000000000000000000000"_s);
    EXPECT_EQ(hex(pin.gorunum()), u"343832393136"_s);
    EXPECT_EQ(QCoro::waitFor(gorev), 0x63C1);
}

TEST(KartKomut, YoklamaVeAnahtarDizini)
{
    Duzenek k([](const QByteArray &) { return sw("6A82"); });
    EXPECT_FALSE(bitirBos(k.kart->yokla()));
    EXPECT_EQ(k.kanal->komutlar, QStringList{u"00A4000C022F10"_s});
    EXPECT_TRUE(k.gunluk.isEmpty());

    Duzenek kopuk([](const QByteArray &) -> QByteArray { throw cikarildi(); });
    EXPECT_EQ(bitirBos(kopuk.kart->yokla()), cikarildi().mesaj());
    EXPECT_EQ(bitirBos(kopuk.kart->ozelAnahtarDizini()), cikarildi().mesaj());
    Duzenek kisa([](const QByteArray &) -> QByteArray { return {}; });
    EXPECT_FALSE(bitirBos(kisa.kart->ozelAnahtarDizini()));
    EXPECT_EQ(kisa.gunluk.last(), u"PrKDF okunamadı: karttan kısa yanıt"_s);

    Duzenek dizin(dosyali(hexCoz(u"A00A3008")));
    EXPECT_FALSE(bitirBos(dizin.kart->ozelAnahtarDizini()));
    EXPECT_EQ(dizin.gunluk.last(), u"PrKDF 2F01 = A00A3008"_s);
}
