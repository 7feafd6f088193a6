/*
 * Runs the tool's tur, onizle and imza commands on test data files and checks each output line's
 * keys, their order, their values and the exit code. Missing or unsupported files give a `hata`
 * line and exit code 1, not a stop. The command alone without files gives 2. A cut-off TIFF checks
 * that library messages reach standard error only when MIRVANE_QT_ILETILERI is set.
 */
#include "arac_yardim.h"
#include "ortak/test_veri.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace mirvane::test;
using Anahtarlar = std::vector<std::string>;

TEST(AracDosya, TurHerDosyaIcinBirSatir)
{
    const QString docx = veriYolu(u"turler/dilekce.docx"_s);
    const QString p7s = veriYolu(u"imza/ekli.p7s"_s);
    // Three arguments give three lines, and the missing path alone turns the exit code to 1.
    const AracSonucu s = calistir({u"tur"_s, docx, p7s, u"/yok/dosya"_s});
    EXPECT_EQ(s.kod, 1);
    ASSERT_EQ(s.satirlar.size(), 3u) << s.cikti.toStdString();
    EXPECT_EQ(anahtarlar(s.satirlar[0]), (Anahtarlar{"dosya", "tur", "ad"}));
    EXPECT_EQ(s.satirlar[0]["dosya"], docx.toStdString());
    EXPECT_EQ(s.satirlar[0]["tur"], "docx");
    EXPECT_EQ(s.satirlar[0]["ad"], "Word (DOCX)");
    EXPECT_EQ(s.satirlar[1]["tur"], "imz");
    EXPECT_EQ(s.satirlar[1]["ad"], "e-İmzalı dosya (.imz)");
    EXPECT_EQ(s.satirlar[2]["hata"], "Dosya bulunamadı: /yok/dosya");
    EXPECT_EQ(calistir({u"tur"_s}).kod, 2);
}

TEST(AracDosya, OnizleAlanlari)
{
    const AracSonucu s =
        calistir({u"onizle"_s, veriYolu(u"turler/elle.rtf"_s), veriYolu(u"turler/paket.eyp"_s),
                       veriYolu(u"turler/uc-sayfa.tif"_s)});
    // All three are readable, so the exit code is 0. Fields a format does not have are JSON null,
    // not left out.
    EXPECT_EQ(s.kod, 0);
    ASSERT_EQ(s.satirlar.size(), 3u) << s.cikti.toStdString();
    const auto &rtf = s.satirlar[0];
    EXPECT_EQ(anahtarlar(rtf),
              (Anahtarlar{"dosya", "tur", "metin", "liste", "gorselSayisi", "not"}));
    EXPECT_EQ(rtf["tur"], "rtf");
    EXPECT_EQ(rtf["metin"], "Karışık: Şahin Şimşek ayraç\nKalın metin\nikinci\tsatır");
    EXPECT_TRUE(rtf["not"].is_null());
    EXPECT_TRUE(s.satirlar[1]["metin"].is_null());
    // The EYP package gives no text, but it does give six list entries and a string note.
    EXPECT_EQ(s.satirlar[1]["liste"].size(), 6u);
    EXPECT_TRUE(s.satirlar[1]["not"].is_string());
    EXPECT_EQ(s.satirlar[2]["gorselSayisi"], 3);
}

TEST(AracDosya, KitaplikIletileriUcbirimeYazilmaz)
{
    // A TIFF cut off inside its header: libtiff reports it on stderr unless routed.
    QTemporaryDir klasor;
    const QString tiff = klasor.filePath(u"kesik.tif"_s);
    QFile f(tiff);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("4949" "2a00" "2328c8"));
    f.close();

    // An unreadable image is counted as zero images, with exit code 0 and nothing on standard
    // error.
    const AracSonucu sessiz = calistir({u"onizle"_s, tiff});
    EXPECT_EQ(sessiz.kod, 0);
    ASSERT_EQ(sessiz.satirlar.size(), 1u) << sessiz.cikti.toStdString();
    EXPECT_EQ(sessiz.satirlar[0]["gorselSayisi"], 0);
    EXPECT_EQ(sessiz.hataCiktisi, QString()) << sessiz.hataCiktisi.toStdString();

    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    // With the variable set, the same run lets the library's message through to standard error.
    ortam.insert(u"MIRVANE_QT_ILETILERI"_s, u"1"_s);
    const AracSonucu acik = calistir({u"onizle"_s, tiff}, {}, ortam);
    EXPECT_TRUE(acik.hataCiktisi.contains(u"TIFF"_s)) << acik.hataCiktisi.toStdString();
}

TEST(AracDosya, ImzaAlanlari)
{
    const AracSonucu s =
        calistir({u"imza"_s, veriYolu(u"imza/ekli.p7s"_s), veriYolu(u"imza/ayrik.p7s"_s),
                       veriYolu(u"imza/sertifikasiz.p7s"_s), veriYolu(u"turler/elle.rtf"_s)});
    // The RTF file is not a signature container, so the run ends with exit code 1 while the first
    // three still get their lines.
    EXPECT_EQ(s.kod, 1);
    ASSERT_EQ(s.satirlar.size(), 4u) << s.cikti.toStdString();
    const auto &ekli = s.satirlar[0];
    EXPECT_EQ(anahtarlar(ekli),
              (Anahtarlar{"dosya", "imzaci", "yayinci", "zaman", "icerikBoyutu"}));
    EXPECT_EQ(ekli["imzaci"], "Ayşe Çelik");
    EXPECT_EQ(ekli["yayinci"], "Deneme Kök SM");
    // A fixed time stored in the test data signature, written in UTC with a Z suffix.
    EXPECT_EQ(ekli["zaman"], "2026-12-15T12:48:09Z");
    EXPECT_EQ(ekli["icerikBoyutu"], 41);
    // The detached signature carries no content, so its size is null, and the signature without
    // certificates has no issuer and no time.
    EXPECT_TRUE(s.satirlar[1]["icerikBoyutu"].is_null());
    EXPECT_TRUE(s.satirlar[2]["yayinci"].is_null());
    EXPECT_TRUE(s.satirlar[2]["zaman"].is_null());
    EXPECT_EQ(anahtarlar(s.satirlar[3]), (Anahtarlar{"dosya", "hata"}));
    EXPECT_EQ(s.satirlar[3]["hata"], "Dosya bir imza kabı değil (DER uzunluğu taşıyor).");
}
