/*
 * Runs the mirvane-arac binary with arguments, collecting its exit code, its standard output, and
 * one parsed JSON value per non-empty output line.
 */
#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mirvane::test {

struct AracCiktisi {
    int kod = -1;
    std::vector<nlohmann::ordered_json> satirlar;
    QString cikti;
};

// Runs the real mirvane-arac and parses each output line as JSON.
inline AracCiktisi araciCalistir(const QStringList &argumanlar)
{
    QProcess surec;
    surec.start(QStringLiteral(MIRVANE_ARAC), argumanlar);
    // EXPECT rather than ASSERT: a timeout is recorded, but the result is still read and returned.
    EXPECT_TRUE(surec.waitForFinished(60000));
    AracCiktisi sonuc;
    sonuc.kod = surec.exitCode();
    sonuc.cikti = QString::fromUtf8(surec.readAllStandardOutput());
    for (const QString &satir : sonuc.cikti.split(u'\n', Qt::SkipEmptyParts))
        sonuc.satirlar.push_back(
            nlohmann::ordered_json::parse(satir.toStdString(), nullptr, false));
    return sonuc;
}

inline std::vector<std::string> anahtarlari(const nlohmann::ordered_json &nesne)
{
    std::vector<std::string> sonuc;
    for (const auto &[anahtar, deger] : nesne.items())
        sonuc.push_back(anahtar);
    return sonuc;
}

} // namespace mirvane::test
