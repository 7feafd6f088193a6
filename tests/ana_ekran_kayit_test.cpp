// Every way out of an edited document, what saving says, undo and redo.
#include "ana_ekran_yardim.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

// Title of the unsaved-changes question. The tests count it in sorulanlar to tell whether it was
// asked once or not at all.
const QString soruBasligi = u"Değişiklikler kaydedilmedi"_s;

// One way out of an edited document: how the edit is made, the way out, and
// whether the screen went on.
struct Cikis {
    // The test name part, joined by cikisAdi with the name of the answer.
    const char *ad;
    // Opens or creates a document and edits it, leaving the unsaved mark on the title.
    std::function<void(AnaEkranTest &)> hazirla;
    std::function<void(AnaEkranTest &)> cik;
    // Tells whether the way out was taken. Expected true after saving or not saving, and false
    // after cancelling.
    std::function<bool(AnaEkranTest &)> gitti;
    int kayitliBlok; // paragraphs of the edited document
    // The document name the question quotes.
    QString belgeAdi;
};

// An opened file, edited.
void duzenlenmisDosya(AnaEkranTest &t)
{
    // ikiParagraf gives two paragraphs and one more is added, so rows built on this expect 3.
    t.dosyaAc({{u"a.udf"_s, ikiParagraf(), u"/belgeler/a.udf"_s}});
    t.durum().paragrafEkle();
}

// A new document, edited; in no list entry.
void duzenlenmisYeniBelge(AnaEkranTest &t)
{
    // A fresh new document has one block, as the YeniBelge row checks. With the added paragraph,
    // rows built on this expect 2.
    t.tikla(u"yeniBelge"_s);
    t.durum().paragrafEkle();
}

const Cikis cikislar[] = {
    {"ListedenCikar", duzenlenmisDosya,
     [](AnaEkranTest &t) {
         // Removes entry 0, which is the only entry, so the list ends empty.
         QTest::mouseClick(t.bul(u"satir0"_s)->findChild<QToolButton *>(u"kaldir"_s),
                           Qt::LeftButton);
     },
     [](AnaEkranTest &t) { return t.durum().acikBelgeler().isEmpty(); }, 3, u"a.udf"_s},
    {"AyniDosyaYenidenAcilir", duzenlenmisDosya,
     [](AnaEkranTest &t) {
         const QString m = u"Yeni içerik\n"_s;
         // Opening the same path again with other content raises the question about the edited
         // copy. Once it is left, the new text is shown.
         t.dosyaAc({{u"a.udf"_s, udf(m, paragraf(0, m)), u"/belgeler/a.udf"_s}});
     },
     [](AnaEkranTest &t) { return t.sayfaMetni().contains(u"Yeni içerik"_s); }, 3, u"a.udf"_s},
    {"YeniBelge", duzenlenmisYeniBelge, [](AnaEkranTest &t) { t.tikla(u"yeniBelge"_s); },
     [](AnaEkranTest &t) { return t.durum().belge()->bloklar().size() == 1; }, 2,
     u"yeni-belge.udf"_s},
    {"BaskaGirdi",
     [](AnaEkranTest &t) {
         // b.txt becomes entry 0 before the new document is made, so a click on row 0 switches to
         // the file view.
         t.dosyaAc({{u"b.txt"_s, "b"}});
         duzenlenmisYeniBelge(t);
     },
     [](AnaEkranTest &t) {
         // Clicked at (60, 10) inside the row, not on its remove button.
         QTest::mouseClick(t.bul(u"satir0"_s), Qt::LeftButton, {}, QPoint(60, 10));
     },
     [](AnaEkranTest &t) { return t.durum().gorunum() == AnaEkranDurum::Gorunum::dosya; }, 2,
     u"yeni-belge.udf"_s},
    {"Geri", duzenlenmisDosya,
     [](AnaEkranTest &t) { QTest::keyClick(t.ekran.get(), Qt::Key_Escape); },
     [](AnaEkranTest &t) { return t.durum().gorunum() == AnaEkranDurum::Gorunum::karsilama; }, 3,
     u"a.udf"_s},
    {"PencereKapanir", duzenlenmisDosya, [](AnaEkranTest &t) { t.ekran->close(); },
     [](AnaEkranTest &t) { return !t.ekran->isVisible(); }, 3, u"a.udf"_s},
};

// The parameter is the index into cikislar plus the answer given to the question.
class CikisTest : public AnaEkranTest,
                  public ::testing::WithParamInterface<std::tuple<int, KayitCevabi>> {
public:
    // AnaEkranTest's body is protected; the rows reach it through these.
    using AnaEkranTest::bul;
};

std::string cikisAdi(const ::testing::TestParamInfo<CikisTest::ParamType> &bilgi)
{
    // Indexed by the answer's int value, so this order must follow KayitCevabi: kaydet 0, kaydetme
    // 1, vazgec 2. For example, the Geri row answered with vazgec is named Geri_Vazgec.
    static const char *const cevaplar[] = {"Kaydet", "Kaydetme", "Vazgec"};
    return std::string(cikislar[std::get<0>(bilgi.param)].ad) + '_' +
           cevaplar[int(std::get<1>(bilgi.param))];
}

} // namespace

TEST_P(CikisTest, KaydedilmemisBelgeSorulur)
{
    const Cikis &c = cikislar[std::get<0>(GetParam())];
    const KayitCevabi cevap = std::get<1>(GetParam());
    c.hazirla(*this);
    ASSERT_TRUE(baslik().endsWith(u" •"_s));
    const QString kayit = yol(u"kayit.udf"_s);
    // Both queues are filled before leaving. The question takes its answer from one, and on kaydet
    // the save dialog takes the path from the other.
    diyaloglar.kayitCevaplari.enqueue(cevap);
    diyaloglar.kayitYollari.enqueue(kayit);
    c.cik(*this);
    // Lets queued work run before the checks.
    QCoreApplication::processEvents();

    // Each way out asks the question exactly once.
    ASSERT_EQ(diyaloglar.sorulanlar.count(soruBasligi), 1);
    EXPECT_EQ(
        diyaloglar.sorulanMetinler.value(0),
        u"“%1” belgesinde kaydedilmemiş değişiklikler var. Kaydedilsin mi?"_s.arg(c.belgeAdi));
    switch (cevap) {
    // Saving leaves, and the written file holds the edited document's paragraph count.
    case KayitCevabi::kaydet: {
        EXPECT_TRUE(bekle([&] { return c.gitti(*this); }));
        QFile dosya(kayit);
        ASSERT_TRUE(dosya.open(QIODevice::ReadOnly));
        EXPECT_EQ(UdfBelge::ac(dosya.readAll()).bloklar().size(), c.kayitliBlok);
        break;
    }
    // Not saving leaves without any save dialog and without writing a file.
    case KayitCevabi::kaydetme:
        EXPECT_TRUE(bekle([&] { return c.gitti(*this); }));
        EXPECT_TRUE(diyaloglar.kayitlar.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(kayit));
        break;
    case KayitCevabi::vazgec:
        // Cancelling: the short wait gives a wrongful exit time to happen. The screen stays open,
        // the title stays unsaved and the edit is kept.
        QTest::qWait(20);
        EXPECT_FALSE(c.gitti(*this));
        EXPECT_TRUE(ekran->isVisible());
        EXPECT_TRUE(baslik().endsWith(u" •"_s)) << baslik().toStdString();
        EXPECT_EQ(durum().belge()->bloklar().size(), c.kayitliBlok);
        EXPECT_TRUE(diyaloglar.kayitlar.isEmpty());
        break;
    }
}

// Six ways out times three answers make eighteen tests.
INSTANTIATE_TEST_SUITE_P(Tablo, CikisTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(cikislar))),
                                            ::testing::Values(KayitCevabi::kaydet,
                                                              KayitCevabi::kaydetme,
                                                              KayitCevabi::vazgec)),
                         cikisAdi);

// No way out asks anything when nothing is unsaved. Covered here: an unedited file, two new
// documents, closing an entry and closing the window.
TEST_F(AnaEkranTest, KaydedilmemisBelgeYoksaSorulmaz)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf(), u"/belgeler/a.udf"_s}});
    QTest::keyClick(ekran.get(), Qt::Key_Escape);
    durum().goster(0);
    tikla(u"yeniBelge"_s);
    tikla(u"yeniBelge"_s); // an empty new document holds nothing to lose
    durum().kapat(0);
    ekran->close();
    EXPECT_TRUE(bekle([&] { return !ekran->isVisible(); }));
    EXPECT_EQ(diyaloglar.sorulanlar.count(soruBasligi), 0);
}

TEST_F(AnaEkranTest, PencereKapanirkenHerBelgeSorulurCtrlQIleDe)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf(), u"/x/a.udf"_s},
             {u"b.udf"_s, ikiParagraf(), u"/x/b.udf"_s},
             {u"c.udf"_s, ikiParagraf(), u"/x/c.udf"_s}});
    // Three edits are made: a.udf while it is shown, c.udf after showing entry 2, and a new
    // document.
    durum().paragrafEkle();
    durum().goster(2);
    durum().paragrafEkle();
    tikla(u"yeniBelge"_s);
    durum().paragrafEkle();

    // The second answer keeps the window open; the first was not asked again.
    diyaloglar.kayitCevaplari << KayitCevabi::kaydetme << KayitCevabi::vazgec;
    // Ctrl+Q asks about the new document first, then a.udf. The vazgec answer there stops the
    // closing before c.udf is asked.
    QTest::keyClick(ekran.get(), Qt::Key_Q, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_TRUE(ekran->isVisible());
    EXPECT_EQ(
        diyaloglar.sorulanMetinler,
        QStringList({u"“yeni-belge.udf” belgesinde kaydedilmemiş değişiklikler var. "
                     u"Kaydedilsin mi?"_s,
                     u"“a.udf” belgesinde kaydedilmemiş değişiklikler var. Kaydedilsin mi?"_s}));

    diyaloglar.sorulanMetinler.clear();
    diyaloglar.kayitCevaplari << KayitCevabi::kaydetme << KayitCevabi::kaydetme
                              << KayitCevabi::kaydetme;
    // With three answers queued, the window closes after three questions.
    QTest::keyClick(ekran.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(bekle([&] { return !ekran->isVisible(); }));
    EXPECT_EQ(diyaloglar.sorulanMetinler.size(), 3);
}

TEST_F(AnaEkranTest, KayitIletileriDogruyuSoyler)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    durum().paragrafEkle();
    ASSERT_EQ(baslik(), u"a.udf •"_s);

    // Cancelled: not a word, and still unsaved.
    tikla(u"udfKaydet"_s);
    // With no path queued, the save dialog is shown once and cancelled. No message appears and the
    // title stays unsaved.
    ASSERT_EQ(diyaloglar.kayitlar.size(), 1);
    EXPECT_EQ(ileti(), QString());
    EXPECT_EQ(baslik(), u"a.udf •"_s);

    // A folder that is not there: said in Turkish, and still unsaved.
    const QString yok = yol(u"yok/a.udf"_s);
    diyaloglar.kayitYollari.enqueue(yok);
    tikla(u"udfKaydet"_s);
    // The message names the absolute path of the missing folder.
    EXPECT_EQ(ileti(), u"Kaydedilemedi: Klasör bulunamadı: "_s + QFileInfo(yok).absolutePath());
    EXPECT_EQ(baslik(), u"a.udf •"_s);

    // Written under another name than proposed: that name is said.
    diyaloglar.kayitYollari.enqueue(yol(u"dilekce-son.udf"_s));
    tikla(u"udfKaydet"_s);
    // An edited document is proposed with -duzenlendi added to its base name. The message names
    // the path that was actually chosen.
    EXPECT_EQ(diyaloglar.kayitlar.last().onerilenAd, u"a-duzenlendi.udf"_s);
    EXPECT_EQ(ileti(), u"dilekce-son.udf kaydedildi."_s);
    EXPECT_EQ(baslik(), u"a.udf"_s);
    QFile yazilan(yol(u"dilekce-son.udf"_s));
    ASSERT_TRUE(yazilan.open(QIODevice::ReadOnly));
    // The file on disk holds exactly the bytes the dialog recorded.
    EXPECT_EQ(yazilan.readAll(), diyaloglar.kayitlar.last().baytlar);
    // After a successful save, the list row drops its unsaved flag.
    EXPECT_EQ(bul<BelgeListesi>(u"belgeListesi"_s)
                  ->findChild<QWidget *>(u"satir0"_s)
                  ->property("kaydedilmedi"),
              false);

    // The PDF names the file written, not the document.
    diyaloglar.kayitYollari.enqueue(yol(u"kayit1.pdf"_s));
    tikla(u"pdfKaydet"_s);
    EXPECT_TRUE(bekle(
        [&] {
            return ileti() ==
                   u"kayit1.pdf kaydedildi. PDF e-imza taşımaz; UYAP'a UDF gönderilir."_s;
        },
        20000));
    // The PDF name is proposed from the entry's name, not from the earlier save as
    // dilekce-son.udf.
    EXPECT_EQ(diyaloglar.kayitlar.last().onerilenAd, u"a.pdf"_s);
}

TEST_F(AnaEkranTest, ImzaliBelgeKaydiVazgecilinceUyarmaz)
{
    // An edited signed document gets a cancelled save and then a failed save. The failure message
    // must say nothing about e-signatures.
    dosyaAc({{u"basvuru.udf"_s, test::veri(u"udf/arabuluculuk-basvurusu.udf"_s)}});
    durum().paragrafEkle();
    tikla(u"udfKaydet"_s); // cancelled
    diyaloglar.kayitYollari.enqueue(yol(u"yok/basvuru.udf"_s));
    tikla(u"udfKaydet"_s); // failed
    EXPECT_TRUE(ileti().startsWith(u"Kaydedilemedi: Klasör bulunamadı"_s)) << ileti().toStdString();
    EXPECT_FALSE(ileti().contains(u"e-imza"_s));
}
