#pragma once

#include "kart_pin.h"
#include "pcsc_io.h"
#include "uyum.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mirvane {

struct Pkcs15Dizini;

// One response: data without the status word, and the status word.
struct Yanit {
    QByteArray veri;
    quint16 sw = 0;
};

// One line (or a two-line text) per logged event.
using KartGunlugu = std::function<void(const QString &)>;

// The card as the signing code sees it: an APDU channel, the current layout
// and a log. Every operation awaits the card's answer before the next command;
// the object must outlive the operations it runs.
class Kart {
public:
    Kart(std::shared_ptr<ApduKanali> kanal, KartDuzeni duzen, KartGunlugu gunluk = {});

    ApduKanali &kanal() const { return *m_kanal; }
    const KartDuzeni &duzen() const { return m_duzen; }
    void duzenAyarla(KartDuzeni duzen) { m_duzen = std::move(duzen); }

    // Logs the command and the answer unless `sessiz`.
    QCoro::Task<Yanit> gonder(QByteArray komut, bool sessiz = false);
    // SELECT by path, trying the forms cards differ in; absent when none took.
    QCoro::Task<std::optional<Yanit>> sec(QByteArray yol);
    QCoro::Task<bool> uygulamaSec();
    QCoro::Task<QByteArray> oku(int enFazla);
    QCoro::Task<QByteArray> sertifikaOku();
    // Absent when the layout cannot report it; 99 when already verified.
    QCoro::Task<std::optional<int>> kalanHak();
    // VERIFY; the PIN bytes never reach the log. `pin` must outlive the call.
    QCoro::Task<quint16> pinGonder(const PinBaytlari &pin);
    // Only a transport failure (card removed, reader gone) comes through.
    QCoro::Task<> yokla();
    QCoro::Task<> ozelAnahtarDizini();

    // Layout from the card's PKCS#15 directory, without a PIN; on success it
    // becomes the card's layout.
    QCoro::Task<std::optional<KartDuzeni>> kesfet();
    // Layout from an IDPrime card's container directory, without a PIN.
    QCoro::Task<std::optional<KartDuzeni>> idprimeKesfet(QString model);

    // Tries the signing command forms in a fixed order, with the PIN already
    // verified, and gives the first answer `dogrulayici` accepts.
    QCoro::Task<std::optional<QByteArray>>
    imzaBul(QByteArray digestInfo, QByteArray ozet,
            std::function<QString(const QByteArray &)> cozucu,
            std::function<bool(const QByteArray &)> dogrulayici,
            std::function<QCoro::Task<bool>()> pinYenile);

    void yaz(const QString &satir) const;

private:
    QByteArray secKomutu(const QByteArray &fid) const;
    QCoro::Task<std::optional<QByteArray>> dosyaOku(QByteArray fid);
    QCoro::Task<Yanit> dene(QByteArray komut);
    QCoro::Task<> mfSec();
    QCoro::Task<bool> konumSec(KartDuzeni yoklama, KartDuzeni asil);
    QCoro::Task<std::optional<QByteArray>> dizinOku(KartDuzeni yoklama, KartDuzeni asil,
                                                    QByteArray yol);
    QCoro::Task<std::optional<Pkcs15Dizini>> dizinleriOku(KartDuzeni yoklama, KartDuzeni asil);
    QCoro::Task<std::optional<QByteArray>> idprimeOku(quint16 fid);
    QCoro::Task<std::optional<QMap<int, int>>> idprimeHaritasi();
    QCoro::Task<std::optional<KartDuzeni>> idprimeBul(QString model);

    std::shared_ptr<ApduKanali> m_kanal;
    KartDuzeni m_duzen;
    KartGunlugu m_gunluk;
};

} // namespace mirvane
