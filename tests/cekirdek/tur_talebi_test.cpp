/*
 * Tests turTalebiGonder against a local HTTP server that captures one request and then answers
 * 200, answers 500 or never answers. Each test sets MIRVANE_URETICI_SITESI to the server's address
 * and blocks on the coroutine with QCoro::waitFor. It then checks the returned bool together with
 * the request line, headers and JSON body that the server stored. SetUp points APPDATA at a fresh
 * QTemporaryDir, and gtest builds a new fixture for every test. TearDown unsets the site variable
 * so it does not carry over to later tests.
 */
#include "cekirdek/tur_talebi.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// tamam answers 200 with the body "ok". hata500 answers 500 with an empty body. susar stores the
// request and never writes a reply.
enum class Davranis { tamam, hata500, susar };

// A loopback stand-in for the maker's site: records the one request it gets.
class YerelSite : public QObject {
public:
    // listen() with no port lets the system pick a free loopback port, which adres() reads back
    // later.
    explicit YerelSite(Davranis davranis) : m_davranis(davranis)
    {
        m_sunucu.listen(QHostAddress::LocalHost);
        connect(&m_sunucu, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *soket = m_sunucu.nextPendingConnection()) {
                // Parenting each accepted socket to this object ties its lifetime to the server
                // object, which lives on the test's stack.
                soket->setParent(this);
                connect(soket, &QTcpSocket::readyRead, this, [this, soket] { oku(soket); });
            }
        });
    }

    QString adres() const { return u"http://127.0.0.1:%1"_s.arg(m_sunucu.serverPort()); }

    // These are filled only once a whole request has arrived: headers plus Content-Length body
    // bytes. They stay empty if none arrived, and the failure tests use that to tell whether a
    // request was sent.
    QByteArray istekSatiri, baslik, govde;

private:
    // A request may arrive over several readyRead calls, so bytes pile up in m_tampon. The
    // function returns early until both the blank line and the declared body are present. For
    // example, 120 header bytes with Content-Length 5 need 120 + 4 + 5 = 129 buffered bytes.
    void oku(QTcpSocket *soket)
    {
        m_tampon += soket->readAll();
        const qsizetype son = m_tampon.indexOf("\r\n\r\n");
        if (son < 0)
            return;
        baslik = m_tampon.left(son);
        // The header name is matched in lower case, and mid(15) skips the 15 characters of
        // "content-length:". A missing header means a body of 0 bytes.
        const qsizetype uzunluk = [&] {
            for (const QByteArray &satir : baslik.split('\n')) {
                if (satir.toLower().startsWith("content-length:"))
                    return satir.mid(15).trimmed().toLongLong();
            }
            return 0LL;
        }();
        if (m_tampon.size() < son + 4 + uzunluk)
            return;
        istekSatiri = baslik.left(baslik.indexOf("\r\n"));
        govde = m_tampon.mid(son + 4, uzunluk);
        // In susar mode the request is stored but the socket stays open with no reply. This leaves
        // the client to its own time limit.
        if (m_davranis == Davranis::susar)
            return;
        // Each reply states its length and the socket is closed afterwards. The client gets a
        // complete response without waiting for more data.
        soket->write(m_davranis == Davranis::tamam
                         ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                         : "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n");
        soket->disconnectFromHost();
    }

    Davranis m_davranis;
    QTcpServer m_sunucu;
    QByteArray m_tampon;
};

class TurTalebi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_klasor.isValid());
        qputenv("APPDATA", m_klasor.path().toUtf8());
    }
    void TearDown() override { qunsetenv("MIRVANE_URETICI_SITESI"); }

    // QCoro::waitFor runs an event loop until the task finishes. That same loop is what lets
    // YerelSite's slots accept and read the request in this thread.
    static bool gonder(const QString &site, const QByteArray &veri, const QString &ad)
    {
        qputenv("MIRVANE_URETICI_SITESI", site.toUtf8());
        return QCoro::waitFor(turTalebiGonder(veri, ad));
    }

    QTemporaryDir m_klasor;
};

} // namespace

// The five input bytes give boyut 5, and sinif carries the first four as hex after "ikili:". The
// name "Rapor.DOCX#" gives uzanti "docx", lower-cased with the '#' dropped. ordered_json keeps the
// keys in the order they were received, so the key order of the body is checked too.
TEST_F(TurTalebi, GovdeBasliklarVeBasari)
{
    YerelSite site(Davranis::tamam);
    EXPECT_TRUE(gonder(site.adres(), QByteArray::fromHex("0001020304"), u"Rapor.DOCX#"_s));
    EXPECT_EQ(site.istekSatiri, "POST /api/tur-talebi.php HTTP/1.1");
    const QByteArray basliklar = site.baslik.toLower();
    EXPECT_TRUE(basliklar.contains("content-type: application/json")) << basliklar.data();
    EXPECT_TRUE(basliklar.contains("x-mirvane: 1")) << basliklar.data();

    const auto govde = nlohmann::ordered_json::parse(site.govde.toStdString());
    std::vector<std::string> anahtarlar;
    for (const auto &[anahtar, deger] : govde.items())
        anahtarlar.push_back(anahtar);
    EXPECT_EQ(anahtarlar,
              (std::vector<std::string>{"uzanti", "boyut", "sinif", "platform", "kaynak"}));
    EXPECT_EQ(govde["uzanti"], "docx");
    EXPECT_EQ(govde["boyut"], 5);
    EXPECT_EQ(govde["sinif"], "ikili:00010203");
    EXPECT_EQ(govde["kaynak"], "masaustu");
#ifdef Q_OS_WIN
    EXPECT_EQ(govde["platform"], "windows");
#else
    EXPECT_EQ(govde["platform"], QSysInfo::kernelType().toStdString());
#endif
}

TEST_F(TurTalebi, UzantiTemizlenir)
{
    // Three cases are checked: a long extension is cut to 12 characters, a name with no dot gives
    // an empty extension, and "Ş-x_1" keeps only "x1".
    const std::pair<QString, std::string> durumlar[] = {
        {u"dosya.verylongextension123"_s, "verylongexte"},
        {u"noktasiz"_s, ""},
        {u"a.Ş-x_1"_s, "x1"},
    };
    for (const auto &[ad, beklenen] : durumlar) {
        // A new server is made for each case because each one records a single request.
        YerelSite site(Davranis::tamam);
        EXPECT_TRUE(gonder(site.adres(), "metin", ad));
        EXPECT_EQ(nlohmann::json::parse(site.govde.toStdString())["uzanti"], beklenen);
    }
}

TEST_F(TurTalebi, HerBasarisizlikYanlis)
{
    // A 500 counts as failure even though the request reached the server, which the non-empty body
    // shows.
    YerelSite hata(Davranis::hata500);
    EXPECT_FALSE(gonder(hata.adres(), "x", u"a.b"_s));
    EXPECT_FALSE(hata.govde.isEmpty()); // it was asked, and said no

    // A port nobody listens on.
    QTcpServer bos;
    // Listening and then closing yields a loopback port that is known to have been free a moment
    // ago.
    bos.listen(QHostAddress::LocalHost);
    const QString kapali = u"http://127.0.0.1:%1"_s.arg(bos.serverPort());
    bos.close();
    EXPECT_FALSE(gonder(kapali, "x", u"a.b"_s));
    // A URL with no host fails as well.
    EXPECT_FALSE(gonder(u"http://"_s, "x", u"a.b"_s));
}

TEST_F(TurTalebi, CevapsizSiteZamanAsimiylaYanlis)
{
    // The site takes the request and never answers; the report gives up on
    // its own (after its six-second limit) instead of waiting for ever.
    YerelSite site(Davranis::susar);
    EXPECT_FALSE(gonder(site.adres(), "x", u"a.b"_s));
    // The stored body shows the request was sent before the time limit ran out.
    EXPECT_FALSE(site.govde.isEmpty());
}
