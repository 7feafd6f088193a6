#pragma once

#include <QStringList>

namespace mirvane::arac {

// Each subcommand takes its arguments (after its own name) and returns the
// process exit code: 0 all well, 1 some input failed, 2 wrong usage.
int udfKomutu(const QStringList &argumanlar);
int turKomutu(const QStringList &argumanlar);
int onizleKomutu(const QStringList &argumanlar);
int imzaKomutu(const QStringList &argumanlar);
// 0 only when every file has at least one signer and every signer is valid.
int dogrulaKomutu(const QStringList &argumanlar);
int yazKomutu(const QStringList &argumanlar);
int pdfKomutu(const QStringList &argumanlar);
// One line per reader; 1 when a card could not be read or there is no reader.
int kartKomutu(const QStringList &argumanlar);
// 0 only when every file was signed and its output written.
int imzalaKomutu(const QStringList &argumanlar);

} // namespace mirvane::arac
