#pragma once

#include "kart_hatasi.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mirvane {

// A failed PC/SC call: the step's context, ": " and the description of `kod`.
class PcscHatasi : public KartHatasi {
public:
    PcscHatasi(quint32 kod, QString mesaj) : KartHatasi(std::move(mesaj)), m_kod(kod) {}
    quint32 kod() const noexcept { return m_kod; }

private:
    quint32 m_kod;
};

// SCARD_W_REMOVED_CARD: the card has left the reader.
inline constexpr quint32 kartCikarildiKodu = 0x80100069;

// Whether an error says that the card has left the reader. Steps that
// swallow card failures (selection probes, optional reads) let this one
// through, so that a pulled card is reported as such wherever it happens.
bool kartCikarildi(const Hata &hata);

// One reader of a scan; no ATR when no card could be reached there.
struct OkuyucuBilgisi {
    QString okuyucu;
    std::optional<QByteArray> atr;

    bool operator==(const OkuyucuBilgisi &) const = default;
};

// An asynchronous APDU exchange: command bytes in, response bytes with the
// status word out. One command at a time; await each before the next.
class ApduKanali {
public:
    virtual ~ApduKanali() = default;
    virtual QCoro::Task<QByteArray> apdu(QByteArray komut) = 0;
};

// An open card: a shared connection held under a transaction until `kapat`.
// Every PC/SC call runs on a worker thread; only plain values cross.
class PcscOturumu : public ApduKanali {
public:
    static QCoro::Task<QList<OkuyucuBilgisi>> okuyucular();
    static QCoro::Task<std::shared_ptr<PcscOturumu>> ac(QString okuyucu);

    QCoro::Task<QByteArray> apdu(QByteArray komut) override;
    // Ends the transaction and disconnects, both with a card reset, and
    // releases the context. Reports nothing; a second call does nothing.
    QCoro::Task<> kapat();

    // A session its owner forgot to close is closed in the background.
    ~PcscOturumu() override;

    quintptr baglamTutamaci() const { return m_baglam; }
    quintptr kartTutamaci() const { return m_kart; }
    quint32 protokol() const { return m_protokol; }
    const QString &okuyucu() const { return m_okuyucu; }
    const QByteArray &atr() const { return m_atr; }
    bool acik() const { return m_acik; }

    PcscOturumu(quintptr baglam, quintptr kart, quint32 protokol, QString okuyucu, QByteArray atr);
    PcscOturumu(const PcscOturumu &) = delete;
    PcscOturumu &operator=(const PcscOturumu &) = delete;

private:
    quintptr m_baglam;
    quintptr m_kart;
    quint32 m_protokol;
    QString m_okuyucu;
    QByteArray m_atr;
    bool m_acik = true;
};

// What the rest of the system holds for an open card.
class AcikKart : public ApduKanali {
public:
    AcikKart(std::shared_ptr<PcscOturumu> oturum, QByteArray atr,
             std::function<QCoro::Task<>()> kapatici);

    const std::shared_ptr<PcscOturumu> &oturum() const { return m_oturum; }
    const QByteArray &atr() const { return m_atr; }

    QCoro::Task<QByteArray> apdu(QByteArray komut) override;
    QCoro::Task<> kapat();

private:
    std::shared_ptr<PcscOturumu> m_oturum;
    QByteArray m_atr;
    std::function<QCoro::Task<>()> m_kapat;
};

class KartErisim {
public:
    static QCoro::Task<QList<OkuyucuBilgisi>> okuyucular();
    static QCoro::Task<AcikKart> ac(QString okuyucu);
};

} // namespace mirvane
