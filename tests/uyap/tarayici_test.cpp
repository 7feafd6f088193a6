// A real browser as the service's client: Debian's headless Chromium opens a
// page served over HTTPS as a judicial portal (and as two other sites) and
// calls the running service with fetch, as the portals do. The page reports
// what it could read.
#include "adalet_yardim.h"
#include "ortak/test_veri.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;
using namespace std::chrono_literals;

namespace {

const QString betikler = QStringLiteral(MIRVANE_TARAYICI_BETIKLERI);

struct Cikti {
    bool basladi = false;
    int kod = -1;
    QByteArray cikti;
    QByteArray hata;
};

// Runs a program while the event loop keeps serving (the service answers the
// browser on this thread).
Cikti calistir(const QString &program, const QStringList &argumanlar,
               const QProcessEnvironment &ortam = QProcessEnvironment::systemEnvironment(),
               std::chrono::milliseconds sure = 60s)
{
    Cikti c;
    QProcess p;
    p.setProcessEnvironment(ortam);
    p.start(program, argumanlar);
    if (!p.waitForStarted(10000))
        return c;
    c.basladi = true;
    QElapsedTimer saat;
    saat.start();
    while (p.state() != QProcess::NotRunning && saat.elapsed() < sure.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    c.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.cikti = p.readAllStandardOutput();
    c.hata = p.readAllStandardError();
    return c;
}

class TarayiciTesti : public AdaletSunucuTesti {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dizin.isValid());
        ortam.insert(u"HOME"_s, dizin.filePath(u"home"_s));
        ortam.insert(u"PROBE_DIR"_s, dizin.path());
        QDir().mkpath(dizin.filePath(u"home/.pki/nssdb"_s));
        // Skipped only when the browser cannot start at all.
        const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
        if (chromium.isEmpty())
            GTEST_SKIP() << "chromium is not installed (./test.sh installs it)";
        const Cikti surum =
            calistir(chromium,
                     {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--no-first-run"_s,
                      u"--user-data-dir="_s + dizin.filePath(u"deneme"_s), u"--dump-dom"_s,
                      u"about:blank"_s},
                     ortam);
        if (!surum.basladi || surum.kod != 0 || !surum.cikti.contains("<html"))
            GTEST_SKIP() << "chromium cannot start: " << surum.hata.toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(u"certutil"_s).isEmpty())
            << "certutil missing (libnss3-tools)";
        sertifikalariHazirla();

        // Port 443 is needed: an allowed origin has no port. Other Mirvane
        // browser tests on this machine take the same lock.
        kilit.setStaleLockTime(0);
        ASSERT_TRUE(kilit.tryLock(300000));
        QFile udf(dizin.filePath(u"udf.b64"_s));
        ASSERT_TRUE(udf.open(QIODevice::WriteOnly));
        udf.write(veri(u"udf/basit.udf"_s).toBase64());
        udf.close();
        portal.setProcessChannelMode(QProcess::MergedChannels);
        portal.start(u"python3"_s, {betikler + u"/portal.py"_s, dizin.filePath(u"pki/leaf.pem"_s),
                                    dizin.filePath(u"pki/leaf.key"_s), udf.fileName()});
        ASSERT_TRUE(portal.waitForStarted(5000));
        ASSERT_TRUE(dongude(
            [&] {
                return portal.readAll().contains("listening") ||
                       portal.state() == QProcess::NotRunning;
            },
            10s));
        ASSERT_EQ(portal.state(), QProcess::Running) << "portal could not take port 443";

        baslat(std::make_shared<PcscErisimi>());
    }

    void TearDown() override
    {
        if (portal.state() != QProcess::NotRunning) {
            portal.kill();
            portal.waitForFinished(5000);
        }
        AdaletSunucuTesti::TearDown();
    }

    void sertifikalariHazirla()
    {
        const QString pki = dizin.filePath(u"pki"_s);
        QDir().mkpath(pki);
        const auto openssl = [&](const QStringList &a) {
            const Cikti c = calistir(u"openssl"_s, a);
            ASSERT_EQ(c.kod, 0) << c.hata.toStdString();
        };
        openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                 u"-subj"_s, u"/CN=Mirvane Sinama CA"_s, u"-addext"_s,
                 u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                 u"keyUsage=critical,keyCertSign,cRLSign"_s, u"-keyout"_s, pki + u"/ca.key"_s,
                 u"-out"_s, pki + u"/ca.pem"_s});
        openssl({u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s,
                 u"/CN=avukat.uyap.gov.tr"_s, u"-keyout"_s, pki + u"/leaf.key"_s, u"-out"_s,
                 pki + u"/leaf.csr"_s});
        QFile ek(pki + u"/leaf.ext"_s);
        ASSERT_TRUE(ek.open(QIODevice::WriteOnly));
        ek.write("subjectAltName=DNS:avukat.uyap.gov.tr,DNS:evil.example,"
                 "DNS:uyap.gov.tr.evil.example\nbasicConstraints=critical,CA:FALSE\n"
                 "extendedKeyUsage=serverAuth\n");
        ek.close();
        openssl({u"x509"_s, u"-req"_s, u"-in"_s, pki + u"/leaf.csr"_s, u"-CA"_s, pki + u"/ca.pem"_s,
                 u"-CAkey"_s, pki + u"/ca.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s,
                 u"-extfile"_s, ek.fileName(), u"-out"_s, pki + u"/leaf.pem"_s});
        const QString db = u"sql:"_s + dizin.filePath(u"home/.pki/nssdb"_s);
        ASSERT_EQ(calistir(u"certutil"_s, {u"-N"_s, u"-d"_s, db, u"--empty-password"_s}).kod, 0);
        ASSERT_EQ(calistir(u"certutil"_s, {u"-A"_s, u"-d"_s, db, u"-n"_s, u"mirvane-ca"_s, u"-t"_s,
                                           u"C,,"_s, u"-i"_s, pki + u"/ca.pem"_s})
                      .kod,
                  0);
    }

    // One page load; the page's own report.
    Json sayfa(const QString &site, const QString &servis, bool genel)
    {
        QStringList a{betikler + u"/cdp_probe.py"_s, u"https://"_s + site + u"/?svc="_s + servis};
        if (genel) {
            // The portal as a public site, with the loopback permission a user grants.
            a += {u"--grant"_s, u"loopbackNetwork"_s, u"--"_s,
                  u"--ip-address-space-overrides=127.0.0.1:443=public"_s};
        }
        const Cikti c = calistir(u"python3"_s, a, ortam);
        const QList<QByteArray> satirlar = c.cikti.trimmed().split('\n');
        const Json j = Json::parse(satirlar.last().begin(), satirlar.last().end(), nullptr, false);
        EXPECT_TRUE(j.is_object() && j.contains("result") && j["result"].is_object())
            << c.cikti.toStdString() << c.hata.toStdString();
        return j.value("result", Json());
    }

    static Json zarf(const Json &cagri)
    {
        return Json::parse(cagri.value("body", std::string()), nullptr, false);
    }

    QTemporaryDir dizin;
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    QLockFile kilit{u"/tmp/mirvane-443.kilit"_s};
    QProcess portal;
};

} // namespace

TEST_F(TarayiciTesti, PortalSertifikalariListelerUdfDogrulatir)
{
    const QString p = QString::number(sunucu->port());
    struct Durum {
        const char *ad;
        QString servis;
        bool genel;
    };
    const Durum durumlar[] = {
        {"loopback portal, IPv4", u"http://127.0.0.1:"_s + p, false},
        {"public portal with permission, IPv4", u"http://127.0.0.1:"_s + p, true},
        {"public portal with permission, IPv6", u"http://[::1]:"_s + p, true},
    };
    for (const Durum &d : durumlar) {
        SCOPED_TRACE(d.ad);
        const Json sonuc = sayfa(u"avukat.uyap.gov.tr"_s, d.servis, d.genel);
        ASSERT_TRUE(sonuc.is_object());
        EXPECT_EQ(sonuc["origin"], "https://avukat.uyap.gov.tr");
        const Json liste = zarf(sonuc["get"]);
        EXPECT_EQ(sonuc["get"]["status"], 200) << sonuc.dump();
        EXPECT_EQ(liste["metadata"]["STATUS"], "SUCCESS") << sonuc.dump();
        EXPECT_TRUE(liste["data"].is_array());
        const Json dogrulama = zarf(sonuc["post"]);
        EXPECT_EQ(dogrulama["metadata"]["MESSAGE"], "İşlem başarıyla gerçekleştirildi!")
            << sonuc.dump();
        EXPECT_EQ(dogrulama["data"]["imzaGecerliMi"], false);
        EXPECT_EQ(dogrulama["data"]["signatureList"], Json::array());
    }
}

TEST_F(TarayiciTesti, BaskaSitelerHicbirSeyOkuyamaz)
{
    const QString servis = u"http://127.0.0.1:%1"_s.arg(sunucu->port());
    for (const QString &site : {u"evil.example"_s, u"uyap.gov.tr.evil.example"_s}) {
        SCOPED_TRACE(site.toStdString());
        const Json sonuc = sayfa(site, servis, true);
        ASSERT_TRUE(sonuc.is_object());
        EXPECT_EQ(sonuc["get"]["ok"], false) << sonuc.dump();
        EXPECT_EQ(sonuc["post"]["ok"], false) << sonuc.dump();
        EXPECT_FALSE(sonuc["get"].contains("body"));
        // What the browser got was the service's refusal.
        const HamYanit y = gonder("GET", "/api/v1/signature/getCertificates",
                                  {"Origin: https://" + site.toLatin1()});
        EXPECT_EQ(y.durum, 403);
    }
    // Nothing of theirs reached a handler: the log holds only the start.
    EXPECT_EQ(gunluk.size(), 1) << gunluk.join(u'\n').toStdString();
}
