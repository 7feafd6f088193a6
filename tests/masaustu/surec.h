/*
 * Runs one outside program to completion and returns its exit code and UTF-8 decoded output and
 * error in a SurecSonucu. kod stays -1 when the program cannot start within 10 s, outlives sure,
 * or crashes; in the first two cases hata holds a message.
 */
#pragma once

// Runs outside programs for the desktop tests.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace mirvane::test {

struct SurecSonucu {
    int kod = -1;
    QString cikti;
    QString hata;
};

inline SurecSonucu
surecCalistir(const QString &program, const QStringList &argumanlar,
              const QProcessEnvironment &ortam = QProcessEnvironment::systemEnvironment(),
              int sure = 120000)
{
    QProcess surec;
    surec.setProcessEnvironment(ortam);
    surec.start(program, argumanlar);
    SurecSonucu sonuc;
    if (!surec.waitForStarted(10000)) {
        sonuc.hata = program + QStringLiteral(" başlatılamadı: ") + surec.errorString();
        return sonuc;
    }
    // On timeout the child is killed and awaited, so it never outlives the call, and its output is
    // dropped.
    if (!surec.waitForFinished(sure)) {
        surec.kill();
        surec.waitForFinished();
        sonuc.hata = program + QStringLiteral(" zamanında bitmedi");
        return sonuc;
    }
    sonuc.kod = surec.exitStatus() == QProcess::NormalExit ? surec.exitCode() : -1;
    sonuc.cikti = QString::fromUtf8(surec.readAllStandardOutput());
    sonuc.hata += QString::fromUtf8(surec.readAllStandardError());
    return sonuc;
}

} // namespace mirvane::test
