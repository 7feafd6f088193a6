/*
 * Checks that starting the program while it already runs hands the new files to the running
 * process and ends with exit 0. TekOrnekSurecTest starts real processes that share one temporary
 * folder for runtime and application data. It reads the recent-documents JSON to see what opened
 * and kills every started process in TearDown. The TekOrnek tests drive the class directly over
 * its local socket. A message there is a 4-byte big-endian length followed by NUL-ended arguments,
 * and "1" is the reply.
 */
#include "surec.h"
#include "tek_ornek.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

const QString veri = QStringLiteral(MIRVANE_TEST_VERI);

// Real Mirvane processes of one user: a private runtime folder (where the
// socket lives) and Mirvane folder (where the recent list shows what opened).
class TekOrnekSurecTest : public ::testing::Test {
protected:
    // Three copies of one sample; the third name has a non-ASCII letter and a space, to test how
    // such paths are passed on.
    void SetUp() override
    {
        ASSERT_TRUE(calisma.isValid());
        ASSERT_TRUE(QDir(calisma.path()).mkpath(u"belgeler"_s));
        for (const QString &ad : {u"ilk.udf"_s, u"belgeler/b.udf"_s, u"belgeler/ç ikinci.udf"_s})
            ASSERT_TRUE(QFile::copy(veri + u"/udf/basit.udf"_s, calisma.filePath(ad)));
    }
    // Every process started by the test is killed and awaited, including ones that already ended.
    void TearDown() override
    {
        for (auto &s : surecler) {
            s->kill();
            s->waitForFinished();
        }
    }

    // The vector holds unique_ptrs, so the returned reference stays valid when later calls grow
    // it.
    QProcess &baslat(const QStringList &argumanlar, const QString &klasor = {})
    {
        auto surec = std::make_unique<QProcess>();
        QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
        ortam.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        ortam.insert(u"APPDATA"_s, calisma.path());
        ortam.insert(u"XDG_RUNTIME_DIR"_s, calisma.path());
        ortam.insert(u"MIRVANE_URETICI_SITESI"_s, u"http://127.0.0.1:9"_s);
        surec->setProcessEnvironment(ortam);
        surec->setWorkingDirectory(klasor.isEmpty() ? calisma.path() : klasor);
        surec->start(QStringLiteral(MIRVANE_PROGRAM), argumanlar);
        EXPECT_TRUE(surec->waitForStarted());
        surecler.push_back(std::move(surec));
        return *surecler.back();
    }

    QString soket() const { return calisma.filePath(u"mirvane.soket"_s); }

    // Returns an empty list while the file does not exist yet, so polling can begin before the
    // program writes it.
    QStringList sonBelgeler() const
    {
        QFile dosya(calisma.filePath(u"Mirvane/son_belgeler.json"_s));
        if (!dosya.open(QIODevice::ReadOnly))
            return {};
        QStringList sonuc;
        for (const QJsonValue &d :
             QJsonDocument::fromJson(dosya.readAll())[u"belgeler"_s].toArray())
            sonuc << d.toString();
        return sonuc;
    }

    // Compares the whole list, order included, for up to 20 s; the tests expect the most recently
    // opened file first.
    bool sonBelgelerOlur(const QStringList &beklenen)
    {
        return QTest::qWaitFor([&] { return sonBelgeler() == beklenen; }, 20000);
    }

    static bool biter(QProcess &surec) { return surec.waitForFinished(20000); }

    QTemporaryDir calisma;
    std::vector<std::unique_ptr<QProcess>> surecler;
};

} // namespace

TEST_F(TekOrnekSurecTest, IkinciBaslangicDosyalariniSiraylaCalisanPencereyeVerir)
{
    QProcess &ilk = baslat({calisma.filePath(u"ilk.udf"_s)});
    // The first file showing up in the list proves the first process is up and handling files.
    ASSERT_TRUE(sonBelgelerOlur({calisma.filePath(u"ilk.udf"_s)}))
        << ilk.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(soket()));

    // Relative paths, as a shell in another folder gives them.
    QProcess &ikinci =
        baslat({u"b.udf"_s, u"--ekran=yok"_s, u"ç ikinci.udf"_s}, calisma.filePath(u"belgeler"_s));
    // The second process must end on its own, since it hands over its files instead of opening a
    // window.
    ASSERT_TRUE(biter(ikinci));
    EXPECT_EQ(ikinci.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ikinci.exitCode(), 0) << ikinci.readAllStandardError().toStdString();
    // The relative names were resolved against the second process's working folder. They were
    // opened in the given order, so the last given is newest, ahead of ilk.udf.
    EXPECT_TRUE(
        sonBelgelerOlur({calisma.filePath(u"belgeler/ç ikinci.udf"_s),
                         calisma.filePath(u"belgeler/b.udf"_s), calisma.filePath(u"ilk.udf"_s)}))
        << sonBelgeler().join(u", ").toStdString();
    EXPECT_EQ(ilk.state(), QProcess::Running);

    // Without files it only brings the window forward.
    QProcess &ucuncu = baslat({});
    ASSERT_TRUE(biter(ucuncu));
    EXPECT_EQ(ucuncu.exitCode(), 0);
    EXPECT_EQ(ilk.state(), QProcess::Running);
}

TEST_F(TekOrnekSurecTest, CokenCalismaninKalanSoketiDevralinir)
{
    QProcess &coken = baslat({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(soket()); }, 20000));
    // SIGKILL: no cleanup runs, so the socket file stays behind for the next start to deal with.
    coken.kill(); // SIGKILL: socket and lock stay behind
    ASSERT_TRUE(coken.waitForFinished());
    ASSERT_TRUE(QFile::exists(soket()));

    // Reaching the recent list shows the new process took over the stale socket instead of handing
    // files to the dead one.
    QProcess &yeni = baslat({calisma.filePath(u"ilk.udf"_s)});
    ASSERT_TRUE(sonBelgelerOlur({calisma.filePath(u"ilk.udf"_s)}))
        << yeni.readAllStandardError().toStdString();
    EXPECT_EQ(yeni.state(), QProcess::Running);

    // A later start must hand over to the new listener and exit 0.
    QProcess &sonraki = baslat({calisma.filePath(u"belgeler/b.udf"_s)});
    ASSERT_TRUE(biter(sonraki));
    EXPECT_EQ(sonraki.exitCode(), 0);
    EXPECT_TRUE(
        sonBelgelerOlur({calisma.filePath(u"belgeler/b.udf"_s), calisma.filePath(u"ilk.udf"_s)}));
}

// The listening side against peers that do not follow the protocol.
TEST(TekOrnek, BozukIletilerBirakilirSunucuCalismayaDevamEder)
{
    QTemporaryDir klasor;
    const QString yer = klasor.filePath(u"mirvane.soket"_s);
    TekOrnek sunucu(yer);
    // With nobody listening yet, the hand-over fails and the object listens itself.
    ASSERT_FALSE(sunucu.devret({}));
    ASSERT_TRUE(sunucu.dinliyor());
    QSignalSpy gelen(&sunucu, &TekOrnek::argumanlarGeldi);

    // Builds the 4-byte big-endian length prefix, e.g. 22 becomes 00 00 00 16.
    const auto uzunluk = [](quint32 n) {
        QByteArray b(4, Qt::Uninitialized);
        qToBigEndian(n, b.data());
        return b;
    };
    const QByteArray bozuklar[] = {
        uzunluk(64 * 1024 * 1024),      // far larger than a command line
        uzunluk(3) + QByteArray("abc"), // the last argument is not ended
    };
    for (const QByteArray &bozuk : bozuklar) {
        QLocalSocket soket;
        soket.connectToServer(yer);
        ASSERT_TRUE(soket.waitForConnected(2000));
        soket.write(bozuk);
        // For each malformed message the server must drop the connection without writing any
        // reply.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return soket.state() == QLocalSocket::UnconnectedState;
        })) << bozuk.toHex().toStdString();
        EXPECT_EQ(soket.readAll(), QByteArray());
    }
    // No malformed message may reach the signal.
    EXPECT_EQ(gelen.size(), 0);

    // A message in two pieces is put together.
    QLocalSocket soket;
    soket.connectToServer(yer);
    ASSERT_TRUE(soket.waitForConnected(2000));
    // Two NUL-ended arguments, 22 bytes in all.
    const QByteArray govde = QByteArray("/a/b.udf\0--ekran=uyap\0", 22);
    // Only the length and the first 5 bytes go first; after a 50 ms pause the rest follows, so the
    // server must keep the partial message and join it.
    soket.write(uzunluk(govde.size()) + govde.left(5));
    soket.flush();
    QTest::qWait(50);
    soket.write(govde.mid(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gelen.size() == 1; }));
    EXPECT_EQ(gelen.first().first().toStringList(),
              (QStringList{u"/a/b.udf"_s, u"--ekran=uyap"_s}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return soket.bytesAvailable() > 0; }));
    // The reply to an accepted message is the single byte "1".
    EXPECT_EQ(soket.readAll(), QByteArray("1"));
}

// Two objects of one user: the second hands over, with paths made absolute.
TEST(TekOrnek, IkinciNesneDevrederIlkiAlir)
{
    QTemporaryDir klasor;
    const QString yer = klasor.filePath(u"mirvane.soket"_s);
    TekOrnek ilk(yer);
    ASSERT_FALSE(ilk.devret({}));
    QSignalSpy gelen(&ilk, &TekOrnek::argumanlarGeldi);
    // The handing side blocks, so it runs beside this thread's event loop.
    bool devredildi = false;
    // devret waits for the reply, which the first object sends from this thread's event loop. So
    // the second object runs on another thread while qWaitFor keeps that loop turning.
    std::unique_ptr<QThread> yan(QThread::create([&] {
        TekOrnek ikinci(yer);
        devredildi = ikinci.devret({u"goreli.udf"_s, u"--x"_s});
    }));
    yan->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return yan->isFinished(); }, 20000));
    EXPECT_TRUE(devredildi);
    ASSERT_EQ(gelen.size(), 1);
    // The relative argument arrives made absolute against the current folder; the option is passed
    // unchanged.
    EXPECT_EQ(gelen.first().first().toStringList(),
              (QStringList{QDir::current().absoluteFilePath(u"goreli.udf"_s), u"--x"_s}));
}
