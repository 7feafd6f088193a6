#include "son_belgeler.h"

#include "altyapi/ayarlar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <shlobj.h>
#endif

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString anahtar = u"belgeler"_s;

// The desktop's own list of recent files. Windows has one the shell keeps;
// Qt offers no such hook on Linux, and the GTK list (recently-used.xbel) is
// left to the programs that own it.
void masaustuneBildir([[maybe_unused]] const QString &yol)
{
#ifdef Q_OS_WIN
    const QString yerel = QDir::toNativeSeparators(yol);
    SHAddToRecentDocs(SHARD_PATHW, reinterpret_cast<const wchar_t *>(yerel.utf16()));
#endif
}

} // namespace

QString SonBelgeler::varsayilanDosya()
{
    return QDir(mirvaneKlasoru()).filePath(u"son_belgeler.json"_s);
}

SonBelgeler::SonBelgeler(QString dosya) : m_dosya(std::move(dosya))
{
    QFile okunan(m_dosya);
    // Ten paths are a few kilobytes; anything large is not ours.
    if (!okunan.open(QIODevice::ReadOnly) || okunan.size() > 256 * 1024)
        return;
    const QJsonArray liste = QJsonDocument::fromJson(okunan.readAll()).object()[anahtar].toArray();
    for (const QJsonValue &deger : liste) {
        const QString yol = deger.toString();
        if (!yol.isEmpty() && !m_yollar.contains(yol) && m_yollar.size() < enFazla)
            m_yollar.append(yol);
    }
}

void SonBelgeler::ekle(const QString &yol)
{
    const QString mutlak = QFileInfo(yol).absoluteFilePath();
    m_yollar.removeAll(mutlak);
    m_yollar.prepend(mutlak);
    while (m_yollar.size() > enFazla)
        m_yollar.removeLast();
    yaz();
    masaustuneBildir(mutlak);
}

void SonBelgeler::yaz() const
{
    QDir().mkpath(QFileInfo(m_dosya).absolutePath());
    QSaveFile dosya(m_dosya);
    if (!dosya.open(QIODevice::WriteOnly)) {
        qWarning("Son belgeler yazılamadı: %s", qPrintable(dosya.errorString()));
        return;
    }
    const QJsonObject kok{{anahtar, QJsonArray::fromStringList(m_yollar)}};
    dosya.write(QJsonDocument(kok).toJson());
    if (!dosya.commit())
        qWarning("Son belgeler yazılamadı: %s", qPrintable(dosya.errorString()));
}

} // namespace mirvane
