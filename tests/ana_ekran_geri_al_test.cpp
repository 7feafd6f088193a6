// Undo and redo of every edit, by keys and by the top bar's buttons.
#include "ana_ekran_yardim.h"

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

// Each paragraph's runs as text, bold ones in asterisks: what an edit and its
// undo must agree on.
QString gorunen(const UdfBelge &b)
{
    // Joins paragraphs with '|' and wraps each bold run in asterisks. A paragraph of plain "Ab"
    // and bold "cd" followed by a paragraph "ef" gives "Ab*cd*|ef". A lost run boundary or a lost
    // bold flag therefore changes the string.
    QStringList paragraflar;
    for (const Blok &blok : b.bloklar()) {
        QString p;
        for (const Obek &o : b.obekler(blok))
            p += o.kalin ? u'*' + o.metin + u'*' : o.metin;
        paragraflar << p;
    }
    return paragraflar.join(u'|');
}

// One kind of edit. ad becomes the test name in the instantiation below, and duzenle makes the
// edit on the running fixture.
struct GeriAlSatiri {
    const char *ad;
    std::function<void(AnaEkranTest &)> duzenle;
};

// Through the edit dialog of the first paragraph.
std::function<void(AnaEkranTest &)> pencereyle(std::function<void(DuzenPenceresi &)> is)
{
    // Taps block 0, takes the dialog that tap opened and runs is on it. If no dialog is open, the
    // ASSERT_NE returns from this lambda before is runs.
    return [is](AnaEkranTest &t) {
        t.blogaTikla(0);
        DuzenPenceresi *p = t.duzenPenceresi();
        ASSERT_NE(p, nullptr);
        is(*p);
    };
}

// A row's index is the test parameter. Each row has to change content.xml, because the test waits
// for the XML to differ before going on.
const GeriAlSatiri satirlar[] = {
    {"Metin", pencereyle([](DuzenPenceresi &p) {
         p.findChild<QPlainTextEdit *>(u"metin"_s)->setPlainText(u"Yeni başlık"_s);
         QTest::mouseClick(p.findChild<QPushButton *>(u"tamam"_s), Qt::LeftButton);
     })},
    {"YeniParagraf", [](AnaEkranTest &t) { t.tikla(u"paragraf"_s); }},
    {"AltinaParagraf", pencereyle([](DuzenPenceresi &p) {
         QTest::mouseClick(p.findChild<QPushButton *>(u"altinaEkle"_s), Qt::LeftButton);
     })},
    {"SilinenParagraf", pencereyle([](DuzenPenceresi &p) {
         QTest::mouseClick(p.findChild<QPushButton *>(u"paragrafiSil"_s), Qt::LeftButton);
     })},
    {"Bicim", pencereyle([](DuzenPenceresi &p) {
         // Mixed italic: on for every run (seen in the written XML).
         QTest::mouseClick(p.findChild<QPushButton *>(u"italik"_s), Qt::LeftButton);
     })},
};

class GeriAlTest : public AnaEkranTest, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(GeriAlTest, GeriAlinirVeYinelenir)
{
    // a is 7 characters and b is 6, so the bold italic run covers offsets 7 to 12 and c's
    // paragraph starts at 13.
    const QString a = u"Başlık "_s, b = u"kalın\n"_s, c = u"Düz satır\n"_s;
    const QString govde =
        u"<paragraph><content startOffset=\"0\" length=\"7\" />"
        u"<content bold=\"true\" italic=\"true\" startOffset=\"7\" length=\"6\" /></paragraph>"_s +
        paragraf(13, c);
    dosyaAc({{u"g.udf"_s, udf(a + b + c, govde)}});
    const QString once = gorunen(*durum().belge());
    const QString onceXml = durum().belge()->contentXml();
    // A file that was just opened has nothing to undo.
    ASSERT_FALSE(bul(u"geriAl"_s)->isEnabled());

    satirlar[GetParam()].duzenle(*this);
    // Polls until the edit has reached the document. sonra and sonraXml then hold the edited state
    // that the redo has to bring back.
    ASSERT_TRUE(bekle([&] { return durum().belge()->contentXml() != onceXml; }));
    const QString sonra = gorunen(*durum().belge());
    const QString sonraXml = durum().belge()->contentXml();
    EXPECT_TRUE(bul(u"geriAl"_s)->isEnabled());
    EXPECT_FALSE(bul(u"yinele"_s)->isEnabled());
    EXPECT_EQ(baslik(), u"g.udf •"_s);

    // Ctrl+Z must bring both the visible runs and the XML back to the opening state.
    tus(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(gorunen(*durum().belge()), once);
    EXPECT_EQ(durum().belge()->contentXml(), onceXml);
    // Back where the file was: nothing to save, and the file as read is written.
    EXPECT_EQ(baslik(), u"g.udf"_s);
    EXPECT_FALSE(durum().belge()->degisti());
    EXPECT_FALSE(bul(u"geriAl"_s)->isEnabled());
    EXPECT_TRUE(bul(u"yinele"_s)->isEnabled());
    EXPECT_EQ(sayfaMetni().contains(u"Düz satır"_s), true);

    // Ctrl+Shift+Z must redo to exactly the edited state.
    tus(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(gorunen(*durum().belge()), sonra);
    EXPECT_EQ(durum().belge()->contentXml(), sonraXml);
    EXPECT_EQ(baslik(), u"g.udf •"_s);

    // The buttons and Ctrl+Y share one history: undo by button, redo by Ctrl+Y, then undo and redo
    // by buttons, each landing on the expected XML.
    tikla(u"geriAl"_s);
    EXPECT_EQ(durum().belge()->contentXml(), onceXml);
    tus(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(durum().belge()->contentXml(), sonraXml);
    tikla(u"geriAl"_s);
    tikla(u"yinele"_s);
    EXPECT_EQ(durum().belge()->contentXml(), sonraXml);
}

// One test per row, from 0 up to the row count, each named after its ad.
INSTANTIATE_TEST_SUITE_P(Satirlar, GeriAlTest, ::testing::Range(0, int(std::size(satirlar))),
                         [](const auto &bilgi) { return std::string(satirlar[bilgi.param].ad); });

TEST_F(AnaEkranTest, KayittanSonraGeriAlmaKaydedilmemisYapar)
{
    dosyaAc({{u"a.udf"_s, ikiParagraf()}});
    durum().paragrafEkle();
    // The save dialog is answered with the opened file's own path, so saving clears the unsaved
    // mark from the title.
    diyaloglar.kayitYollari.enqueue(yol(u"a.udf"_s));
    tikla(u"udfKaydet"_s);
    ASSERT_EQ(baslik(), u"a.udf"_s);
    // Undo after a save moves away from the saved state, so the mark comes back. Redo returns to
    // the saved state and clears it.
    tus(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(baslik(), u"a.udf •"_s);
    tus(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(baslik(), u"a.udf"_s);
    // A new edit after an undo drops what could be redone.
    tus(Qt::Key_Z, Qt::ControlModifier);
    durum().paragrafEkle();
    EXPECT_FALSE(bul(u"yinele"_s)->isEnabled());
    EXPECT_EQ(baslik(), u"a.udf •"_s);
}
