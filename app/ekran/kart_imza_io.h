#pragma once

#include "giris/dosya_imza_gorevi.h"
#include "giris/kart_gorevi.h"
#include "kart/imza_akisi.h"
#include "kart/pcsc_io.h"
#include "kart/pin_kaydi.h"

#include <QDialog>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace mirvane {

class KartYoklayici;

// The card signing window's stages, in the order they come.
enum class KartAsamasi {
    araniyor,     // looking for readers
    okuyucuYok,   // no reader
    kartYok,      // readers, but no usable card
    hazirlaniyor, // reading the card
    pin,          // waiting for the PIN
    imzalaniyor,  // signing
    bitti,        // finished with a message
    hata,         // failed
};

// The card signing window's state.
struct KartImzaPenceresiDurum {
    KartAsamasi asama = KartAsamasi::araniyor;
    QString ileti; // the error in `hata`, the message in `bitti`
    std::optional<GorevSonucu> sonuc;
    QStringList gunluk; // oldest first
    std::shared_ptr<AcikKart> acikKart;
    std::optional<KartHazir> hazir; // set only when the PIN stage begins
    QList<GorevSatiri> satirlar;
    QString okuyucu;
    bool sinanmadiOnay = false;
    bool azHakOnay = false;
    std::optional<PinKaydi::Kayit> pinKaydi;
    bool ayrintiAcik = false;
};

// How many card signing windows are open in the process. Whoever else would
// open the card (the web-editor bridge) keeps away while it is above zero.
int acikKartPenceresi();

// The one modal dialog through which the desktop user signs with a card:
// finds a reader with a usable card, prepares it, shows what is about to be
// signed, asks for the PIN under the PIN safety rules, runs the task and
// closes with its result, or shows a final message. Every step is logged.
class KartImzaPenceresi : public QDialog {
    Q_OBJECT
public:
    // `pinDurumu` is the run-wide refused-PIN state; the program's own unless
    // given.
    explicit KartImzaPenceresi(std::shared_ptr<KartGorevi> gorev, QWidget *ust = nullptr,
                               PinDurumu *pinDurumu = nullptr);
    ~KartImzaPenceresi() override;

    // Opens the window modal (a click outside does not close it) and waits
    // for it: the task's result, or absent when the window was cancelled.
    static QCoro::Task<std::optional<GorevSonucu>>
    ac(QWidget *ust, std::shared_ptr<KartGorevi> gorev, PinDurumu *pinDurumu = nullptr);

    const KartImzaPenceresiDurum &durum() const { return m_durum; }
    // The result the window closed with; taken once.
    std::optional<GorevSonucu> sonucuAl();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *olay) override;

private:
    QWidget *pinFormuKur();
    void altKismiKur(QVBoxLayout *yerlesim);
    void ciz();
    void boyutlandir();
    void gunlukEkle(const QString &satir);
    void gunluguYenile(const QString &yeniSatir);
    void kartiKapat();
    bool imzalanabilir() const;
    bool yenidenDenenebilir() const;
    QCoro::Task<> baslat();
    QCoro::Task<> imzala();
    void hataGoster(const QString &mesaj, const QString &gunlukSatiri);

    std::shared_ptr<KartGorevi> m_gorev;
    PinDurumu *m_pinDurumu;
    std::shared_ptr<ImzaAkisi> m_akis;
    KartImzaPenceresiDurum m_durum;
    bool m_basladi = false;
    KartYoklayici *m_yoklayici = nullptr;

    std::pair<int, bool> m_boyutlanan{-1, false};
    QScrollArea *m_kaydirma;
    QStackedWidget *m_sayfalar;
    QWidget *m_bekleme;
    QLabel *m_beklemeMetni;
    QWidget *m_metinSayfasi;
    QLabel *m_tamamSimgesi;
    QLabel *m_metin;
    QWidget *m_pinSayfasi = nullptr;
    QLineEdit *m_pinAlani = nullptr;
    QToolButton *m_ayrintilar;
    QPlainTextEdit *m_gunlukKutusu;
    QPushButton *m_kopyala;
    QPushButton *m_vazgec;
    QPushButton *m_tamam;
    QPushButton *m_yenidenDene;
    QPushButton *m_imzala;
};

// Signs one file; absent when the window was cancelled.
QCoro::Task<std::optional<ImzaSonucu>> kartlaImzala(QWidget *ust, QByteArray veri, QString ad,
                                                    bool udf);
// Signs several files with one PIN; the results in the order given, or
// absent when the window was cancelled.
QCoro::Task<std::optional<QList<ImzaSonucu>>> kartlaImzalaCoklu(QWidget *ust,
                                                                QList<ImzaBelgesi> belgeler);

} // namespace mirvane
