#pragma once

#include "adalet_istek.h"
#include "kart/imza_akisi.h"
#include "kart/pin_kaydi.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace mirvane {

class KartYoklayici;

// The PIN window's state.
struct PinPenceresiDurum {
    bool sinanmadiOnay = false;
    bool azHakOnay = false;
    std::optional<PinKaydi::Kayit> pinKaydi; // read once, when the window is made
};

// Asks for the PIN of a request that came from a web page: what is signed,
// with which card and certificate, under the same PIN rules as the card
// signing window. Gives the PIN encoded for the card; the window itself only
// probes the card while the user types.
class PinPenceresi : public QDialog {
    Q_OBJECT
public:
    PinPenceresi(AdaletIstek istek, KartHazir hazir, QWidget *ust = nullptr);
    ~PinPenceresi() override;

    // Opens the window modal (a click outside does not close it) and waits:
    // the encoded PIN, or absent when the user cancelled.
    static QCoro::Task<std::optional<PinBaytlari>> sor(QWidget *ust, AdaletIstek istek,
                                                       KartHazir hazir);

    const PinPenceresiDurum &durum() const { return m_durum; }
    // Set once the send step has run; taken by `sor`.
    std::optional<PinBaytlari> pinAl();

protected:
    void showEvent(QShowEvent *olay) override;

private:
    bool tamam() const;
    void yenile();
    QCoro::Task<> gonder();

    AdaletIstek m_istek;
    KartHazir m_hazir;
    PinPenceresiDurum m_durum;
    QScrollArea *m_kaydirma;
    QLineEdit *m_pinAlani;
    QPushButton *m_imzala;
    KartYoklayici *m_yoklayici;
    std::optional<PinBaytlari> m_pin;
    bool m_gonderiliyor = false;
};

} // namespace mirvane
