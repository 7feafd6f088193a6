#pragma once

#include "son_belgeler.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvane {

// The welcome view, shown while neither a document nor a preview is open,
// with the documents opened last.
class Karsilama : public QWidget {
    Q_OBJECT
public:
    explicit Karsilama(QWidget *ust = nullptr);

    // A document was opened from this path: it heads the recent list.
    void sonBelgeEkle(const QString &yol);

Q_SIGNALS:
    void acIstendi();
    void yeniIstendi();
    void sonBelgeIstendi(const QString &yol);

protected:
    void changeEvent(QEvent *olay) override;

private:
    void simgeleriYenile();
    void sonBelgeleriGoster();

    QPushButton *m_ac;
    QPushButton *m_yeni;
    SonBelgeler m_sonBelgeler;
    QLabel *m_sonBaslik;
    QVBoxLayout *m_sonListe;
};

} // namespace mirvane
