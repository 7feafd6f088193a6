// Signing end to end with the virtual cards over the real PC/SC stack: a
// signed UDF and a .imz that OpenSSL and the project's own check accept,
// several files with one VERIFY, and the PIN rules on the way.
#include "altyapi/zip_arsivi.h"
#include "imza/cms.h"
#include "imza/udf_imza.h"
#include "imza/udf_kabi.h"
#include "kart/imza_akisi.h"
#include "kart_test_yardim.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

const QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n% rapor\n1 0 obj << >> endobj\n%%EOF\n");

bool sifir(const PinBaytlari &pin)
{
    return pin.isEmpty() && std::all_of(pin.data(), pin.data() + PinBaytlari::kapasite,
                                        [](char c) { return c == 0; });
}

// The top-level content.xml of a UDF, and how many signature entries it has.
std::pair<QByteArray, int> udfIcerigi(const QByteArray &udf)
{
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(udf);
    int imzalar = 0;
    for (const ZipGirdisi &g : girdiler)
        imzalar += sonBilesen(g.ad) == u"sign.sgn";
    return {udfKabi(girdiler).icerik.value_or(QByteArray()), imzalar};
}

class ImzaAkisiSanal : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
    }

    void TearDown() override { kapat(); }

    // The card in the first reader, opened and prepared by the flow.
    void hazirla(const QString &profil, const QStringList &ekler = {})
    {
        kapat();
        sanal = std::make_unique<SanalKart>(profil, ekler);
        ASSERT_TRUE(sanal->hazir()) << sanal->hata().toStdString();
        auto a = bitir(KartErisim::ac(sanal->okuyucu()));
        ASSERT_TRUE(a.deger) << a.hata->toStdString();
        acik = std::make_shared<AcikKart>(std::move(*a.deger));
        auto h = bitir(akis.hazirla(acik, acik->atr()));
        ASSERT_TRUE(h.deger) << h.hata->toStdString();
        hazir = std::move(*h.deger);
        const auto engel = bitir(akis.pinOncesiEngel(*hazir));
        ASSERT_TRUE(engel.deger) << engel.hata->toStdString();
        ASSERT_EQ(*engel.deger, std::nullopt);
    }

    void kapat()
    {
        hazir.reset();
        if (acik) {
            EXPECT_FALSE(bitirBos(acik->kapat()));
        }
        acik.reset();
        sanal.reset();
    }

    PinBaytlari pin(const QString &metin = u"123456"_s) const
    {
        return hazir->kart->duzen().pinKodla(metin);
    }

    ImzaAkisi::PinGeriBildirimi geriBildirim()
    {
        return [this](const PinSonucu &s) { sonuclar.append(s.sw); };
    }

    // VERIFY commands that carried a PIN.
    int dogrulamalar()
    {
        int n = 0;
        for (const QString &k : sanal->komutlar())
            n += k.startsWith(u"002000"_s) && k.size() > 8;
        return n;
    }

    Bitti<ImzaSonucu> imzala(const QByteArray &veri, const QString &ad, bool udf,
                             const QString &pinMetni = u"123456"_s)
    {
        PinBaytlari p = pin(pinMetni);
        auto r = bitir(akis.imzala(*hazir, veri, ad, p, geriBildirim(), udf));
        EXPECT_TRUE(sifir(p)) << ad.toStdString();
        return r;
    }

    // Both judges accept the signature and it covers `icerik`.
    void kabulEdilir(const ImzaSonucu &s, const QByteArray &icerik, bool udf)
    {
        EXPECT_EQ(s.imzaci, hazir->sertifika.ad);
        const DosyaDogrulamasi d = UdfImza::dosyaDogrula(s.veri);
        ASSERT_EQ(d.imzacilar.size(), 1) << s.dosyaAdi.toStdString();
        EXPECT_TRUE(d.gecerli()) << d.imzacilar[0].kusur.toStdString();
        EXPECT_EQ(d.imzacilar[0].sertifika->der, sanal->sertifika());

        QString hata;
        if (udf) {
            const auto [metin, imzalar] = udfIcerigi(s.veri);
            EXPECT_EQ(metin, icerik);
            EXPECT_EQ(imzalar, 1);
            const QByteArray sgn = *ZipArsivi::girdi(s.veri, u"sign.sgn"_s);
            EXPECT_EQ(opensslCmsKomutu(sgn, metin, &hata), metin) << hata.toStdString();
        } else {
            EXPECT_EQ(opensslCmsKomutu(s.veri, std::nullopt, &hata), icerik) << hata.toStdString();
        }
    }

    // Where the first command that begins with `onek` falls (from 1) among
    // the card's commands when a PDF is signed, learnt from a run that goes
    // through.
    int sira(const QString &onek)
    {
        hazirla(u"akis252"_s);
        const int once = int(sanal->komutlar().size());
        EXPECT_TRUE(imzala(pdf, u"rapor.pdf"_s, false).deger);
        const QStringList komutlar = sanal->komutlar();
        for (int i = once; i < komutlar.size(); ++i) {
            if (komutlar[i].startsWith(onek))
                return i + 1;
        }
        ADD_FAILURE() << "no command " << onek.toStdString();
        return 0;
    }

    QStringList gunluk;
    PinDurumu durum;
    ImzaAkisi akis{[this](const QString &s) { gunluk.append(s); }, {}, &durum};
    std::unique_ptr<SanalKart> sanal;
    std::shared_ptr<AcikKart> acik;
    std::optional<KartHazir> hazir;
    QList<quint16> sonuclar;
};

} // namespace

// An RSA card with a fixed layout and an EC card found by its directory.
TEST_F(ImzaAkisiSanal, UdfVePdfImzalanir)
{
    const QByteArray udf = veri(u"udf/basit.udf"_s);
    for (const QString &profil : {u"akis252"_s, u"idprime940-ec"_s}) {
        SCOPED_TRACE(profil.toStdString());
        hazirla(profil);
        gunluk.clear();

        const auto u = imzala(udf, u"dilekce.UDF"_s, true);
        ASSERT_TRUE(u.deger) << u.hata->toStdString();
        EXPECT_EQ(u.deger->dosyaAdi, u"dilekce-imzali.udf"_s);
        kabulEdilir(*u.deger, udfIcerigi(udf).first, true);

        const auto p = imzala(pdf, u"rapor.pdf"_s, false);
        ASSERT_TRUE(p.deger) << p.hata->toStdString();
        EXPECT_EQ(p.deger->dosyaAdi, u"rapor.pdf.imz"_s);
        kabulEdilir(*p.deger, pdf, false);
        EXPECT_TRUE(gunluk.contains(u"✓ İMZALANDI. rapor.pdf.imz "_s +
                                    QString::number(p.deger->veri.size()) +
                                    u" bayt (içerik gömülü)."_s));
        EXPECT_EQ(sonuclar, (QList<quint16>{0x9000, 0x9000}));
        sonuclar.clear();

        // A digest signed for a login: the PIN stays with its caller.
        const QByteArray giris = u"giriş verisi"_s.toUtf8();
        const PinBaytlari p2 = pin();
        const auto c = bitir(akis.cmsImzala(*hazir, p2, sha256(giris), giris, {}));
        ASSERT_TRUE(c.deger) << c.hata->toStdString();
        EXPECT_EQ(opensslCmsKomutu(*c.deger), giris);
        EXPECT_FALSE(sifir(p2));
        EXPECT_EQ(dogrulamalar(), 3);
        // Never a PIN byte in the log.
        EXPECT_FALSE(gunluk.join(u'\n').contains(u"313233343536"_s));
    }
}

TEST_F(ImzaAkisiSanal, UcDosyaTekPin)
{
    hazirla(u"akis2x-pkcs15"_s);
    // A UDF that already carries a signature, in another letter case too.
    const QByteArray udf = veri(u"udf/basit.udf"_s);
    QList<ZipGirdisi> girdiler = ZipArsivi::oku(udf);
    girdiler.append({u"sign.sgn"_s, veri(u"imza/ayrik.p7s"_s)});
    girdiler.append({u"META-INF/SIGN.SGN"_s, QByteArray("eski")});
    const QByteArray imzali = ZipArsivi::yaz(girdiler);
    const QByteArray metin = u"düz metin\n"_s.toUtf8();

    PinBaytlari p = pin();
    const auto r = bitir(akis.cokluImzala(
        *hazir,
        {{imzali, u"eski.udf"_s, true}, {pdf, u"rapor.pdf"_s, false}, {metin, u"not.txt"_s, false}},
        p, geriBildirim()));
    EXPECT_TRUE(sifir(p));
    ASSERT_TRUE(r.deger) << r.hata->toStdString();
    ASSERT_EQ(r.deger->size(), 3);
    EXPECT_EQ(r.deger->at(0).dosyaAdi, u"eski-imzali.udf"_s);
    EXPECT_EQ(r.deger->at(1).dosyaAdi, u"rapor.pdf.imz"_s);
    EXPECT_EQ(r.deger->at(2).dosyaAdi, u"not.txt.imz"_s);
    kabulEdilir(r.deger->at(0), udfIcerigi(udf).first, true);
    kabulEdilir(r.deger->at(1), pdf, false);
    kabulEdilir(r.deger->at(2), metin, false);

    EXPECT_EQ(dogrulamalar(), 1);
    EXPECT_EQ(sonuclar, QList<quint16>{0x9000});
    EXPECT_TRUE(
        gunluk.contains(u"Uyarı: eski.udf zaten imzalı; eski imza yenisiyle değiştirilecek."_s));
    // Each file is read before the PIN, signed after it, in order.
    const auto sira = [this](const QString &satir) { return gunluk.indexOf(satir); };
    EXPECT_LT(sira(u"PIN doğrulandı."_s), sira(u"── eski.udf"_s));
    EXPECT_LT(sira(u"── eski.udf"_s), sira(u"── rapor.pdf"_s));
    EXPECT_LT(sira(u"── rapor.pdf"_s), sira(u"── not.txt"_s));
    const QString okunan = u"not.txt: 11 bayt · SHA-256 "_s + hex(sha256(metin));
    EXPECT_LT(sira(okunan), sira(u"PIN doğrulandı."_s));
}

TEST_F(ImzaAkisiSanal, YanlisPinBirKezDenenir)
{
    hazirla(u"akis2x-pkcs15"_s);
    const auto r = imzala(pdf, u"rapor.pdf"_s, false, u"000000"_s);
    EXPECT_EQ(r.hata,
              u"PIN yanlış; kalan deneme hakkı 2 (SW 63C2). Bu oturumda yeniden denenmeyecek."_s);
    EXPECT_EQ(sonuclar, QList<quint16>{0x63C2});
    EXPECT_TRUE(durum.basarisiz());

    // The right PIN, later in the same run: nothing reaches the card.
    PinBaytlari p = pin();
    const auto c = bitir(akis.cokluImzala(*hazir, {{pdf, u"rapor.pdf"_s, false}}, p, {}));
    EXPECT_TRUE(sifir(p));
    EXPECT_EQ(c.hata, u"Bu oturumda bir PIN denemesi başarısız oldu; uygulamayı kapatıp açmadan "
                      u"yeniden denenmez."_s);
    EXPECT_EQ(dogrulamalar(), 1);
}

TEST_F(ImzaAkisiSanal, VerifySirasindaKartCikarilir)
{
    hazirla(u"akis252"_s, {u"--cikar"_s, QString::number(sira(u"0020008106"_s))});
    sonuclar.clear();
    const auto r = imzala(pdf, u"rapor.pdf"_s, false);
    ASSERT_TRUE(r.hata);
    EXPECT_EQ(*r.hata, u"PIN komutu sırasında bağlantı koptu (karta komut gönderilemedi: kart "
                       u"çıkarıldı). PIN'in karta ulaşıp ulaşmadığı bilinmiyor; yeniden "
                       u"DENEMEYİN."_s);
    EXPECT_TRUE(sonuclar.isEmpty());
    EXPECT_TRUE(durum.basarisiz());
    acik.reset(); // the card has gone with its session
}

// A card that resets itself before the first signing command forgets the
// PIN: the search sends it once more, unheard by the PIN-result callback.
TEST_F(ImzaAkisiSanal, SifirlananKartaPinBirKezDahaGider)
{
    hazirla(u"akis252"_s, {u"--sifirla"_s, QString::number(sira(u"002A"_s))});
    sonuclar.clear();
    const auto r = imzala(pdf, u"rapor.pdf"_s, false);
    ASSERT_TRUE(r.deger) << r.hata->toStdString();
    kabulEdilir(*r.deger, pdf, false);
    EXPECT_EQ(sonuclar, QList<quint16>{0x9000});
    EXPECT_EQ(dogrulamalar(), 2);
    EXPECT_FALSE(durum.basarisiz());
}
