#pragma once

#include "altyapi/diyaloglar.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace mirvane::test {

// Dialogs that give the answers a test queued and remember what was asked.
// With no answer queued a dialog counts as cancelled.
class SahteDiyaloglar : public Diyaloglar {
public:
    struct Kayit {
        QString baslik;
        QString onerilenAd;
        QByteArray baytlar;
    };

    QQueue<QList<SecilenDosya>> secimler;
    QQueue<std::optional<QString>> kayitYollari;
    QQueue<QString> kayitHatalari; // a non-empty entry makes that save fail
    QQueue<bool> cevaplar;

    QStringList sorulanlar; // titles of every dialog opened, in order
    QList<Kayit> kayitlar;

    QCoro::Task<QList<SecilenDosya>> dosyalarSec(QString baslik) override
    {
        sorulanlar << baslik;
        co_return secimler.isEmpty() ? QList<SecilenDosya>() : secimler.dequeue();
    }

    QCoro::Task<std::optional<QString>> kaydet(QByteArray baytlar, QString baslik,
                                               QString onerilenAd) override
    {
        sorulanlar << baslik;
        kayitlar.append({baslik, onerilenAd, baytlar});
        if (!kayitHatalari.isEmpty()) {
            const QString hata = kayitHatalari.dequeue();
            if (!hata.isEmpty())
                throw Hata(hata);
        }
        co_return kayitYollari.isEmpty() ? std::nullopt : kayitYollari.dequeue();
    }

    QCoro::Task<std::optional<QString>> klasorSec(QString baslik) override
    {
        sorulanlar << baslik;
        co_return std::nullopt;
    }

    QCoro::Task<bool> sor(QString baslik, QString, QString, QString) override
    {
        sorulanlar << baslik;
        co_return cevaplar.isEmpty() ? false : cevaplar.dequeue();
    }
};

} // namespace mirvane::test
