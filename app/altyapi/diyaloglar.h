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
    QString yol = {}; // where it was read from
};

// The modal questions the program asks: native file dialogs and yes/no
// questions. The program uses Qt's dialogs; tests give the next answers.
// A cancelled dialog is an absent result, never an error.
class Diyaloglar {
public:
    virtual ~Diyaloglar() = default;

    // Several files of any type, read in the order picked; empty when cancelled.
    // A picked file that cannot be read throws Hata.
    virtual QCoro::Task<QList<SecilenDosya>> dosyalarSec(QString baslik) = 0;

    // Writes the bytes under a name the user confirms; the saved path, or
    // absent when cancelled. A failed write throws Hata with the reason.
    virtual QCoro::Task<std::optional<QString>> kaydet(QByteArray baytlar, QString baslik,
                                                       QString onerilenAd) = 0;

    virtual QCoro::Task<std::optional<QString>> klasorSec(QString baslik) = 0;

    // True only when the user picks the `evet` button.
    virtual QCoro::Task<bool> sor(QString baslik, QString metin, QString hayir, QString evet) = 0;
};

} // namespace mirvane
