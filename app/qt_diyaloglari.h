#pragma once

#include "altyapi/diyaloglar.h"

namespace mirvane {

// Qt's own dialogs, window-modal over the main window; they never spin a
// nested event loop: each dialog is opened and its end awaited.
class QtDiyaloglari : public Diyaloglar {
public:
    QCoro::Task<QList<SecilenDosya>> dosyalarSec(QString baslik) override;
    QCoro::Task<std::optional<QString>> kaydet(QByteArray baytlar, QString baslik,
                                               QString onerilenAd) override;
    QCoro::Task<std::optional<QString>> klasorSec(QString baslik) override;
    QCoro::Task<bool> sor(QString baslik, QString metin, QString hayir, QString evet) override;
    QCoro::Task<KayitCevabi> kaydedilsinMi(QString baslik, QString metin) override;
};

} // namespace mirvane
