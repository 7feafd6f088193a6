/*
 * Drives the main screen end to end through the AnaEkranTest fixture: opening files, showing and
 * closing entries, tapping and dragging blocks, saving, converting, printing, dropping files and
 * resizing the window. No dialog is ever shown. Each answer, chosen path, save error or file
 * selection is queued in diyaloglar before the action that asks for it. Work that finishes later
 * is awaited with bekle, which polls a condition until it holds. durum() exposes the screen's
 * state, while baslik() and ileti() read the title and the message line, and the title ends in "
 * •" while the shown document is unsaved.
 */
#include "ana_ekran_yardim.h"
#include "yazdirma.h"

#include <QClipboard>
#include <QPdfDocument>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QThreadPool>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

TEST_F(AnaEkranTest, UcDosyaAcilincaIlkiGosterilirVeSayiSoylenir)
{
    // With three files opened at once, the first is selected and shown and the message gives the
    // count.
    dosyaAc({{u"a.udf"_s, ikiParagraf()}, {u"b.txt"_s, "merhaba"}, {u"c.udf"_s, ikiParagraf()}});
    EXPECT_EQ(diyaloglar.sorulanlar.last(), u"Belge seçin (birden çok seçebilirsiniz)"_s);
    EXPECT_EQ(durum().acikBelgeler().size(), 3);
    EXPECT_EQ(durum().secili(), 0);
    EXPECT_EQ(baslik(), u"a.udf"_s);
    EXPECT_EQ(ileti(), u"3 belge açıldı; diğerleri yandaki listede."_s);
    EXPECT_TRUE(sayfaMetni().contains(u"Birinci satır"_s));
    // The message stands clear of the floating button, also in a narrow window.
    for (const int genislik : {1280, 700}) {
        ekran->resize(genislik, 700);
        QCoreApplication::processEvents();
        EXPECT_FALSE(bul(u"ileti"_s)->geometry().intersects(bul(u"paragraf"_s)->geometry()))
            << genislik;
    }
    ekran->resize(1280, 720);
    auto *liste = bul<BelgeListesi>(u"belgeListesi"_s);
    ASSERT_TRUE(liste->isVisible());
    EXPECT_EQ(liste->findChild<QLabel *>(u"listeBasligi"_s)->text(), u"Belgeler (3)"_s);
    EXPECT_EQ(liste->findChild<QWidget *>(u"satir0"_s)->property("secili"), true);
    // A .txt entry's thumbnail carries the name "description" in its simge property.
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

TEST_F(AnaEkranTest, AyniAdBaskaKlasordenAyriGirdidir)
{
    // Same file name in a different folder: the second open adds a second entry instead of
    // replacing the edited first, so no question is asked.
    dosyaAc({{u"a.udf"_s, ikiParagraf(), u"/bir/a.udf"_s}});
    durum().paragrafEkle();
    const QString yeniMetin = u"Yeni içerik\n"_s;
    dosyaAc({{u"a.udf"_s, udf(yeniMetin, paragraf(0, yeniMetin)), u"/iki/a.udf"_s}});
    EXPECT_FALSE(diyaloglar.sorulanlar.contains(u"Değişiklikler kaydedilmedi"_s));
    ASSERT_EQ(durum().acikBelgeler().size(), 2);
    EXPECT_EQ(durum().secili(), 1);
    EXPECT_TRUE(sayfaMetni().contains(u"Yeni içerik"_s));
    // The first keeps its edit, and the list says so.
    EXPECT_TRUE(durum().acikBelgeler()[0].belge->kaydedilmedi());
    EXPECT_EQ(bul(u"satir0"_s)->property("kaydedilmedi"), true);
    EXPECT_EQ(bul(u"satir1"_s)->property("kaydedilmedi"), false);
    // The tooltip shows the full path, which tells apart entries with the same name.
    EXPECT_EQ(bul(u"satir0"_s)->findChild<QLabel *>(u"ad"_s)->toolTip(), u"/bir/a.udf"_s);
}

TEST_F(AnaEkranTest, BozukUdfIletiGosterirGirdiSeciliKalir)
{
    // A zip whose content.xml root is not template. The entry is kept with no document and the
    // welcome screen stays.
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

    // Cancelling the question keeps the document view.
    diyaloglar.kayitCevaplari.enqueue(KayitCevabi::vazgec);
    QTest::keyClick(ekran.get(), Qt::Key_Escape);
    ASSERT_TRUE(
        bekle([&] { return diyaloglar.sorulanlar.contains(u"Değişiklikler kaydedilmedi"_s); }));
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::belge);

    // Not saving leads to the welcome screen but keeps the edit in the entry. Shown again, the
    // document has 3 blocks (two plus one) and the unsaved mark.
    diyaloglar.kayitCevaplari.enqueue(KayitCevabi::kaydetme);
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
    // An empty new document asks nothing and belongs to no entry, so secili is -1 and the list
    // still has 2 entries.
    tikla(u"yeniBelge"_s);
    EXPECT_EQ(baslik(), u"yeni-belge.udf"_s); // nothing in it to lose yet
    EXPECT_EQ(durum().secili(), -1);
    EXPECT_EQ(durum().acikBelgeler().size(), 2);
    // Passing through entry 1 and back to 0 keeps a.udf's edit: its one paragraph plus the added
    // one make 2.
    durum().goster(1);
    durum().goster(0);
    EXPECT_EQ(baslik(), u"a.udf •"_s);
    EXPECT_EQ(durum().belge()->bloklar().size(), 2);
    EXPECT_TRUE(sayfaMetni().contains(u"Birinci belge"_s));
}

TEST_F(AnaEkranTest, GirdiKapatma)
{
    dosyaAc({{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}, {u"c.txt"_s, "c"}});
    // With entry 2 shown, removing it selects the previous entry, index 1.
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
    // Return on a focused row selects that row.
    QTest::keyClick(satir, Qt::Key_Return);
    EXPECT_EQ(durum().secili(), 1);

    // Closing entry 0 while entry 1 is selected moves the selection down to 0. Closing the last
    // entry returns to the welcome screen and hides the list.
    durum().kapat(0);
    EXPECT_EQ(durum().secili(), 0);
    durum().kapat(0);
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::karsilama);
    EXPECT_FALSE(liste->isVisible());
}

TEST_F(AnaEkranTest, OnizlemeUdfyeCevrilir)
{
    // A CSV preview converted to UDF. The three blank lines in a row become one empty paragraph,
    // giving 3 blocks.
    dosyaAc({{u"dilekce.csv"_s, "ilk satır\r\n\r\n\r\n\r\nson satır\r\n"}});
    ASSERT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::dosya);
    auto *cevir = bul<QPushButton>(u"udfeCevir"_s);
    // The button may appear only once the preview is built, so it is looked up again until it is
    // found.
    ASSERT_TRUE(bekle([&] { return (cevir = bul<QPushButton>(u"udfeCevir"_s)) != nullptr; }));
    QTest::mouseClick(cevir, Qt::LeftButton);
    ASSERT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::belge);
    const UdfBelge &b = *durum().belge();
    ASSERT_EQ(b.bloklar().size(), 3);
    EXPECT_EQ(b.metin(b.bloklar()[0]), u"ilk satır"_s);
    EXPECT_EQ(b.metin(b.bloklar()[1]), u""_s);
    EXPECT_EQ(b.metin(b.bloklar()[2]), u"son satır"_s);
    // The converted document takes a .udf name and starts out unsaved.
    EXPECT_EQ(baslik(), u"dilekce.udf •"_s);
    EXPECT_EQ(ileti(), u"İçerik düzenlenebilir UDF belgesine çevrildi. Biçim (tablo, yazı tipi) "
                       u"korunmaz; metni gözden geçirin."_s);
}

TEST_F(AnaEkranTest, DarPencereCekmeceKullanir)
{
    dosyaAc({{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}});
    // At 899 pixels the side list is hidden and the drawer is used. At 900 the side list is shown
    // again and the menu button is hidden.
    ekran->resize(899, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bul(u"belgeListesi"_s)->isVisible());
    tikla(u"menu"_s);
    auto *cekmece = bul<BelgeListesi>(u"cekmece"_s);
    ASSERT_TRUE(cekmece->isVisible());
    // Choosing a row in the drawer selects that entry and closes the drawer.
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
    // Finds the first block of table type. Tapping it gives a message and opens no edit dialog.
    const auto tablo = std::find_if(bloklar.begin(), bloklar.end(),
                                    [](const Blok &b) { return b.tur == BlokTur::tablo; });
    ASSERT_NE(tablo, bloklar.end());
    blogaTikla(int(tablo - bloklar.begin()));
    EXPECT_TRUE(bekle([&] { return !ileti().isEmpty(); }));
    EXPECT_EQ(ileti(), u"Bu blok (tablo, görsel ya da alan) düzenlenemez; olduğu gibi korunur."_s);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<DuzenPenceresi *>(w) && w->isVisible());
}

// A drag over the pages chooses text and never opens the edit dialog; Ctrl+C
// copies it; an edit lets go of it; a tap still edits the block.
TEST_F(AnaEkranTest, SuruklemeSecerDokunmaDuzenler)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    BelgeGorunumu *g = gorunum();
    // Presses 4 pixels inside block 0's left edge at half its height and releases at block 1's
    // centre. The 50 ms wait lets the view handle the drag.
    const auto surukle = [&] {
        const QRect a = g->blokAlani(0), b = g->blokAlani(1);
        const QPoint bas = a.topLeft() + QPoint(4, a.height() / 2);
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, bas);
        QTest::mouseMove(g->viewport(), b.center());
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, b.center());
        QTest::qWait(50);
    };
    // True if any top-level edit dialog is visible.
    const auto pencereAcik = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<DuzenPenceresi *>(w) && w->isVisible())
                return true;
        }
        return false;
    };
    surukle();
    EXPECT_FALSE(pencereAcik());
    // The click put the keyboard on the view.
    ASSERT_EQ(QApplication::focusWidget(), g);
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    // Both selected paragraphs are copied, joined by a newline.
    EXPECT_EQ(QApplication::clipboard()->text(), u"Birinci satır\nİkinci satır"_s);
    // Esc lets go of the selection first; the document stays.
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(g->secimVar());
    EXPECT_TRUE(g->isVisible());
    surukle();

    // An edit drops the selection left by the drag just before it.
    durum().paragrafEkle();
    EXPECT_FALSE(g->secimVar());

    surukle();
    EXPECT_TRUE(g->secimVar());
    // A tap after a drag clears the selection and opens the edit dialog.
    blogaTikla(1);
    EXPECT_FALSE(g->secimVar());
    ASSERT_NE(duzenPenceresi(), nullptr);
}

TEST_F(AnaEkranTest, KarisikParagraftaKalinHepsiniKalinYapar)
{
    // "Kalın " is 6 characters and "düz\n" is 4, matching the runs at 0/6 and 6/4. With only part
    // of the paragraph bold the button starts unchecked, and one click makes every run bold.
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
    // Text is typed and then the paragraph is deleted. Only the deletion lands, leaving the second
    // paragraph.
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
    // Vazgeç drops the typed text. Then a text containing a newline, confirmed with Tamam, splits
    // into two paragraphs, so two blocks become three.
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
    // Saving the signed document unchanged writes back the same bytes under the same proposed
    // name. After an edit, the proposed name gains -duzenlendi, the bytes differ and the message
    // says the signature is gone.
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

    diyaloglar.kayitYollari.enqueue(yol(u"basvuru.udf"_s));
    tikla(u"udfKaydet"_s);
    ASSERT_TRUE(bekle([&] { return diyaloglar.kayitlar.size() == 1; }));
    EXPECT_EQ(diyaloglar.kayitlar[0].baslik, u"UDF olarak kaydet"_s);
    EXPECT_EQ(diyaloglar.kayitlar[0].onerilenAd, u"basvuru.udf"_s);
    EXPECT_EQ(diyaloglar.kayitlar[0].baytlar, dosya);
    EXPECT_TRUE(bekle([&] { return ileti() == u"basvuru.udf kaydedildi."_s; }));

    durum().paragrafEkle();
    EXPECT_TRUE(
        sayfaMetni().contains(u"Belge değiştirildi: kaydedilen dosyada e-imza olmayacak"_s));
    diyaloglar.kayitYollari.enqueue(yol(u"basvuru-duzenlendi.udf"_s));
    tikla(u"udfKaydet"_s);
    ASSERT_TRUE(bekle([&] { return diyaloglar.kayitlar.size() == 2; }));
    EXPECT_EQ(diyaloglar.kayitlar[1].onerilenAd, u"basvuru-duzenlendi.udf"_s);
    EXPECT_NE(diyaloglar.kayitlar[1].baytlar, dosya);
    EXPECT_TRUE(bekle([&] {
        return ileti() ==
               u"basvuru-duzenlendi.udf kaydedildi. Belge değiştirildiği için kaydedilen dosyada "
               u"e-imza yok; UYAP'a göndermeden önce yeniden imzalayın."_s;
    }));
}

TEST_F(AnaEkranTest, KayitHatasiSoylenir)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    // A queued save error makes the save fail, and its text follows "Kaydedilemedi: " in the
    // message.
    diyaloglar.kayitHatalari.enqueue(u"Disk dolu"_s);
    tikla(u"udfKaydet"_s);
    EXPECT_TRUE(bekle([&] { return ileti() == u"Kaydedilemedi: Disk dolu"_s; }));
}

TEST_F(AnaEkranTest, IkinciPdfDisaAktarimiYaziTipiYuklemez)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    diyaloglar.kayitYollari.enqueue(yol(u"a.pdf"_s));
    // Two PDF exports in a row, each given up to 20 seconds. The second must also reach the save
    // dialog.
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
}

TEST_F(AnaEkranTest, YoldanAcmaBulunamayanDosyayiSoyler)
{
    // A missing path gives a message that names it. An existing path opens the file and sets the
    // title.
    durum().dosyaYolundanAc(u"/yok/böyle-bir.udf"_s);
    EXPECT_TRUE(bekle([&] { return ileti() == u"Dosya bulunamadı: /yok/böyle-bir.udf"_s; }));
    durum().dosyaYolundanAc(test::veriYolu(u"udf/basit.udf"_s));
    EXPECT_TRUE(bekle([&] { return baslik() == u"basit.udf"_s; }));
}

TEST_F(AnaEkranTest, KisayollarVeFareninGeriDugmesi)
{
    // Ctrl+N makes a new document and the mouse back button leaves it. Ctrl+O opens the queued
    // selection and Alt+Left goes back. Ctrl+S then saves the converted text.
    QTest::keyClick(ekran.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(baslik(), u"yeni-belge.udf"_s);

    QTest::mouseClick(gorunum()->viewport(), Qt::BackButton);
    ASSERT_TRUE(bekle([&] { return durum().gorunum() == AnaEkranDurum::Gorunum::karsilama; }));

    diyaloglar.secimler.enqueue({{u"a.txt"_s, "a"}});
    QTest::keyClick(ekran.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(bekle([&] { return durum().acikBelgeler().size() == 1; }));
    QTest::keyClick(ekran.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(durum().gorunum(), AnaEkranDurum::Gorunum::karsilama);

    durum().goster(0);
    durum().udfeCevir(u"metin"_s);
    diyaloglar.kayitYollari.enqueue(yol(u"a.udf"_s));
    QTest::keyClick(ekran.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(bekle([&] { return !diyaloglar.kayitlar.isEmpty(); }));
    // A document converted from a.txt is proposed as a-duzenlendi.udf.
    EXPECT_EQ(diyaloglar.kayitlar[0].onerilenAd, u"a-duzenlendi.udf"_s);
}

TEST_F(AnaEkranTest, BirakilanDosyalarAcilir)
{
    // Created with new and shared by both events, then deleted by hand at the end.
    auto *veri = new QMimeData;
    veri->setUrls({QUrl::fromLocalFile(test::veriYolu(u"udf/basit.udf"_s)),
                   QUrl::fromLocalFile(test::veriYolu(u"udf/word.docx"_s))});
    QDragEnterEvent giris(QPoint(100, 100), Qt::CopyAction, veri, Qt::LeftButton, Qt::NoModifier);
    // The drag is accepted on entering, and the drop opens both files with the first one shown.
    QCoreApplication::sendEvent(ekran.get(), &giris);
    EXPECT_TRUE(giris.isAccepted());
    QDropEvent birak(QPointF(100, 100), Qt::CopyAction, veri, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ekran.get(), &birak);
    ASSERT_TRUE(bekle([&] { return durum().acikBelgeler().size() == 2; }));
    EXPECT_EQ(baslik(), u"basit.udf"_s);
    EXPECT_EQ(ileti(), u"2 belge açıldı; diğerleri yandaki listede."_s);
    delete veri;
}

TEST_F(AnaEkranTest, DarPencerelerdeSayfaGenisligeSigar)
{
    // Maximised with a document, then a Word file, narrowed, then a UDF.
    ekran->resize(1920, 1050);
    // Opened in a wide window, then a Word file is opened, the window is narrowed, and only then
    // is a UDF opened, so that UDF is laid out for the narrow view.
    dosyaAc({{u"basit.udf"_s, test::veri(u"udf/basit.udf"_s)}});
    dosyaAc({{u"word.docx"_s, test::veri(u"udf/word.docx"_s)}});
    ekran->resize(700, 900);
    QCoreApplication::processEvents();
    dosyaAc({{u"basvuru.udf"_s, test::veri(u"udf/arabuluculuk-basvurusu.udf"_s)}});
    BelgeGorunumu *g = gorunum();
    ASSERT_TRUE(bekle([&] { return g->isVisible() && g->tamamlandi(); }));
    QTest::qWait(50);

    // The page is narrowed with the window, its proportions kept, and every
    // block of it lies on the viewport.
    const QRectF sayfa = g->sayfaAlani(0);
    EXPECT_GE(sayfa.left(), 0);
    EXPECT_LE(sayfa.right(), g->viewport()->width());
    EXPECT_GT(sayfa.width(), g->viewport()->width() - 40);
    // 595.28 by 841.89 points is an A4 page. The page's width-to-height ratio must stay within
    // 0.01 of that.
    EXPECT_NEAR(sayfa.width() / sayfa.height(), 595.28 / 841.89, 0.01);
    for (int i = 0; i < durum().belge()->bloklar().size(); ++i) {
        const QRect alan = g->blokAlani(i);
        // Blocks without a valid area are skipped.
        if (alan.isValid()) {
            EXPECT_LE(alan.right(), g->viewport()->width()) << i;
        }
    }

    // Wide again: the page grows back to its natural size, no more.
    ekran->resize(1600, 900);
    ASSERT_TRUE(bekle([&] { return g->sayfaAlani(0).width() > 700; }));
    // At natural size the zoom is 96/72, about 1.333 pixels per point.
    EXPECT_NEAR(g->yakinlik(), 96.0 / 72.0, 0.01);
}

// Ctrl+P prints the pages the view shows on the document's paper, through the
// question the print dialog answers (here a printer writing a PDF file); a
// cancelled question prints nothing.
TEST_F(AnaEkranTest, CtrlPSayfalariBelgeninKagidinaBasar)
{
    QString metin, govde;
    // Sixty paragraphs, "Satır 1" to "Satır 60", each starting at the text length so far. "Satır
    // 1\n" is 8 characters, so the second paragraph starts at offset 8. Together they fill at
    // least 3 pages.
    for (int i = 1; i <= 60; ++i) {
        const QString satir = u"Satır %1"_s.arg(i);
        govde += paragraf(int(metin.size()), satir + u'\n');
        metin += satir + u'\n';
    }
    // The page format is A5 with paperOrientation 2, which the checks below expect to be
    // landscape.
    QList<ZipGirdisi> girdiler = {
        {u"content.xml"_s,
         (u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
          u"<content><![CDATA["_s +
          metin +
          u"]]></content><properties><pageFormat mediaSizeName=\"A5\" "
          u"paperOrientation=\"2\" /></properties><elements resolver=\"hvl-default\">"_s +
          govde + u"</elements><styles/></template>"_s)
             .toUtf8()}};
    dosyaAc({{u"a5.udf"_s, ZipArsivi::yaz(girdiler)}});
    BelgeGorunumu *g = gorunum();
    ASSERT_TRUE(bekle([&] { return g->tamamlandi(); }));
    ASSERT_GE(g->sayfaSayisi(), 3);

    const QString cikti = yol(u"baski.pdf"_s);
    bool yazilsin = false;
    int sorulanSayfa = 0;
    QPageLayout kagit;
    // Replaces the print question. The replacement records the page count and paper, points the
    // printer at a PDF file and answers with yazilsin.
    yaziciSorusunuKoy([&](QPrinter &yazici, QWidget *, int sayfa) -> QCoro::Task<bool> {
        sorulanSayfa = sayfa;
        kagit = yazici.pageLayout();
        yazici.setOutputFormat(QPrinter::PdfFormat);
        yazici.setOutputFileName(cikti);
        co_return yazilsin;
    });
    tus(Qt::Key_P, Qt::ControlModifier);
    // When the question is answered no, there is no file and no message.
    ASSERT_TRUE(bekle([&] { return sorulanSayfa > 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(cikti));
    EXPECT_EQ(ileti(), QString());

    yazilsin = true;
    tus(Qt::Key_P, Qt::ControlModifier);
    const QString beklenen = u"%1 sayfa yazıcıya gönderildi."_s.arg(g->sayfaSayisi());
    ASSERT_TRUE(bekle([&] { return ileti() == beklenen; })) << ileti().toStdString();
    // Removes the hook after use.
    yaziciSorusunuKoy({});
    EXPECT_EQ(sorulanSayfa, g->sayfaSayisi());
    // A5 landscape means every PDF page is 595.28 points wide by 419.53 high.
    EXPECT_EQ(kagit.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(kagit.orientation(), QPageLayout::Landscape);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(cikti), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), g->sayfaSayisi());
    for (int i = 0; i < pdf.pageCount(); ++i) {
        EXPECT_NEAR(pdf.pagePointSize(i).width(), 595.28, 0.5);
        EXPECT_NEAR(pdf.pagePointSize(i).height(), 419.53, 0.5);
    }

    // Ctrl+P again while the pages are laid out and while the question is
    // open starts no second printing; once it is answered, Ctrl+P works.
    int sorulma = 0;
    bool cevaplandi = false;
    // This question stays open, polling every 5 ms, until cevaplandi is set. It counts how often
    // it is asked.
    yaziciSorusunuKoy([&](QPrinter &, QWidget *, int) -> QCoro::Task<bool> {
        ++sorulma;
        while (!cevaplandi)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return false;
    });
    // Two quick presses still make only one question.
    tus(Qt::Key_P, Qt::ControlModifier);
    tus(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(bekle([&] { return sorulma == 1; }));
    tus(Qt::Key_P, Qt::ControlModifier);
    // Drains the thread pool and queued events, so any second printing would have started by now.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sorulma, 1);
    // Once the question is answered, a new Ctrl+P after 20 ms asks again.
    cevaplandi = true;
    QTest::qWait(20);
    tus(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(bekle([&] { return sorulma == 2; }));
    yaziciSorusunuKoy({});
}

TEST_F(AnaEkranTest, UzunListeKaymazKaldirDugmeleriGorunur)
{
    // Sixteen long names make the list scroll, and it starts at the top.
    QList<SecilenDosya> dosyalar;
    for (int i = 0; i < 16; ++i)
        dosyalar.append({u"uzun adlı bir OpenDocument metni %1.odt"_s.arg(i), "x"});
    dosyaAc(dosyalar);
    auto *kaydirma = bul<QScrollArea>(u"kaydirma"_s);
    ASSERT_TRUE(kaydirma->verticalScrollBar()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(kaydirma->verticalScrollBar()->value(), 0);

    // A click on a visible entry leaves the list where it is.
    QTest::mouseClick(bul(u"satir2"_s), Qt::LeftButton, {}, QPoint(60, 10));
    QTest::qWait(20);
    EXPECT_EQ(durum().secili(), 2);
    EXPECT_EQ(kaydirma->verticalScrollBar()->value(), 0);

    // Every remove button lies inside the list's viewport, clear of the scroll bar.
    for (int i = 0; i < 16; ++i) {
        auto *kaldir = bul(u"satir%1"_s.arg(i))->findChild<QToolButton *>(u"kaldir"_s);
        // The button's right edge, mapped into the viewport, must not pass the viewport's width.
        const QPoint sag = kaldir->mapTo(kaydirma->viewport(), QPoint(kaldir->width(), 0));
        EXPECT_LE(sag.x(), kaydirma->viewport()->width()) << i;
    }
}
