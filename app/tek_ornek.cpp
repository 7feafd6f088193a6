#include "tek_ornek.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <optional>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// A command line is a few paths; anything larger is not from Mirvane.
constexpr quint32 enBuyukIleti = 1024 * 1024;
constexpr char onay = '1';

std::optional<QStringList> govdeCoz(const QByteArray &govde)
{
    QStringList argumanlar;
    if (govde.isEmpty())
        return argumanlar;
    if (!govde.endsWith('\0'))
        return std::nullopt;
    for (const QByteArray &parca : govde.chopped(1).split('\0'))
        argumanlar.append(QString::fromUtf8(parca));
    return argumanlar;
}

// The running Mirvane has another current folder: paths go over absolute.
QStringList mutlakYollarla(QStringList argumanlar)
{
    for (QString &a : argumanlar) {
        if (!a.startsWith(u"--"))
            a = QFileInfo(a).absoluteFilePath();
    }
    return argumanlar;
}

enum class Teslim { alindi, baglanamadi, yanitsiz };

Teslim gonder(const QString &yer, const QStringList &argumanlar)
{
    QLocalSocket soket;
    soket.connectToServer(yer);
    if (!soket.waitForConnected(1000))
        return Teslim::baglanamadi;
    soket.write(devirIletisi(argumanlar));
    const QDeadlineTimer sure(10000);
    while (soket.bytesAvailable() < 1) {
        if (sure.hasExpired() || !soket.waitForReadyRead(int(sure.remainingTime())))
            return Teslim::yanitsiz;
    }
    return soket.read(1) == QByteArray(1, onay) ? Teslim::alindi : Teslim::yanitsiz;
}

} // namespace

QByteArray devirIletisi(const QStringList &argumanlar)
{
    QByteArray govde;
    for (const QString &a : argumanlar)
        govde += a.toUtf8() + '\0';
    QByteArray sonuc(4, Qt::Uninitialized);
    qToBigEndian(quint32(govde.size()), sonuc.data());
    return sonuc + govde;
}

std::optional<QStringList> devirIletisiCoz(const QByteArray &ileti)
{
    if (ileti.size() < 4)
        return std::nullopt;
    const quint32 uzunluk = qFromBigEndian<quint32>(ileti.constData());
    if (uzunluk > enBuyukIleti || ileti.size() - 4 != qsizetype(uzunluk))
        return std::nullopt;
    return govdeCoz(ileti.mid(4));
}

QString TekOrnek::kullaniciYeri()
{
#ifdef Q_OS_WIN
    const QString kullanici = qEnvironmentVariable("USERNAME");
    return kullanici.isEmpty() ? QString() : u"mirvane-"_s + kullanici;
#else
    // Qt checks that the folder belongs to the user and is closed to others.
    const QString klasor = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return klasor.isEmpty() ? QString() : QDir(klasor).filePath(u"mirvane.soket"_s);
#endif
}

TekOrnek::TekOrnek(QString yer, QObject *ust) : QObject(ust), m_yer(std::move(yer)) {}

TekOrnek::~TekOrnek() = default;

bool TekOrnek::dinliyor() const
{
    return m_sunucu && m_sunucu->isListening();
}

bool TekOrnek::devret(const QStringList &argumanlar)
{
    if (m_yer.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const QString kilitYolu = QDir(QDir::tempPath()).filePath(m_yer + u".kilit"_s);
#else
    const QString kilitYolu = m_yer + u".kilit"_s;
#endif
    m_kilit = std::make_unique<QLockFile>(kilitYolu);
    // The lock is held for the whole run, so age says nothing; a crashed
    // holder is recognised by its process being gone.
    m_kilit->setStaleLockTime(0);
    const QStringList gidecek = mutlakYollarla(argumanlar);
    const QDeadlineTimer sure(5000);
    do {
        if (m_kilit->tryLock(0)) {
            dinle();
            return false;
        }
        if (m_kilit->error() != QLockFile::LockFailedError)
            break; // no lock can be made there: run on our own
        switch (gonder(m_yer, gidecek)) {
        case Teslim::alindi:
            return true;
        case Teslim::yanitsiz:
            // It may have taken them; sending again could open them twice.
            qWarning("Çalışan Mirvane yanıt vermedi; yeni bir pencere açılıyor.");
            return false;
        case Teslim::baglanamadi:
            break; // the holder may still be starting
        }
        QThread::msleep(100);
    } while (!sure.hasExpired());
    return false;
}

void TekOrnek::dinle()
{
    // Holding the lock means no Mirvane of this user runs: a socket that is
    // there was left by a crashed run.
    QLocalServer::removeServer(m_yer);
    m_sunucu = new QLocalServer(this);
    m_sunucu->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_sunucu, &QLocalServer::newConnection, this, &TekOrnek::baglantiGeldi);
    if (!m_sunucu->listen(m_yer))
        qWarning("Mirvane yerel soketi açılamadı: %s", qPrintable(m_sunucu->errorString()));
}

void TekOrnek::baglantiGeldi()
{
    while (QLocalSocket *soket = m_sunucu->nextPendingConnection()) {
        connect(soket, &QLocalSocket::disconnected, soket, &QObject::deleteLater);
        connect(soket, &QLocalSocket::readyRead, this, [this, soket] { oku(soket); });
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(10000, soket, [soket] { soket->abort(); });
        oku(soket);
    }
}

void TekOrnek::oku(QLocalSocket *soket)
{
    if (soket->bytesAvailable() < 4)
        return;
    const QByteArray bas = soket->peek(4);
    const quint32 uzunluk = qFromBigEndian<quint32>(bas.constData());
    if (uzunluk > enBuyukIleti) {
        soket->abort();
        return;
    }
    if (soket->bytesAvailable() < 4 + qint64(uzunluk))
        return;
    const std::optional<QStringList> argumanlar = devirIletisiCoz(soket->read(4 + uzunluk));
    if (!argumanlar) {
        soket->abort();
        return;
    }
    soket->write(QByteArray(1, onay));
    soket->disconnectFromServer();
    Q_EMIT argumanlarGeldi(*argumanlar);
}

} // namespace mirvane
