#pragma once

#include "altyapi/diyaloglar.h"
#include "cekirdek/dosya_oku_io.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace mirvane::test {

// Dialogs that give the answers a test queued and remember what was asked.
// With no answer queued a dialog counts as cancelled. A save writes the
// bytes to the queued path as the program's own dialog does.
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
    QQueue<std::optional<QString>> klasorler;
    QQueue<KayitCevabi> kayitCevaplari;

    QStringList sorulanlar;      // titles of every dialog opened, in order
    QStringList sorulanMetinler; // texts of the unsaved-changes questions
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
        if (kayitYollari.isEmpty())
            co_return std::nullopt;
        const std::optional<QString> yol = kayitYollari.dequeue();
        if (yol) {
            const QString neden = yolaYaz(*yol, baytlar);
            if (!neden.isEmpty())
                throw Hata(neden);
        }
        co_return yol;
    }

    QCoro::Task<std::optional<QString>> klasorSec(QString baslik) override
    {
        sorulanlar << baslik;
        co_return klasorler.isEmpty() ? std::nullopt : klasorler.dequeue();
    }

    QCoro::Task<bool> sor(QString baslik, QString, QString, QString) override
    {
        sorulanlar << baslik;
        co_return cevaplar.isEmpty() ? false : cevaplar.dequeue();
    }

    QCoro::Task<KayitCevabi> kaydedilsinMi(QString baslik, QString metin) override
    {
        sorulanlar << baslik;
        sorulanMetinler << metin;
        co_return kayitCevaplari.isEmpty() ? KayitCevabi::vazgec : kayitCevaplari.dequeue();
    }
};

} // namespace mirvane::test
