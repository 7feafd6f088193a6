#include "dosya_oku_io.h"

#include "altyapi/arkada.h"
#include "altyapi/hata.h"
#include "altyapi/sinirlar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Qt's own error strings are English; the user reads this instead.
QString neden(QFileDevice::FileError hata)
{
    switch (hata) {
    case QFileDevice::PermissionsError:
        return u"erişim izni yok"_s;
    case QFileDevice::ReadError:
        return u"okuma hatası"_s;
    case QFileDevice::WriteError:
        return u"yazma hatası"_s;
    case QFileDevice::ResourceError:
        return u"diskte yer ya da sistem kaynağı kalmadı"_s;
    case QFileDevice::RenameError:
        return u"yeni dosya eskisinin yerine konamadı"_s;
    case QFileDevice::OpenError:
        return u"açılamadı"_s;
    default:
        return u"giriş/çıkış hatası"_s;
    }
}

QString boyutSiniri()
{
    return u"Dosya çok büyük (sınır %1 MB): "_s.arg(sinir::dosyaOkuma / sinir::MiB);
}

// Why a path that is there cannot be read as a file; empty when it can.
QString okunamazNedeni(const QFileInfo &bilgi, const QString &yol)
{
    if (bilgi.isDir())
        return u"Bu bir klasör, dosya değil: "_s + yol;
    if (!bilgi.isFile())
        return u"Yalnız normal dosyalar açılır (aygıt, boru ya da soket değil): "_s + yol;
    return {};
}

// Nothing for a missing file; the reason, as an error, for one that cannot be
// read.
std::optional<QByteArray> oku(const QString &yol)
{
    const QFileInfo bilgi(yol);
    if (!bilgi.exists()) {
        // A name that was not UTF-8 reached us with its bad bytes replaced.
        if (yol.contains(QChar::ReplacementCharacter))
            throw Hata(u"Dosya adı geçerli UTF-8 değil; dosya bu adla açılamıyor: "_s + yol);
        return std::nullopt;
    }
    if (QString neden = okunamazNedeni(bilgi, yol); !neden.isEmpty())
        throw Hata(neden);
    // The size first: a huge file is refused before any byte is read.
    if (bilgi.size() > sinir::dosyaOkuma)
        throw Hata(boyutSiniri() + yol);

    QFile dosya(yol);
    auto hata = [&] {
        return Hata(u"Dosya okunamadı: "_s + yol + u" ("_s + neden(dosya.error()) + u")"_s);
    };
    if (!dosya.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw hata();
    // One byte beyond the stated size shows a file that grew (or a /proc
    // file that states none); it is then read on, up to the limit.
    QByteArray bayt(bilgi.size() + 1, Qt::Uninitialized);
    qint64 n = 0;
    for (;;) {
        if (n == bayt.size()) {
            if (n > sinir::dosyaOkuma)
                throw Hata(boyutSiniri() + yol);
            bayt.resize(std::min<qint64>(sinir::dosyaOkuma + 1, n * 2 + 4096));
        }
        const qint64 okunan = dosya.read(bayt.data() + n, bayt.size() - n);
        if (okunan < 0)
            throw hata();
        if (okunan == 0)
            break;
        n += okunan;
    }
    if (n > sinir::dosyaOkuma)
        throw Hata(boyutSiniri() + yol);
    bayt.truncate(n);
    return bayt;
}

// Why a write failed, in words the user can act on; the platform's own text is
// English and names no file.
QString yazmaHatasi(const QString &yol, const QFileDevice &dosya, bool acildi)
{
    const QFileInfo hedef(yol);
    const QFileInfo klasor(hedef.absolutePath());
    if (!klasor.isDir())
        return u"Klasör bulunamadı: "_s + klasor.absoluteFilePath();
    if (hedef.isDir())
        return u"Bu adda bir klasör var: "_s + yol;
    if (!acildi) {
        if (hedef.exists() && !hedef.isWritable())
            return u"Dosya yazmaya kapalı: "_s + yol;
        return u"Bu klasöre yazılamıyor (izin yok ya da salt okunur): "_s +
               klasor.absoluteFilePath();
    }
    // QSaveFile removes its temporary file: nothing half-written is left.
    const QString eskisi = hedef.exists() ? u" Eski dosya olduğu gibi duruyor."_s : QString();
    if (dosya.error() == QFileDevice::RenameError)
        return u"Dosya yerine konamadı: "_s + yol + u'.' + eskisi;
    return u"Dosya yazılamadı (disk dolu ya da çıkarılmış olabilir): "_s + yol + u'.' + eskisi;
}

} // namespace

QString yolaYaz(const QString &yol, const QByteArray &baytlar)
{
    // Renaming a temporary over a device or a pipe would replace it.
    const QFileInfo hedef(yol);
    if (hedef.exists() && !hedef.isDir() && !hedef.isFile())
        return u"Yalnız normal dosyalara yazılır (aygıt, boru ya da soket değil): "_s + yol;
    // A temporary file beside the target, renamed over it only when whole.
    QSaveFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly))
        return yazmaHatasi(yol, dosya, false);
    if (dosya.write(baytlar) != baytlar.size() || !dosya.commit())
        return yazmaHatasi(yol, dosya, true);
    return {};
}

QCoro::Task<std::optional<QByteArray>> yoldanOku(QString yol)
{
    QCoro::Task<std::optional<QByteArray>> okuma = arkadaCalistir([yol] { return oku(yol); });
    std::optional<QByteArray> bayt = co_await okuma;
    co_return bayt;
}

QString numaraliAd(const QString &ad, int k)
{
    const qsizetype nokta = ad.lastIndexOf(u'.');
    const QString ek = u" ("_s + QString::number(k) + u')';
    if (nokta <= 0)
        return ad + ek;
    return ad.left(nokta) + ek + ad.mid(nokta);
}

namespace {

QString klasordeYaz(const QString &klasor, const QString &ad, const QByteArray &baytlar)
{
    // The name comes with a document; it must not lead out of the folder.
    if (ad.isEmpty() || ad == u"." || ad == u".." || ad.contains(u'/') || ad.contains(u'\\'))
        throw Hata(u"Dosya adı kullanılamaz: "_s + ad);
    const QDir dizin(klasor);
    if (!dizin.exists())
        throw Hata(u"Klasör bulunamadı: "_s + klasor);
    QString yol = dizin.filePath(ad);
    for (int k = 2; QFileInfo::exists(yol) || QFileInfo(yol).isSymLink(); ++k)
        yol = dizin.filePath(numaraliAd(ad, k));
    if (const QString hata = yolaYaz(yol, baytlar); !hata.isEmpty())
        throw Hata(hata);
    return yol;
}

} // namespace

QCoro::Task<QString> klasoreYaz(QString klasor, QString ad, QByteArray baytlar)
{
    QCoro::Task<QString> yazim =
        arkadaCalistir([klasor, ad, baytlar] { return klasordeYaz(klasor, ad, baytlar); });
    QString yol = co_await yazim;
    co_return yol;
}

std::optional<QByteArray> yoldanOkuHemen(const QString &yol)
{
    return oku(yol);
}

} // namespace mirvane
