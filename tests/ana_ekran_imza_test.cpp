// The main screen's signing commands end to end: the real screen, the real
// card signing window and the virtual card over pcscd.
#include "ana_ekran_yardim.h"
#include "ekran/imza_sonucu.h"
#include "ekran/kart_penceresi_yardim.h"
#include "imza/udf_imza.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

class AnaEkranImzaTest : public AnaEkranTest {
public:
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
        AnaEkranTest::SetUp();
        kart = std::make_unique<SanalKart>(u"akis252"_s);
        ASSERT_TRUE(kart->hazir()) << kart->hata().toStdString();
    }
    void TearDown() override
    {
        if (KartImzaPenceresi *p = gorunenKartPenceresi())
            delete p;
        kart.reset();
        AnaEkranTest::TearDown();
    }

    // The window the command opened, at its PIN stage.
    KartImzaPenceresi *pinAsamasindaPencere()
    {
        KartImzaPenceresi *p = nullptr;
        EXPECT_TRUE(bekle([&] { return (p = gorunenKartPenceresi()) != nullptr; }));
        if (!p)
            return nullptr;
        EXPECT_TRUE(asamaBekle(p, KartAsamasi::pin)) << p->durum().ileti.toStdString();
        return p;
    }

    std::unique_ptr<SanalKart> kart;
};

TEST_F(AnaEkranImzaTest, GosterilenUdfImzalanirKaydedilirVeBandiylaAcilir)
{
    dosyaAc({{u"dilekce.udf"_s, ikiParagraf()}});
    ASSERT_TRUE(bul<QAbstractButton>(u"imzala"_s)->isVisible());
    // One unsigned entry: signing all is not offered.
    EXPECT_FALSE(bul<QAbstractButton>(u"tumunuImzala"_s)->isVisible());
    diyaloglar.kayitYollari.enqueue(yol(u"imzali.udf"_s));
    tikla(u"imzala"_s);
    KartImzaPenceresi *p = pinAsamasindaPencere();
    ASSERT_NE(p, nullptr);
    pinYazVeImzala(p, u"123456"_s);
    ASSERT_TRUE(bekle([&] { return ileti().contains(u"kaydedildi"_s); }, 30000))
        << ileti().toStdString();
    EXPECT_EQ(ileti(), u"imzali.udf kaydedildi · İmzalayan: Ayşe Çağlar Sınama"_s);
    EXPECT_EQ(diyaloglar.kayitlar.last().baslik, u"İmzalı dosyayı kaydet"_s);
    EXPECT_EQ(diyaloglar.kayitlar.last().onerilenAd, u"dilekce-imzali.udf"_s);
    QFile yazilan(yol(u"imzali.udf"_s));
    ASSERT_TRUE(yazilan.open(QIODevice::ReadOnly));
    EXPECT_TRUE(UdfImza::dosyaDogrula(yazilan.readAll()).gecerli());

    // The signed result is in the list and shown, its banner checking it.
    ASSERT_EQ(durum().acikBelgeler().size(), 2);
    EXPECT_TRUE(durum().acikBelgeler()[1].imzali);
    EXPECT_EQ(durum().secili(), 1);
    EXPECT_EQ(baslik(), u"dilekce-imzali.udf"_s);
    auto *band = gorunum()->findChild<ImzaSonucuGorunumu *>();
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->isVisible());
    ASSERT_TRUE(bekle([&] { return !band->bekliyor(); }));
    EXPECT_EQ(pinDogrulamalari(*kart), 1);
}

TEST_F(AnaEkranImzaTest, TumunuImzala_UcDosyaTekPin)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()},
             {u"rapor.pdf"_s, QByteArray("%PDF-1.4\n%%EOF\n")},
             {u"b.UDF"_s, ikiParagraf()}});
    ASSERT_TRUE(bul<QAbstractButton>(u"tumunuImzala"_s)->isVisible());
    QTemporaryDir hedef;
    // A file of the first result's name is already there.
    QFile eski(QDir(hedef.path()).filePath(u"a-imzali.udf"_s));
    ASSERT_TRUE(eski.open(QIODevice::WriteOnly));
    eski.write("eski");
    eski.close();
    diyaloglar.klasorler.enqueue(hedef.path());
    tikla(u"tumunuImzala"_s);
    KartImzaPenceresi *p = pinAsamasindaPencere();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), u"e-İmza ile imzala (3 belge)"_s);
    EXPECT_EQ(p->findChild<QLabel *>(u"satir:Belgeler"_s)->text(), u"a.udf\nrapor.pdf\nb.UDF"_s);
    EXPECT_EQ(p->findChild<QPushButton *>(u"imzala"_s)->text(), u"Tümünü imzala"_s);
    pinYazVeImzala(p, u"123456"_s);
    ASSERT_TRUE(bekle([&] { return ileti().contains(u"belge imzalandı"_s); }, 60000))
        << ileti().toStdString();
    EXPECT_EQ(ileti(), u"3 belge imzalandı · 3 kaydedildi ("_s + hedef.path() +
                           u") · İmzalayan: Ayşe Çağlar Sınama"_s);
    EXPECT_EQ(pinDogrulamalari(*kart), 1);
    EXPECT_EQ(diyaloglar.sorulanlar.last(), u"İmzalı belgelerin kaydedileceği klasör"_s);

    const QStringList adlar = QDir(hedef.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(adlar, (QStringList{u"a-imzali (2).udf"_s, u"a-imzali.udf"_s, u"b-imzali.udf"_s,
                                  u"rapor.pdf.imz"_s}));
    QFile imz(QDir(hedef.path()).filePath(u"rapor.pdf.imz"_s));
    ASSERT_TRUE(imz.open(QIODevice::ReadOnly));
    EXPECT_TRUE(UdfImza::dosyaDogrula(imz.readAll()).gecerli());

    // Three signed entries after the three files; the first result is shown.
    const QList<AcikBelge> &g = durum().acikBelgeler();
    ASSERT_EQ(g.size(), 6);
    EXPECT_EQ(g[3].ad, u"a-imzali.udf"_s);
    EXPECT_EQ(g[4].ad, u"rapor.pdf.imz"_s);
    EXPECT_EQ(g[5].ad, u"b-imzali.udf"_s);
    EXPECT_TRUE(g[3].imzali && g[4].imzali && g[5].imzali);
    EXPECT_EQ(durum().secili(), 3);
    // Only the three unsigned ones remain: signing all is still offered for them.
    EXPECT_TRUE(bul<QAbstractButton>(u"tumunuImzala"_s)->isVisible());

    // The .imz opens in the file view.
    durum().goster(4);
    ASSERT_TRUE(bekle([&] { return ekran->findChild<DosyaGorunumu *>() != nullptr; }));
    EXPECT_EQ(baslik(), u"rapor.pdf.imz"_s);
}

} // namespace
