#pragma once

#include "kart/kart.h"
#include "kart/pin_kaydi.h"

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// What the two windows that ask for a PIN share: the rows, the PIN field, the
// rules that gate the sign button and the card probe while the user types.
namespace mirvane {

// A bold label in a 92-point column, the value beside it.
void bilgiSatiriEkle(QGridLayout *izgara, const QString &etiket, const QString &deger);

// A confirmation box with a long text that wraps beside it (a check box's
// own text does not); clicking the text ticks it too. Added to `yer`.
QCheckBox *onayKutusu(const QString &ad, const QString &metin, QBoxLayout *yer);

// How tall the widget's content is at that width, word-wrapped labels
// included (their size hint alone assumes one long line).
int icerikYuksekligi(QWidget *icerik, int genislik);

// The small note under a PIN field.
QLabel *kucukNot(const QString &metin);

// The PIN field: digits only, at most 8, hidden with "•", no suggestions,
// a numeric keyboard where there is one.
QLineEdit *pinAlaniYap(QWidget *ust);

// Takes the PIN out of the field at once (the field and its undo history are
// emptied) and encodes it with the card's layout. Throws KartHatasi when the
// layout cannot carry it.
PinBaytlari pinAl(QLineEdit *alan, const KartDuzeni &duzen);

// Whether a PIN may go to the card: at least four digits, an untested card
// kind confirmed, and a card that reported one try or none confirmed as
// renewed.
bool pinGonderilebilir(qsizetype pinUzunlugu, Destek destek, bool sinanmadiOnay,
                       const std::optional<PinKaydi::Kayit> &kayit, bool azHakOnay);
// Whether the low-tries confirmation is to be shown.
bool azHakUyarisi(const std::optional<PinKaydi::Kayit> &kayit);

// Whether a probe runs: shared by the probe and whoever waits for it, so
// both may outlive the window.
class YoklamaDurumu : public QObject {
    Q_OBJECT
public:
    bool suruyor = false;
Q_SIGNALS:
    void bitti();
};

// Probes the card every 3 seconds while the user types, one probe at a time,
// so the session stays in use and a card that has gone shows in the log.
class KartYoklayici : public QObject {
    Q_OBJECT
public:
    using Bildirim = std::function<void(const QString &)>;

    KartYoklayici(std::shared_ptr<Kart> kart, Bildirim hataBildir, QObject *ust = nullptr);
    ~KartYoklayici() override;

    void baslat();
    void durdur();
    bool suruyor() const;
    // Until the probe in progress, if any, has ended.
    QCoro::Task<> bitmesiniBekle();

private:
    void yokla();

    std::shared_ptr<Kart> m_kart;
    Bildirim m_hataBildir;
    QTimer m_nabiz;
    std::shared_ptr<YoklamaDurumu> m_durum;
};

// Until the dialog has finished or is gone (a dialog destroyed while open
// never sends `finished`).
QCoro::Task<> kapanmasiniBekle(QDialog *pencere);

class PencereBekcisi : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void kapandi();
};

} // namespace mirvane
