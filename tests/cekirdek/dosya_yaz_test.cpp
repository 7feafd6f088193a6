// Writing a file whole or not at all, with reasons in Turkish.
#include "cekirdek/dosya_oku_io.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so here a missing file and
// an empty one look the same.
QByteArray oku(const QString &yol)
{
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DosyaYaz, YazarVeUstuneYazar)
{
    QTemporaryDir klasor;
    const QString yol = klasor.filePath(u"belge.udf"_s);
    // An empty QString from yolaYaz means the write succeeded.
    EXPECT_EQ(yolaYaz(yol, "ilk"), QString());
    EXPECT_EQ(yolaYaz(yol, "ikinci"), QString());
    EXPECT_EQ(oku(yol), "ikinci");
    EXPECT_EQ(QDir(klasor.path()).entryList(QDir::Files), QStringList{u"belge.udf"_s});
}

TEST(DosyaYaz, YarimKalanYazmaEskiDosyayiBozmaz)
{
    // A file-size limit makes the write fail part-way, as a full disk would.
    QTemporaryDir klasor;
    const QString yol = klasor.filePath(u"belge.udf"_s);
    ASSERT_EQ(yolaYaz(yol, "eski içerik"), QString());
    // The current limit is saved so it can be put back right after the one write.
    rlimit eski{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &eski), 0);
    // Ignoring SIGXFSZ lets the oversized write fail with an error instead of ending the test
    // process.
    const auto eskiSinyal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit sinir = eski;
    // A 64 KiB cap against a 1 MiB payload makes the write stop part-way.
    sinir.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &sinir), 0);
    const QString neden = yolaYaz(yol, QByteArray(1024 * 1024, 'x'));
    // Limit and signal are restored before the checks run, so later tests write normally.
    setrlimit(RLIMIT_FSIZE, &eski);
    std::signal(SIGXFSZ, eskiSinyal);

    EXPECT_EQ(neden, u"Dosya yazılamadı (disk dolu ya da çıkarılmış olabilir): "_s + yol +
                         u". Eski dosya olduğu gibi duruyor."_s);
    EXPECT_EQ(oku(yol), "eski içerik");
    EXPECT_EQ(QDir(klasor.path()).entryList(QDir::Files), QStringList{u"belge.udf"_s});
}

TEST(DosyaYaz, NedenTurkceSoylenir)
{
    QTemporaryDir klasor;
    const struct {
        QString yol;
        QString neden;
    } durumlar[] = {
        {klasor.filePath(u"yok/belge.udf"_s), u"Klasör bulunamadı: "_s + klasor.filePath(u"yok"_s)},
        {klasor.path(), u"Bu adda bir klasör var: "_s + klasor.path()},
    };
    for (const auto &d : durumlar)
        EXPECT_EQ(yolaYaz(d.yol, "x"), d.neden) << d.yol.toStdString();
}
