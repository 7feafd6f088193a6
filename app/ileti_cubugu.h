#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace mirvane {

// The transient message bar at the bottom of the main screen. A new message
// replaces the shown one; each stays for a few seconds, longer ones longer.
class IletiCubugu : public QWidget {
    Q_OBJECT
public:
    explicit IletiCubugu(QWidget *ust);

    void goster(const QString &metin);
    QString metin() const;
    // Room kept free below the bar (for the floating button it must not cover).
    void altBoslukKoy(int piksel);

protected:
    bool eventFilter(QObject *nesne, QEvent *olay) override;

private:
    void yerlestir();

    QLabel *m_metin;
    QTimer m_zamanlayici;
    int m_altBosluk = 16;
};

} // namespace mirvane
