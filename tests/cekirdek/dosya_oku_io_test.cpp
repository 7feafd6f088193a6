/*
 * Exercises the path-based file helpers. yoldanOkuHemen reads a regular file whole, gives no value
 * for a missing one, and throws a Turkish message for every other refusal. yolaYaz returns an
 * empty string on success and the reason otherwise. numaraliAd and klasoreYaz pick a free numbered
 * name inside a folder. Each test works in its own QTemporaryDir, and FIFOs made with mkfifo serve
 * as on-disk files that are not regular.
 */
#include "altyapi/sinirlar.h"
#include "cekirdek/dosya_oku_io.h"
#include "ortak/test_veri.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Runs the read and returns the message test::hataMetni reports for it, so refusals can be
// compared as text in a table.
QString okumaHatasi(const QString &yol)
{
    return test::hataMetni([&] { yoldanOkuHemen(yol); });
}

} // namespace

TEST(DosyaOku, NormalDosyaOkunurYokOlanYok)
{
    QTemporaryDir klasor;
    const QString yol = klasor.filePath(u"a.txt"_s);
    ASSERT_TRUE(yolaYaz(yol, "içerik").isEmpty());
    EXPECT_EQ(yoldanOkuHemen(yol), QByteArray("içerik"));
    // A missing file is not an error: it comes back as std::nullopt rather than as a thrown
    // message.
    EXPECT_EQ(yoldanOkuHemen(klasor.filePath(u"yok.txt"_s)), std::nullopt);
    // A /proc file states no size and is read whole all the same.
    const auto durum = yoldanOkuHemen(u"/proc/self/status"_s);
    ASSERT_TRUE(durum);
    EXPECT_TRUE(durum->contains("Name:"));
}

TEST(DosyaOku, DosyaOlmayanVeCokBuyukHemenReddedilir)
{
    QTemporaryDir klasor;
    const QString boru = klasor.filePath(u"boru"_s);
    // mkfifo gives a pipe that exists on disk but is not a regular file; the call must succeed or
    // the pipe row below tests nothing.
    ASSERT_EQ(mkfifo(QFile::encodeName(boru).constData(), 0600), 0);
    const QString seyrek = klasor.filePath(u"seyrek.bin"_s);
    {
        QFile f(seyrek);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 3 GiB is far past the 256 MB limit named in the expected message, so the size check
        // refuses it before anything is read.
        ASSERT_TRUE(f.resize(3LL * 1024 * 1024 * 1024)); // sparse: no disk used
    }
    const struct {
        QString yol;
        QString beklenen;
    } durumlar[] = {
        {klasor.path(), u"Bu bir klasör, dosya değil: "_s + klasor.path()},
        {boru, u"Yalnız normal dosyalar açılır (aygıt, boru ya da soket değil): "_s + boru},
        {u"/dev/zero"_s,
         u"Yalnız normal dosyalar açılır (aygıt, boru ya da soket değil): /dev/zero"_s},
        {seyrek, u"Dosya çok büyük (sınır 256 MB): "_s + seyrek},
        // Reading address 0 of its own memory fails: an error, never "empty".
        {u"/proc/self/mem"_s, u"Dosya okunamadı: /proc/self/mem (okuma hatası)"_s},
        {u"/tmp/ad-\uFFFD.txt"_s,
         u"Dosya adı geçerli UTF-8 değil; dosya bu adla açılamıyor: /tmp/ad-\uFFFD.txt"_s},
    };
    // Each path is read in turn; the path is streamed into a failure so a mismatch shows which row
    // broke.
    for (const auto &d : durumlar)
        EXPECT_EQ(okumaHatasi(d.yol), d.beklenen) << d.yol.toStdString();
}

TEST(DosyaYaz, YalnizNormalDosyaGeciciAdlaYazilir)
{
    QTemporaryDir klasor;
    const QString yol = klasor.filePath(u"hedef.udf"_s);
    ASSERT_TRUE(yolaYaz(yol, "eski").isEmpty());
    // Writing twice checks replacement: the second write wins and the directory then holds only
    // hedef.udf, so no temporary name is left beside it.
    ASSERT_TRUE(yolaYaz(yol, "yeni").isEmpty());
    EXPECT_EQ(yoldanOkuHemen(yol), QByteArray("yeni"));
    EXPECT_EQ(QDir(klasor.path()).entryList(QDir::Files), QStringList{u"hedef.udf"_s});

    const QString boru = klasor.filePath(u"boru"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(boru).constData(), 0600), 0);
    EXPECT_EQ(yolaYaz(boru, "x"),
              u"Yalnız normal dosyalara yazılır (aygıt, boru ya da soket değil): "_s + boru);
    // stat on the pipe afterwards proves that yolaYaz refused without putting a regular file in
    // its place.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(boru).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    EXPECT_EQ(yolaYaz(klasor.path(), "x"), u"Bu adda bir klasör var: "_s + klasor.path());
    // The message names the missing parent folder, not the file path.
    EXPECT_EQ(yolaYaz(klasor.filePath(u"yok/x.udf"_s), "x"),
              u"Klasör bulunamadı: "_s + klasor.filePath(u"yok"_s));
}

TEST(KlasoreYaz, BosAdaYazarVarOlaniBozmaz)
{
    const struct {
        QString ad;
        int k;
        QString beklenen;
    } adlar[] = {
        {u"a-imzali.udf"_s, 3, u"a-imzali (3).udf"_s},
        {u"rapor.pdf.imz"_s, 2, u"rapor.pdf (2).imz"_s},
        {u"BENIOKU"_s, 2, u"BENIOKU (2)"_s},
        {u".gizli"_s, 2, u".gizli (2)"_s}, // a leading dot is no extension
    };
    // numaraliAd puts " (k)" before the last extension only, so rapor.pdf.imz keeps .pdf in the
    // stem.
    for (const auto &a : adlar)
        EXPECT_EQ(numaraliAd(a.ad, a.k), a.beklenen);

    QTemporaryDir klasor;
    ASSERT_TRUE(yolaYaz(klasor.filePath(u"a.udf"_s), "bir").isEmpty());
    ASSERT_TRUE(yolaYaz(klasor.filePath(u"a (2).udf"_s), "iki").isEmpty());
    // a.udf and a (2).udf are taken, so klasoreYaz moves on to a (3).udf and leaves both earlier
    // files as they were.
    const QString yol = QCoro::waitFor(klasoreYaz(klasor.path(), u"a.udf"_s, "üç"));
    EXPECT_EQ(yol, klasor.filePath(u"a (3).udf"_s));
    EXPECT_EQ(yoldanOkuHemen(yol), QByteArray("üç"));
    EXPECT_EQ(yoldanOkuHemen(klasor.filePath(u"a.udf"_s)), QByteArray("bir"));
    // A name that is still free is used as given, with no number.
    EXPECT_EQ(QCoro::waitFor(klasoreYaz(klasor.path(), u"yeni.imz"_s, "x")),
              klasor.filePath(u"yeni.imz"_s));
    // Nothing half-written or temporary is left beside them.
    EXPECT_EQ(QDir(klasor.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);

    // A name never leads out of the folder.
    // Caught inside: waitFor does not come back from a task that throws.
    const auto hata = [](QString k, QString ad) {
        // The coroutine catches Hata and co_returns its message, or "(hata yok)" when nothing is
        // thrown, so waitFor always gets a value back.
        return QCoro::waitFor([](QString k, QString ad) -> QCoro::Task<QString> {
            QString mesaj = u"(hata yok)"_s;
            try {
                co_await klasoreYaz(k, ad, "x");
            } catch (const Hata &h) {
                mesaj = h.mesaj();
            }
            co_return mesaj;
        }(std::move(k), std::move(ad)));
    };
    EXPECT_EQ(hata(klasor.path(), u"../disari.udf"_s), u"Dosya adı kullanılamaz: ../disari.udf"_s);
    EXPECT_EQ(hata(klasor.filePath(u"yok"_s), u"b.udf"_s),
              u"Klasör bulunamadı: "_s + klasor.filePath(u"yok"_s));
}
