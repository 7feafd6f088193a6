#pragma once

// Debian's headless Chromium as a portal's page: a test CA trusted through an
// NSS db in a private HOME, the portal page served over HTTPS on port 443
// (portal.py) and the page driven over the DevTools pipe (cdp_probe.py).
#include "ortak/ham_http.h"
#include "uyap/adalet_sunucu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace mirvane::test {

inline const QString tarayiciBetikleri = QStringLiteral(MIRVANE_TARAYICI_BETIKLERI);

struct Cikti {
    bool basladi = false;
    int kod = -1;
    QByteArray cikti;
    QByteArray hata;
};

// Runs a program while the event loop keeps serving (the service answers the
// browser on this thread); `her` runs at every turn of the loop.
inline Cikti calistir(const QString &program, const QStringList &argumanlar,
                      const QProcessEnvironment &ortam = QProcessEnvironment::systemEnvironment(),
                      std::chrono::milliseconds sure = std::chrono::seconds(60),
                      const std::function<void()> &her = {})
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
    while (p.state() != QProcess::NotRunning && saat.elapsed() < sure.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (her)
            her();
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    c.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.cikti = p.readAllStandardOutput();
    c.hata = p.readAllStandardError();
    return c;
}

// The browser, the certificates and the portal of one test.
class TarayiciOrtami {
public:
    ~TarayiciOrtami()
    {
        if (m_portal.state() != QProcess::NotRunning) {
            m_portal.kill();
            m_portal.waitForFinished(5000);
        }
    }

    // Empty when the browser runs; otherwise why not (the test skips).
    // Failures of the set-up itself fail the test.
    std::string hazirla()
    {
        using namespace Qt::StringLiterals;
        EXPECT_TRUE(m_dizin.isValid());
        m_ortam.insert(u"HOME"_s, m_dizin.filePath(u"home"_s));
        m_ortam.insert(u"PROBE_DIR"_s, m_dizin.path());
        QDir().mkpath(m_dizin.filePath(u"home/.pki/nssdb"_s));
        const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
        if (chromium.isEmpty())
            return "chromium is not installed (./test.sh installs it)";
        const Cikti surum =
            calistir(chromium,
                     {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--no-first-run"_s,
                      u"--user-data-dir="_s + m_dizin.filePath(u"deneme"_s), u"--dump-dom"_s,
                      u"about:blank"_s},
                     m_ortam);
        if (!surum.basladi || surum.kod != 0 || !surum.cikti.contains("<html"))
            return "chromium cannot start: " + surum.hata.toStdString();
        EXPECT_FALSE(QStandardPaths::findExecutable(u"certutil"_s).isEmpty())
            << "certutil missing (libnss3-tools)";
        sertifikalariHazirla();
        return {};
    }

    // Serves the portal's pages on 443; `udf` is the document they send.
    // Other Mirvane browser tests on this machine take the same lock.
    void portalAc(const QByteArray &udf)
    {
        using namespace Qt::StringLiterals;
        m_kilit.setStaleLockTime(0);
        ASSERT_TRUE(m_kilit.tryLock(300000));
        QFile dosya(m_dizin.filePath(u"udf.b64"_s));
        ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
        dosya.write(udf.toBase64());
        dosya.close();
        m_portal.setProcessChannelMode(QProcess::MergedChannels);
        m_portal.start(u"python3"_s,
                       {tarayiciBetikleri + u"/portal.py"_s, m_dizin.filePath(u"pki/leaf.pem"_s),
                        m_dizin.filePath(u"pki/leaf.key"_s), dosya.fileName()});
        ASSERT_TRUE(m_portal.waitForStarted(5000));
        ASSERT_TRUE(dongude(
            [&] {
                return m_portal.readAll().contains("listening") ||
                       m_portal.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(10)));
        ASSERT_EQ(m_portal.state(), QProcess::Running) << "portal could not take port 443";
    }

    // One page load (`yol` with its query) and the page's own report; `her`
    // runs at every turn while the page works.
    Json sayfa(const QString &site, const QString &yol, bool genel,
               const std::function<void()> &her = {},
               std::chrono::seconds sure = std::chrono::seconds(60))
    {
        using namespace Qt::StringLiterals;
        QStringList a{tarayiciBetikleri + u"/cdp_probe.py"_s, u"https://"_s + site + yol};
        if (genel) {
            // The portal as a public site, with the loopback permission a user grants.
            a += {u"--grant"_s, u"loopbackNetwork"_s, u"--"_s,
                  u"--ip-address-space-overrides=127.0.0.1:443=public"_s};
        }
        QProcessEnvironment ortam = m_ortam;
        ortam.insert(u"PROBE_TIMEOUT"_s, QString::number(sure.count()));
        const Cikti c = calistir(u"python3"_s, a, ortam, sure + std::chrono::seconds(20), her);
        const QList<QByteArray> satirlar = c.cikti.trimmed().split('\n');
        const Json j = Json::parse(satirlar.last().begin(), satirlar.last().end(), nullptr, false);
        EXPECT_TRUE(j.is_object() && j.contains("result") && j["result"].is_object())
            << c.cikti.toStdString() << c.hata.toStdString();
        return j.value("result", Json());
    }

    // The envelope a call of the page read.
    static Json zarf(const Json &cagri)
    {
        return Json::parse(cagri.value("body", std::string()), nullptr, false);
    }

private:
    void sertifikalariHazirla()
    {
        using namespace Qt::StringLiterals;
        const QString pki = m_dizin.filePath(u"pki"_s);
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
        const QString db = u"sql:"_s + m_dizin.filePath(u"home/.pki/nssdb"_s);
        ASSERT_EQ(calistir(u"certutil"_s, {u"-N"_s, u"-d"_s, db, u"--empty-password"_s}).kod, 0);
        ASSERT_EQ(calistir(u"certutil"_s, {u"-A"_s, u"-d"_s, db, u"-n"_s, u"mirvane-ca"_s, u"-t"_s,
                                           u"C,,"_s, u"-i"_s, pki + u"/ca.pem"_s})
                      .kod,
                  0);
    }

    QTemporaryDir m_dizin;
    QProcessEnvironment m_ortam = QProcessEnvironment::systemEnvironment();
    QLockFile m_kilit{QStringLiteral("/tmp/mirvane-443.kilit")};
    QProcess m_portal;
};

} // namespace mirvane::test
