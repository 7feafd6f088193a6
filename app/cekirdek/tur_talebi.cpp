/*
 * Reports a file of an unrecognised kind to a server endpoint built from a configured address,
 * sending only derived facts: a cleaned extension, the byte count, a coarse class from kabaSinif,
 * the platform and a fixed source tag. turTalebiGonder builds the JSON body with govde, posts it
 * through a network manager of its own and waits at most sureSiniri. It resolves to true only when
 * the reply finishes with no network error and status 200. A timeout, a reply destroyed during the
 * wait, or any exception gives false.
 */
#include "tur_talebi.h"

#include "altyapi/ayarlar.h"
#include "dosya_turu.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace mirvane {
namespace {

// One bound serves both Qt's transfer timeout and the coroutine's wait, so neither outlasts the
// other.
constexpr auto sureSiniri = 6s;

// Keeps only lowercase ASCII letters and digits, at most 12 of them; an extension "x-ml" is sent
// as "xml".
QString uz(const QString &ad)
{
    static const QRegularExpression yabanci(u"[^a-z0-9]"_s);
    return uzanti(ad).remove(yabanci).left(12);
}

// Elsewhere the kernel type Qt reports, such as "linux" or "darwin".
QString platform()
{
#ifdef Q_OS_WIN
    return u"windows"_s;
#else
    return QSysInfo::kernelType();
#endif
}

QByteArray govde(const QByteArray &veri, const QString &ad)
{
    // ordered_json dumps the keys in the order they are set here.
    nlohmann::ordered_json j;
    j["uzanti"] = uz(ad).toStdString();
    j["boyut"] = veri.size();
    j["sinif"] = kabaSinif(veri).toStdString();
    j["platform"] = platform().toStdString();
    j["kaynak"] = "masaustu";
    return QByteArray::fromStdString(j.dump());
}

} // namespace

QCoro::Task<bool> turTalebiGonder(QByteArray veri, QString ad)
{
    try {
        const QUrl adres(sunucuAdresi(Ayar::ureticiSitesi) + u"/api/tur-talebi.php"_s);
        QNetworkRequest istek(adres);
        istek.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        istek.setRawHeader("X-Mirvane", "1");
        istek.setTransferTimeout(int(std::chrono::milliseconds(sureSiniri).count()));

        // One manager per report: reports are rare and nothing is shared.
        auto ag = std::make_unique<QNetworkAccessManager>();
        // The QPointer turns null if the reply is destroyed while the coroutine waits, which is
        // checked right after the wait.
        QPointer<QNetworkReply> yanit = ag->post(istek, govde(veri, ad));
        const bool bitti = co_await qCoro(yanit.get()).waitForFinished(sureSiniri);
        if (!yanit)
            co_return false;
        // A wait that ran out leaves the transfer running: it is aborted before returning.
        if (!bitti) {
            yanit->abort();
            co_return false;
        }
        const QVariant durum = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply without a status attribute gives toInt() 0, so it counts as failure.
        co_return yanit->error() == QNetworkReply::NoError &&durum.toInt() == 200;
    } catch (...) {
        // Any exception, from building the body or from the network layer, ends as false rather
        // than escaping the task.
        co_return false;
    }
}

} // namespace mirvane
