#pragma once

#include "hata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace mirvane {

struct SecilenDosya {
    QString ad; // name without folder
    QByteArray baytlar;
    QString yol = {}; // the full path when the file came from one
};

// The answer to "this document has unsaved changes".
enum class KayitCevabi { kaydet, kaydetme, vazgec };

// The modal questions the program asks: native file dialogs and yes/no
// questions. The program uses Qt's dialogs; tests give the next answers.
// A cancelled dialog is an absent result, never an error.
class Diyaloglar {
public:
    virtual ~Diyaloglar() = default;

    // Several files of any type, read in the order picked; empty when cancelled.
    // A picked file that cannot be read throws Hata.
    virtual QCoro::Task<QList<SecilenDosya>> dosyalarSec(QString baslik) = 0;

    // Writes the bytes under a name the user confirms, whole or not at all
    // (an old file there stays as it was when writing fails); the saved path,
    // or absent when cancelled. A failed write throws Hata with the reason in
    // Turkish.
    virtual QCoro::Task<std::optional<QString>> kaydet(QByteArray baytlar, QString baslik,
                                                       QString onerilenAd) = 0;

    virtual QCoro::Task<std::optional<QString>> klasorSec(QString baslik) = 0;

    // True only when the user picks the `evet` button.
    virtual QCoro::Task<bool> sor(QString baslik, QString metin, QString hayir, QString evet) = 0;

    // "Kaydet" (the default), "Kaydetme" or "Vazgeç" (also Esc and closing
    // the dialog) about a document with unsaved changes.
    virtual QCoro::Task<KayitCevabi> kaydedilsinMi(QString baslik, QString metin) = 0;
};

} // namespace mirvane
