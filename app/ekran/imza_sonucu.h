#pragma once

#include "imza/udf_imza.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace mirvane {

// The verdict for a whole file: the worst of its signers, or what keeps the
// file from being valid at all (an ambiguous container, missing content).
ImzaDurumu genelDurum(const DosyaDogrulamasi &d);
// One plain Turkish line for a signer: who, and what the check found.
QString imzaciSatiri(const ImzaciSonucu &s);
QString durumBasligi(ImzaDurumu durum);

// What a signature check found, where users look: an icon and a title, one
// line per signer, and apart from it the note that no certificate chain was
// checked. The check runs off the UI thread; "denetleniyor" shows at once.
class ImzaSonucuGorunumu : public QFrame {
    Q_OBJECT
public:
    explicit ImzaSonucuGorunumu(QWidget *ust = nullptr);

    // Checks a UDF or a signature container in the background.
    void denetle(const QByteArray &dosya);
    // Checks the entries of a UDF already opened in the background.
    void denetle(const QList<ZipGirdisi> &girdiler);
    void goster(const DosyaDogrulamasi &d);
    // The file could not be read as a signature at all.
    void hataGoster(const QString &mesaj);

    bool bekliyor() const { return m_bekliyor; }

signals:
    void denetlendi();

private:
    void baslat(std::function<DosyaDogrulamasi()> is);
    void doldur(ImzaDurumu durum, const QString &baslik, const QStringList &satirlar);

    QLabel *m_simge;
    QLabel *m_baslik;
    QLabel *m_satirlar;
    QLabel *m_zincir;
    bool m_bekliyor = false;
    int m_kusak = 0; // a newer check makes an older answer stale
};

} // namespace mirvane
