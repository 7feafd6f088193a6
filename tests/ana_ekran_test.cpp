#include "altyapi/zip_arsivi.h"
#include "ana_ekran.h"
#include "belge_gorunumu.h"
#include "belge_listesi.h"
#include "duzen_penceresi.h"
#include "ekran/dosya_gorunumu.h"
#include "ileti_cubugu.h"
#include "karsilama.h"
#include "ortak/sahte_diyaloglar.h"
#include "ortak/test_veri.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// A UDF container around a text section and an elements body.
QByteArray udf(const QString &metin, const QString &govde, bool imzali = false)
{
    const QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
                        u"<content><![CDATA["_s +
                        metin +
                        u"]]></content><properties><pageFormat mediaSizeName=\"1\" /></properties>"
                        u"<elements resolver=\"hvl-default\">"_s +
                        govde + u"</elements><styles/></template>"_s;
    QList<ZipGirdisi> girdiler = {{u"content.xml"_s, xml.toUtf8()}};
    if (imzali)
        girdiler.append({u"sign.sgn"_s, QByteArray(32, '\0')});
    return ZipArsivi::yaz(girdiler);
}

QString paragraf(int bas, const QString &metin, const QString &oz = {})
{
    return u"<paragraph><content%1 startOffset=\"%2\" length=\"%3\" /></paragraph>"_s.arg(oz)
        .arg(bas)
        .arg(metin.size());
}

// Two paragraphs: "Birinci satır\n" and "İkinci satır\n".
QByteArray ikiParagraf(bool imzali = false)
{
    const QString a = u"Birinci satır\n"_s, b = u"İkinci satır\n"_s;
    return udf(a + b, paragraf(0, a) + paragraf(a.size(), b), imzali);
}

bool bekle(const std::function<bool()> &kosul, int sure = 5000)
{
    return QTest::qWaitFor(kosul, sure);
}

class AnaEkranTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("MIRVANE_URETICI_SITESI", "http://127.0.0.1:9");
        ekran = std::make_unique<AnaEkran>(diyaloglar);
        ekran->resize(1280, 720);
        ekran->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ekran.get()));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<DuzenPenceresi *>(w))
                w->deleteLater();
        }
    }

    AnaEkranDurum &durum() { return ekran->durum(); }
    QString ileti() { return ekran->findChild<IletiCubugu *>()->metin(); }
    QString baslik() { return ekran->findChild<QLabel *>(u"baslik"_s)->toolTip(); }
    template <typename T = QWidget> T *bul(const QString &ad) { return ekran->findChild<T *>(ad); }
    void tikla(const QString &ad)
    {
        auto *d = bul<QAbstractButton>(ad);
        ASSERT_NE(d, nullptr) << ad.toStdString();
        ASSERT_TRUE(d->isVisible()) << ad.toStdString();
        QTest::mouseClick(d, Qt::LeftButton);
    }
    void dosyaAc(QList<SecilenDosya> dosyalar)
    {
        const qsizetype once = diyaloglar.sorulanlar.size();
        diyaloglar.secimler.enqueue(std::move(dosyalar));
        tikla(u"dosyaAc"_s);
        ASSERT_TRUE(bekle([&] { return diyaloglar.sorulanlar.size() > once; }));
        QCoreApplication::processEvents();
    }
    BelgeGorunumu *gorunum() { return ekran->findChild<BelgeGorunumu *>(); }
    void blogaTikla(int sira)
    {
        BelgeGorunumu *g = gorunum();
        ASSERT_TRUE(g->isVisible());
        const QRect alan = g->blokAlani(sira);
        ASSERT_TRUE(alan.isValid()) << sira;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, alan.center());
    }
    DuzenPenceresi *duzenPenceresi()
    {
        DuzenPenceresi *p = nullptr;
        bekle([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<DuzenPenceresi *>(w); d && d->isVisible())
                    p = d;
            }
            return p != nullptr;
        });
        return p;
    }
    QString sayfaMetni() { return gorunum()->document()->toPlainText(); }

    test::SahteDiyaloglar diyaloglar;
    std::unique_ptr<AnaEkran> ekran;
};

} // namespace

TEST_F(AnaEkranTest, UcDosyaAcilincaIlkiGosterilirVeSayiSoylenir)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}, {u"b.txt"_s, "merhaba"}, {u"c.udf"_s, ikiParagraf()}});
    EXPECT_EQ(diyaloglar.sorulanlar.last(), u"Belge seçin (birden çok seçebilirsiniz)"_s);
    EXPECT_EQ(durum().acikBelgeler().size(), 3);
    EXPECT_EQ(durum().secili(), 0);
    EXPECT_EQ(baslik(), u"a.udf"_s);
    EXPECT_EQ(ileti(), u"3 belge açıldı; diğerleri yandaki listede."_s);
    EXPECT_TRUE(sayfaMetni().contains(u"Birinci satır"_s));
    auto *liste = bul<BelgeListesi>(u"belgeListesi"_s);
    ASSERT_TRUE(liste->isVisible());
    EXPECT_EQ(liste->findChild<QLabel *>(u"listeBasligi"_s)->text(), u"Belgeler (3)"_s);
    EXPECT_EQ(liste->findChild<QWidget *>(u"satir0"_s)->property("secili"), true);
    EXPECT_EQ(liste->findChild<QWidget *>(u"satir1"_s)
                  ->findChild<QLabel *>(u"kucukResim"_s)
                  ->property("simge"),
              u"description"_s);
}

TEST_F(AnaEkranTest, TekDosyadaSayiIletisiYok)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    EXPECT_EQ(durum().secili(), 0);
    EXPECT_FALSE(ileti().contains(u"belge açıldı"_s));
}

TEST_F(AnaEkranTest, AyniAdliDosyaGirdiyiVeKaydedilmemisBelgesiniDegistirir)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    durum().paragrafEkle();
    ASSERT_TRUE(durum().belge()->degisti());
    const QString yeniMetin = u"Yeni içerik\n"_s;
    dosyaAc({{u"a.udf"_s, udf(yeniMetin, paragraf(0, yeniMetin))}});
    ASSERT_EQ(durum().acikBelgeler().size(), 1);
    EXPECT_FALSE(durum().belge()->degisti());
    EXPECT_TRUE(sayfaMetni().contains(u"Yeni içerik"_s));
    EXPECT_FALSE(sayfaMetni().contains(u"Birinci"_s));
}

TEST_F(AnaEkranTest, BozukUdfIletiGosterirGirdiSeciliKalir)
{
    dosyaAc({{u"bozuk.udf"_s, ZipArsivi::yaz({{u"content.xml"_s, "<belge/>"}})}});
    EXPECT_EQ(ileti(), u"UDF içeriği tanınmadı: kök öğe 'template' değil."_s);
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::karsilama);
    EXPECT_TRUE(bul<Karsilama>(u"karsilama"_s)->isVisible());
    EXPECT_EQ(durum().secili(), 0);
    EXPECT_EQ(durum().acikBelgeler().size(), 1);
    EXPECT_FALSE(durum().acikBelgeler()[0].belge);
    // Choosing it again reads it again.
    durum().goster(0);
    EXPECT_EQ(ileti(), u"UDF içeriği tanınmadı: kök öğe 'template' değil."_s);
}

TEST_F(AnaEkranTest, DegismisBelgedenGeriDonus)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    durum().paragrafEkle();
    EXPECT_EQ(baslik(), u"a.udf •"_s);

    diyaloglar.cevaplar.enqueue(false); // "Vazgeç"
    QTest::keyClick(ekran.get(), Qt::Key_Escape);
    ASSERT_TRUE(
        bekle([&] { return diyaloglar.sorulanlar.contains(u"Değişiklikler kaydedilmedi"_s); }));
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::belge);

    diyaloglar.cevaplar.enqueue(true); // "Kaydetmeden dön"
    tikla(u"geri"_s);
    ASSERT_TRUE(bekle([&] { return durum().gorunum() == AnaEkranDurum::Gorunum::karsilama; }));
    EXPECT_EQ(baslik(), u"Mirvane"_s);
    EXPECT_FALSE(bul<QToolButton>(u"geri"_s)->isVisible());

    durum().goster(0);
    EXPECT_EQ(baslik(), u"a.udf •"_s);
    EXPECT_EQ(durum().belge()->bloklar().size(), 3);
}

TEST_F(AnaEkranTest, YeniBelgeSonraBaskaGirdiSonraIlkGirdi)
{
    const QString m = u"Birinci belge\n"_s;
    dosyaAc({{u"a.udf"_s, udf(m, paragraf(0, m))}, {u"b.udf"_s, ikiParagraf()}});
    durum().paragrafEkle(); // a.udf changed, still shown
    tikla(u"yeniBelge"_s);
    EXPECT_EQ(baslik(), u"yeni-belge.udf •"_s);
    EXPECT_EQ(durum().secili(), -1);
    EXPECT_EQ(durum().acikBelgeler().size(), 2);
    durum().goster(1);
    durum().goster(0);
    EXPECT_EQ(baslik(), u"a.udf •"_s);
    EXPECT_EQ(durum().belge()->bloklar().size(), 2);
    EXPECT_TRUE(sayfaMetni().contains(u"Birinci belge"_s));
}

TEST_F(AnaEkranTest, GirdiKapatma)
{
    dosyaAc({{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}, {u"c.txt"_s, "c"}});
    durum().goster(2);
    auto *liste = bul<BelgeListesi>(u"belgeListesi"_s);
    QTest::mouseClick(
        liste->findChild<QWidget *>(u"satir2"_s)->findChild<QToolButton *>(u"kaldir"_s),
        Qt::LeftButton);
    EXPECT_EQ(durum().acikBelgeler().size(), 2);
    EXPECT_EQ(durum().secili(), 1);
    EXPECT_EQ(baslik(), u"b.txt"_s);
    EXPECT_EQ(
        liste->findChild<QWidget *>(u"satir0"_s)->findChild<QToolButton *>(u"kaldir"_s)->toolTip(),
        u"Listeden çıkar"_s);

    // The keyboard reaches the rows too.
    auto *satir = liste->findChild<QWidget *>(u"satir1"_s);
    satir->setFocus();
    QTest::keyClick(satir, Qt::Key_Return);
    EXPECT_EQ(durum().secili(), 1);

    durum().kapat(0);
    EXPECT_EQ(durum().secili(), 0);
    durum().kapat(0);
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::karsilama);
    EXPECT_FALSE(liste->isVisible());
}

TEST_F(AnaEkranTest, OnizlemeUdfyeCevrilir)
{
    dosyaAc({{u"dilekce.csv"_s, "ilk satır\r\n\r\n\r\n\r\nson satır\r\n"}});
    ASSERT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::dosya);
    auto *cevir = bul<QPushButton>(u"udfeCevir"_s);
    ASSERT_TRUE(bekle([&] { return (cevir = bul<QPushButton>(u"udfeCevir"_s)) != nullptr; }));
    QTest::mouseClick(cevir, Qt::LeftButton);
    ASSERT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::belge);
    const UdfBelge &b = *durum().belge();
    ASSERT_EQ(b.bloklar().size(), 3);
    EXPECT_EQ(b.metin(b.bloklar()[0]), u"ilk satır"_s);
    EXPECT_EQ(b.metin(b.bloklar()[1]), u""_s);
    EXPECT_EQ(b.metin(b.bloklar()[2]), u"son satır"_s);
    EXPECT_EQ(baslik(), u"dilekce.udf •"_s);
    EXPECT_EQ(ileti(), u"İçerik düzenlenebilir UDF belgesine çevrildi. Biçim (tablo, yazı tipi) "
                       u"korunmaz; metni gözden geçirin."_s);
}

TEST_F(AnaEkranTest, DarPencereCekmeceKullanir)
{
    dosyaAc({{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}});
    ekran->resize(899, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bul(u"belgeListesi"_s)->isVisible());
    tikla(u"menu"_s);
    auto *cekmece = bul<BelgeListesi>(u"cekmece"_s);
    ASSERT_TRUE(cekmece->isVisible());
    QTest::mouseClick(cekmece->findChild<QWidget *>(u"satir1"_s), Qt::LeftButton, {},
                      QPoint(60, 10));
    EXPECT_FALSE(cekmece->isVisible());
    EXPECT_EQ(durum().secili(), 1);

    ekran->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bul(u"belgeListesi"_s)->isVisible());
    EXPECT_FALSE(bul(u"menu"_s)->isVisible());
}

TEST_F(AnaEkranTest, TabloyaDokunmakReddedilir)
{
    dosyaAc({{u"form.udf"_s, test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s)}});
    const QList<Blok> &bloklar = durum().belge()->bloklar();
    const auto tablo = std::find_if(bloklar.begin(), bloklar.end(),
                                    [](const Blok &b) { return b.tur == BlokTur::tablo; });
    ASSERT_NE(tablo, bloklar.end());
    blogaTikla(int(tablo - bloklar.begin()));
    EXPECT_TRUE(bekle([&] { return !ileti().isEmpty(); }));
    EXPECT_EQ(ileti(), u"Bu blok (tablo, görsel ya da alan) düzenlenemez; olduğu gibi korunur."_s);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<DuzenPenceresi *>(w) && w->isVisible());
}

TEST_F(AnaEkranTest, KarisikParagraftaKalinHepsiniKalinYapar)
{
    const QString a = u"Kalın "_s, b = u"düz\n"_s;
    const QString govde = u"<paragraph><content bold=\"true\" startOffset=\"0\" length=\"6\" />"
                          u"<content startOffset=\"6\" length=\"4\" /></paragraph>"_s;
    dosyaAc({{u"k.udf"_s, udf(a + b, govde)}});
    blogaTikla(0);
    DuzenPenceresi *p = duzenPenceresi();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), u"Paragrafı düzenle"_s);
    auto *kalin = p->findChild<QPushButton *>(u"kalin"_s);
    EXPECT_FALSE(kalin->isChecked());
    QTest::mouseClick(kalin, Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return durum().belge()->degisti(); }));
    const UdfBelge &belge = *durum().belge();
    EXPECT_EQ(belge.bicimDurumu(belge.bloklar()[0], u"bold"_s), true);
    for (const Obek &o : belge.obekler(belge.bloklar()[0]))
        EXPECT_TRUE(o.kalin) << o.metin.toStdString();
}

TEST_F(AnaEkranTest, SilYazilanMetniUygulamaz)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    blogaTikla(0);
    DuzenPenceresi *p = duzenPenceresi();
    ASSERT_NE(p, nullptr);
    auto *alan = p->findChild<QPlainTextEdit *>(u"metin"_s);
    EXPECT_EQ(alan->toPlainText(), u"Birinci satır"_s);
    QTest::keyClicks(alan, u" eklenen"_s);
    QTest::mouseClick(p->findChild<QPushButton *>(u"paragrafiSil"_s), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return durum().belge()->bloklar().size() == 1; }));
    EXPECT_EQ(durum().belge()->metin(durum().belge()->bloklar()[0]), u"İkinci satır"_s);
    EXPECT_FALSE(sayfaMetni().contains(u"eklenen"_s));
}

TEST_F(AnaEkranTest, TamamYazilaniUygularVazgecUygulamaz)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    blogaTikla(1);
    DuzenPenceresi *p = duzenPenceresi();
    ASSERT_NE(p, nullptr);
    auto *alan = p->findChild<QPlainTextEdit *>(u"metin"_s);
    alan->setPlainText(u"Değişen"_s);
    QTest::mouseClick(p->findChild<QPushButton *>(u"vazgec"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(durum().belge()->degisti());

    blogaTikla(1);
    p = duzenPenceresi();
    ASSERT_NE(p, nullptr);
    p->findChild<QPlainTextEdit *>(u"metin"_s)->setPlainText(u"Değişen\nbölünen"_s);
    QTest::mouseClick(p->findChild<QPushButton *>(u"tamam"_s), Qt::LeftButton);
    ASSERT_TRUE(bekle([&] { return durum().belge()->bloklar().size() == 3; }));
    EXPECT_TRUE(sayfaMetni().contains(u"bölünen"_s));
    EXPECT_TRUE(bul(u"paragraf"_s)->isVisible());
}

TEST_F(AnaEkranTest, ImzaliBelgeKaydi)
{
    const QByteArray dosya = test::veri(u"udf/arabuluculuk-basvurusu.udf"_s);
    dosyaAc({{u"basvuru.udf"_s, dosya}});
    EXPECT_TRUE(sayfaMetni().contains(u"e-İmzalı belge"_s));
    EXPECT_TRUE(sayfaMetni().contains(u"İmza zinciri UYAP tarafından doğrulanır."_s));
    // Its sign.sgn is 32 zero bytes: the verdict strip says so once the
    // check has run, instead of a "verified" mark for any sign.sgn.
    auto *sonuc = bul<QLabel>(u"imzaSonucuBasligi"_s);
    ASSERT_NE(sonuc, nullptr);
    EXPECT_TRUE(sonuc->isVisible());
    ASSERT_TRUE(bekle([&] { return sonuc->text() == u"İmza geçersiz"_s; }));
    EXPECT_EQ(bul<QLabel>(u"imzaSonucuSatirlari"_s)->text(),
              u"İmza dosyası okunamadı: imza kabı SignedData değil."_s);

    diyaloglar.kayitYollari.enqueue(u"/tmp/basvuru.udf"_s);
    tikla(u"udfKaydet"_s);
    ASSERT_TRUE(bekle([&] { return diyaloglar.kayitlar.size() == 1; }));
    EXPECT_EQ(diyaloglar.kayitlar[0].baslik, u"UDF olarak kaydet"_s);
    EXPECT_EQ(diyaloglar.kayitlar[0].onerilenAd, u"basvuru.udf"_s);
    EXPECT_EQ(diyaloglar.kayitlar[0].baytlar, dosya);
    EXPECT_TRUE(bekle([&] { return ileti() == u"basvuru.udf kaydedildi."_s; }));

    durum().paragrafEkle();
    EXPECT_TRUE(
        sayfaMetni().contains(u"Belge değiştirildi: kaydedilen dosyada e-imza olmayacak"_s));
    diyaloglar.kayitYollari.enqueue(u"/tmp/basvuru-duzenlendi.udf"_s);
    tikla(u"udfKaydet"_s);
    ASSERT_TRUE(bekle([&] { return diyaloglar.kayitlar.size() == 2; }));
    EXPECT_EQ(diyaloglar.kayitlar[1].onerilenAd, u"basvuru-duzenlendi.udf"_s);
    EXPECT_NE(diyaloglar.kayitlar[1].baytlar, dosya);
    EXPECT_TRUE(bekle([&] {
        return ileti() == u"Belge değiştirildiği için kaydedilen dosyada e-imza yok; UYAP'a "
                          u"göndermeden önce yeniden imzalayın."_s;
    }));
}

TEST_F(AnaEkranTest, KayitHatasiSoylenir)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    diyaloglar.kayitHatalari.enqueue(u"Disk dolu"_s);
    tikla(u"udfKaydet"_s);
    EXPECT_TRUE(bekle([&] { return ileti() == u"Kaydedilemedi: Disk dolu"_s; }));
}

TEST_F(AnaEkranTest, IkinciPdfDisaAktarimiYaziTipiYuklemez)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    diyaloglar.kayitYollari.enqueue(u"/tmp/a.pdf"_s);
    tikla(u"pdfKaydet"_s);
    ASSERT_TRUE(bekle([&] { return diyaloglar.kayitlar.size() == 1; }, 20000));
    EXPECT_EQ(diyaloglar.kayitlar[0].baslik, u"PDF olarak kaydet"_s);
    EXPECT_EQ(diyaloglar.kayitlar[0].onerilenAd, u"a.pdf"_s);
    EXPECT_TRUE(diyaloglar.kayitlar[0].baytlar.startsWith("%PDF"));
    EXPECT_TRUE(bekle([&] {
        return ileti() == u"a.pdf kaydedildi. PDF e-imza taşımaz; UYAP'a UDF gönderilir."_s;
    }));
    tikla(u"pdfKaydet"_s);
    ASSERT_TRUE(bekle([&] { return diyaloglar.kayitlar.size() == 2; }, 20000));
    EXPECT_EQ(durum().yaziTipiYuklemeSayisi(), 1);
}

TEST_F(AnaEkranTest, YoldanAcmaBulunamayanDosyayiSoyler)
{
    durum().dosyaYolundanAc(u"/yok/böyle-bir.udf"_s);
    EXPECT_TRUE(bekle([&] { return ileti() == u"Dosya bulunamadı: /yok/böyle-bir.udf"_s; }));
    durum().dosyaYolundanAc(test::veriYolu(u"udf/basit.udf"_s));
    EXPECT_TRUE(bekle([&] { return baslik() == u"basit.udf"_s; }));
}

TEST_F(AnaEkranTest, KisayollarVeFareninGeriDugmesi)
{
    QTest::keyClick(ekran.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(baslik(), u"yeni-belge.udf •"_s);

    diyaloglar.cevaplar.enqueue(true);
    QTest::mouseClick(gorunum()->viewport(), Qt::BackButton);
    ASSERT_TRUE(bekle([&] { return durum().gorunum() == AnaEkranDurum::Gorunum::karsilama; }));

    diyaloglar.secimler.enqueue({{u"a.txt"_s, "a"}});
    QTest::keyClick(ekran.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(bekle([&] { return durum().acikBelgeler().size() == 1; }));
    QTest::keyClick(ekran.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::karsilama);

    durum().goster(0);
    durum().udfeCevir(u"metin"_s);
    diyaloglar.kayitYollari.enqueue(u"/tmp/a.udf"_s);
    QTest::keyClick(ekran.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(bekle([&] { return !diyaloglar.kayitlar.isEmpty(); }));
    EXPECT_EQ(diyaloglar.kayitlar[0].onerilenAd, u"a-duzenlendi.udf"_s);
}

TEST_F(AnaEkranTest, BirakilanDosyalarAcilir)
{
    auto *veri = new QMimeData;
    veri->setUrls({QUrl::fromLocalFile(test::veriYolu(u"udf/basit.udf"_s)),
                   QUrl::fromLocalFile(test::veriYolu(u"udf/word.docx"_s))});
    QDragEnterEvent giris(QPoint(100, 100), Qt::CopyAction, veri, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ekran.get(), &giris);
    EXPECT_TRUE(giris.isAccepted());
    QDropEvent birak(QPointF(100, 100), Qt::CopyAction, veri, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ekran.get(), &birak);
    ASSERT_TRUE(bekle([&] { return durum().acikBelgeler().size() == 2; }));
    EXPECT_EQ(baslik(), u"basit.udf"_s);
    EXPECT_EQ(ileti(), u"2 belge açıldı; diğerleri yandaki listede."_s);
    delete veri;
}
