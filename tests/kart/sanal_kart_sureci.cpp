/*
 * Runs the virtual card program as a child process on a vpcd port, then polls pcscd's reader scan
 * until the card appears or goes. The scan coroutine is driven to completion synchronously, and
 * its error message decides pcscdDurumu's verdict. SanalKart gathers the child's stdout in a byte
 * buffer and splits it into lines. Startup waits for a "hazır" line naming the profile and port,
 * and the log and command list are read from those same lines. Stopping ends the process and then
 * waits for the reader to empty, so the next card starts on a free reader.
 */
#include "sanal_kart_sureci.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace mirvane::test {
namespace {

// A thrown Hata becomes its message plus an empty list, so callers tell a failed scan from no
// readers only through hata.
QCoro::Task<QList<OkuyucuBilgisi>> tara(QString *hata)
{
    QString mesaj;
    try {
        QList<OkuyucuBilgisi> liste = co_await KartErisim::okuyucular();
        co_return liste;
    } catch (const Hata &h) {
        mesaj = h.mesaj();
    }
    if (hata)
        *hata = mesaj;
    co_return QList<OkuyucuBilgisi>{};
}

} // namespace

QString okuyucuAdi(int port)
{
    // The reader index is the offset from vpcdPortu, written as two zero-padded decimal digits:
    // port 35964 gives "Virtual PCD 00 01".
    return u"Virtual PCD 00 %1"_s.arg(port - vpcdPortu, 2, 10, QChar(u'0'));
}

QList<OkuyucuBilgisi> okuyucuTara(QString *hata)
{
    // Blocks, running the event loop, until the scan coroutine finishes.
    return QCoro::waitFor(tara(hata));
}

QString pcscdDurumu()
{
    QString hata;
    const QList<OkuyucuBilgisi> liste = okuyucuTara(&hata);
    // A failed scan is reported first; only a reachable pcscd gets its reader names checked.
    if (!hata.isEmpty())
        return u"pcscd'ye ulaşılamadı (%1). Kart testleri pcscd ve vpcd sanal okuyucusu ister: "
               u"./test.sh onu başlatır."_s.arg(hata);
    QStringList adlar;
    for (const OkuyucuBilgisi &o : liste)
        adlar.append(o.okuyucu);
    // Both readers, for vpcdPortu and the port after it, must be present.
    if (!adlar.contains(okuyucuAdi(vpcdPortu)) || !adlar.contains(okuyucuAdi(vpcdPortu + 1)))
        return u"pcscd çalışıyor ama vpcd sanal okuyucuları yok (okuyucular: %1). "
               u"vsmartcard-vpcd kurulu olmalı; ./test.sh pcscd'yi onunla başlatır."_s.arg(
                   adlar.join(u", "_s));
    return {};
}

// Polls every 40 ms. It returns true as soon as the named reader has an ATR (var true) or has none
// (var false). It returns false when sureMs runs out, including when that reader never appears.
bool kartBekle(const QString &okuyucu, bool var, int sureMs)
{
    QElapsedTimer sure;
    sure.start();
    while (sure.elapsed() < sureMs) {
        for (const OkuyucuBilgisi &o : okuyucuTara()) {
            if (o.okuyucu == okuyucu && o.atr.has_value() == var)
                return true;
        }
        QThread::msleep(40);
    }
    return false;
}

SanalKart::SanalKart(const QString &profil, const QStringList &ekler, int port) : m_port(port)
{
    m_hata = pcscdDurumu();
    if (!m_hata.isEmpty())
        return;
    // The reader must be empty before a new card starts, using the default 30 s wait.
    if (!kartBekle(okuyucu(), false)) {
        m_hata = okuyucu() + u" okuyucusunda önceki bir kart kalmış"_s;
        return;
    }
    QStringList argumanlar{u"--profil"_s,
                           profil,
                           u"--port"_s,
                           QString::number(port),
                           u"--gunluk"_s,
                           u"--sertifika-yaz"_s,
                           m_dizin.filePath(u"sertifika.der"_s)};
    argumanlar += ekler;
    // Now and then pcscd's virtual reader takes a new card's connection but
    // never reports the card, for as long as one waits; a card that connects
    // again is seen at once.
    for (int deneme = 0; deneme < 3; ++deneme) {
        if (!baslat(profil, argumanlar))
            return;
        // Each attempt waits only 10 s, shorter than the default.
        if (kartBekle(okuyucu(), true, 10000)) {
            m_hata.clear();
            return;
        }
        m_hata = u"pcscd sanal kartı görmedi"_s;
        durdur();
        m_satirlar.clear();
        m_tampon.clear();
    }
}

bool SanalKart::baslat(const QString &profil, const QStringList &argumanlar)
{
    m_surec.setProcessChannelMode(QProcess::SeparateChannels);
    m_surec.start(QStringLiteral(MIRVANE_SANAL_KART), argumanlar);
    if (!m_surec.waitForStarted(5000)) {
        m_hata = u"sanal_kart başlatılamadı: "_s + m_surec.errorString();
        return false;
    }
    QElapsedTimer sure;
    sure.start();
    // Reads stdout in steps of up to 100 ms until the ready line with this profile and port
    // appears. It gives up after 20 s, or once the process has ended, and reports the process's
    // stderr.
    while (!m_satirlar.contains(u"hazır %1 %2"_s.arg(profil).arg(m_port))) {
        if (sure.elapsed() > 20000 || m_surec.state() == QProcess::NotRunning) {
            m_hata =
                u"sanal_kart hazır olmadı: "_s + QString::fromUtf8(m_surec.readAllStandardError());
            return false;
        }
        m_surec.waitForReadyRead(100);
        oku();
    }
    return true;
}

SanalKart::~SanalKart()
{
    durdur();
}

void SanalKart::durdur()
{
    // terminate comes first; kill is used only if the process has not finished within 5 s.
    if (m_surec.state() != QProcess::NotRunning) {
        m_surec.terminate();
        if (!m_surec.waitForFinished(5000)) {
            m_surec.kill();
            m_surec.waitForFinished(5000);
        }
    }
    // The last output is read before waiting, so gunluk still holds everything printed before the
    // stop.
    oku();
    // Returns once pcscd shows the reader empty, or after the 30 s default.
    kartBekle(okuyucu(), false);
}

QByteArray SanalKart::sertifika() const
{
    QFile f(m_dizin.filePath(u"sertifika.der"_s));
    // Empty when the card has not written the file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SanalKart::oku()
{
    // Reads the pipe only while the process's channels are open; either way, the bytes already
    // buffered are split.
    if (m_surec.openMode() != QIODevice::NotOpen)
        m_tampon += m_surec.readAllStandardOutput();
    qsizetype son;
    // A trailing partial line stays in m_tampon until its newline arrives.
    while ((son = m_tampon.indexOf('\n')) >= 0) {
        m_satirlar.append(QString::fromUtf8(m_tampon.left(son)));
        m_tampon.remove(0, son + 1);
    }
}

QStringList SanalKart::gunluk()
{
    // The card prints before it answers, so what it printed is already in the pipe.
    while (m_surec.state() != QProcess::NotRunning && m_surec.waitForReadyRead(30))
        oku();
    // A final read splits whatever arrived before the loop stopped, whether the process ended or
    // 30 ms passed with no data.
    oku();
    return m_satirlar;
}

QStringList SanalKart::komutlar()
{
    QStringList k;
    // Goes through gunluk, so the pipe is drained first and every command answered so far is
    // counted.
    for (const QString &s : gunluk()) {
        if (s.startsWith(u"> "))
            k.append(s.mid(2));
    }
    return k;
}

} // namespace mirvane::test
