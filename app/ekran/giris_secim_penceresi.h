#pragma once

#include "giris/eimza_giris.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace mirvane {

// The service to log into and the code its page showed.
struct GirisSecimi {
    EimzaSaglayici saglayici;
    QString kod;
};

// A government system that reaches e-signature login through e-Devlet.
struct EdevletSistemi {
    QString ad;
    QString altBaslik; // what to click there
    QString adres;
};
const QList<EdevletSistemi> &edevletSistemleri();

// What the window shows and has been told.
struct _GirisSecimDurum {
    int saglayici = 0; // index into the provider table
    std::optional<QString> kodHatasi;
};

// The first step of an e-signature login: the provider and the transaction
// code. Enter or "Devam" checks the code; "Vazgeç" and Esc close without one.
class GirisSecimPenceresi : public QDialog {
    Q_OBJECT
public:
    explicit GirisSecimPenceresi(QWidget *ust = nullptr);

    // Set once "Devam" accepted the code.
    const std::optional<GirisSecimi> &secim() const { return m_secim; }

    // Opens the window over `ust` and waits for it; absent when cancelled.
    static QCoro::Task<std::optional<GirisSecimi>> sor(QWidget *ust);

protected:
    void showEvent(QShowEvent *olay) override;

private:
    void _devam();
    void _panodan();
    void yenile();

    QList<EimzaSaglayici> m_saglayicilar;
    _GirisSecimDurum m_durum;
    std::optional<GirisSecimi> m_secim;
    bool m_panoOkundu = false;

    QButtonGroup *m_secenekler;
    QLabel *m_aciklama;
    QLabel *m_kodEtiketi;
    QLineEdit *m_kod;
    QLabel *m_kodHatasi;
    QWidget *m_edevletBolumu;
};

// Brings the program's main window (titled "Mirvane") to the front,
// restoring it when minimised. Never fails.
void pencereyiOneGetir();

// Opens a web address in the default browser, without waiting. Never fails.
void tarayicidaAc(const QString &adres);

} // namespace mirvane
