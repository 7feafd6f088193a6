/*
 * Resolves server addresses from a fixed table in which each Ayar has a JSON key, an environment
 * variable name and a built-in default. ayar finds the row, then prefers a non-blank environment
 * value, then a non-blank string from ayarlar.json in mirvaneKlasoru, then the default.
 * sunucuAdresi turns that value into a base URL. The settings file is read again on every call, so
 * edits apply without a restart.
 */
#include "ayarlar.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>
#include <optional>
#include <span>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

struct AyarTanimi {
    Ayar anahtar;
    const char *jsonAdi;  // key in ayarlar.json
    const char *ortamAdi; // environment override
    const char *varsayilan;
};

// One line per setting.
constexpr AyarTanimi ayarTablosu[] = {
    {Ayar::edevletPortali, "edevletPortali", "MIRVANE_EDEVLET_PORTALI", "www.turkiye.gov.tr"},
    {Ayar::edevletGirisi, "edevletGirisi", "MIRVANE_EDEVLET_GIRISI", "giris.turkiye.gov.tr"},
    {Ayar::uetsSunucusu, "uetsSunucusu", "MIRVANE_UETS_SUNUCUSU", "uets.ptt.gov.tr"},
    {Ayar::pttKepSunucusu, "pttKepSunucusu", "MIRVANE_PTT_KEP_SUNUCUSU", "webmail.hs01.kep.tr"},
    {Ayar::ureticiSitesi, "ureticiSitesi", "MIRVANE_URETICI_SITESI", "mirvane.com.tr"},
    {Ayar::politikaSunucusu, "politikaSunucusu", "MIRVANE_POLITIKA_SUNUCUSU", "www.eimza.gov.tr"},
    {Ayar::adaletImzaSunucusu, "adaletImzaSunucusu", "MIRVANE_ADALET_IMZA_SUNUCUSU", "eimza.adalet.gov.tr"},
};

const AyarTanimi &tanim(Ayar anahtar)
{
    for (const AyarTanimi &t : std::span(ayarTablosu)) {
        if (t.anahtar == anahtar)
            return t;
    }
    // Every Ayar value needs a row in ayarTablosu; a value without one ends up here.
    Q_UNREACHABLE();
}

std::optional<QString> dosyadakiDeger(const char *jsonAdi)
{
    QFile dosya(QDir(mirvaneKlasoru()).filePath(u"ayarlar.json"_s));
    // A settings file is a few lines; anything large is not ours.
    if (!dosya.open(QIODevice::ReadOnly) || dosya.size() > 1024 * 1024)
        return std::nullopt;
    // With exceptions off, malformed text parses to a discarded value, which is_object rejects, so
    // a broken file means the default is used.
    const nlohmann::json kok = nlohmann::json::parse(dosya.readAll().toStdString(), nullptr, false);
    if (!kok.is_object())
        return std::nullopt;
    const auto deger = kok.find(jsonAdi);
    if (deger == kok.end() || !deger->is_string())
        return std::nullopt;
    const QString metin = QString::fromStdString(deger->get<std::string>()).trimmed();
    if (metin.isEmpty())
        return std::nullopt;
    return metin;
}

} // namespace

QString mirvaneKlasoru()
{
    QString kok = qEnvironmentVariable("APPDATA");
    if (kok.isEmpty())
        kok = qEnvironmentVariable("USERPROFILE");
#ifndef Q_OS_WIN
    if (kok.isEmpty()) {
        kok = qEnvironmentVariable("XDG_CONFIG_HOME");
        // A home of "/" is skipped so that the folder does not land at "/.config".
        if (kok.isEmpty() && !QDir::homePath().isEmpty() && QDir::homePath() != u"/")
            kok = QDir::homePath() + u"/.config"_s;
    }
#endif
    if (kok.isEmpty())
        kok = u"."_s;
    return QDir(kok).filePath(u"Mirvane"_s);
}

QString ayar(Ayar anahtar)
{
    const AyarTanimi &t = tanim(anahtar);
    const QString ortam = qEnvironmentVariable(t.ortamAdi).trimmed();
    if (!ortam.isEmpty())
        return ortam;
    if (auto deger = dosyadakiDeger(t.jsonAdi))
        return *deger;
    return QString::fromUtf8(t.varsayilan);
}

QString sunucuAdresi(Ayar anahtar)
{
    QString deger = ayar(anahtar);
    while (deger.endsWith(u'/'))
        deger.chop(1);
    if (!deger.contains(u"://"))
        deger.prepend(u"https://"_s);
    return deger;
}

} // namespace mirvane
