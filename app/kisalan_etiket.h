#pragma once

#include <QLabel>

namespace mirvane {

// A label that cuts its text with an ellipsis instead of growing the bar.
class KisalanEtiket : public QLabel {
public:
    using QLabel::QLabel;
    void metniKoy(const QString &metin)
    {
        m_tam = metin;
        setToolTip(metin);
        kisalt();
    }
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *olay) override
    {
        QLabel::resizeEvent(olay);
        kisalt();
    }

private:
    void kisalt() { setText(fontMetrics().elidedText(m_tam, Qt::ElideRight, width())); }
    QString m_tam;
};

} // namespace mirvane
