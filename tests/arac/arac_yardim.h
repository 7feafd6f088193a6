/*
 * Starts the mirvane-arac binary, feeds it standard input, optionally swaps its environment, and
 * collects its exit code, standard error, standard output and the output lines that parse as JSON.
 */
#pragma once

// Runs the real mirvane-arac binary and reads its JSON lines.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mirvane::test {

using Json = nlohmann::ordered_json;

struct AracSonucu {
    int kod = -1;
    std::vector<Json> satirlar;
    QString hataCiktisi;
    QString cikti;
};

// `girdi` goes to standard input (closed after it); `ortam` replaces the
// environment when given.
inline AracSonucu calistir(const QStringList &argumanlar, const QByteArray &girdi = {},
                           const std::optional<QProcessEnvironment> &ortam = std::nullopt)
{
    QProcess surec;
    if (ortam)
        surec.setProcessEnvironment(*ortam);
    surec.start(QStringLiteral(MIRVANE_ARAC), argumanlar);
    // Closing the write channel gives the tool end-of-file, even when `girdi` is empty.
    surec.write(girdi);
    surec.closeWriteChannel();
    EXPECT_TRUE(surec.waitForFinished(60000));
    AracSonucu sonuc;
    sonuc.kod = surec.exitCode();
    sonuc.hataCiktisi = QString::fromUtf8(surec.readAllStandardError());
    sonuc.cikti = QString::fromUtf8(surec.readAllStandardOutput());
    for (const QString &satir : sonuc.cikti.split(u'\n', Qt::SkipEmptyParts)) {
        // A line that fails to parse is dropped, so indexes into `satirlar` count only JSON lines.
        try {
            sonuc.satirlar.push_back(Json::parse(satir.toStdString()));
        } catch (...) {
        }
    }
    return sonuc;
}

// ordered_json keeps insertion order, so the keys come back in the order the tool wrote them.
// Tests compare that order exactly.
inline std::vector<std::string> anahtarlar(const Json &nesne)
{
    std::vector<std::string> sonuc;
    for (const auto &[anahtar, deger] : nesne.items())
        sonuc.push_back(anahtar);
    return sonuc;
}

} // namespace mirvane::test
