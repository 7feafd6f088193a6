#pragma once

#include <QWidget>

class QPushButton;

namespace mirvane {

// The welcome view, shown while neither a document nor a preview is open.
class Karsilama : public QWidget {
    Q_OBJECT
public:
    explicit Karsilama(QWidget *ust = nullptr);

Q_SIGNALS:
    void acIstendi();
    void yeniIstendi();

protected:
    void changeEvent(QEvent *olay) override;

private:
    void simgeleriYenile();

    QPushButton *m_ac;
    QPushButton *m_yeni;
};

} // namespace mirvane
