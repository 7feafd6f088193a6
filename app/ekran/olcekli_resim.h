#pragma once

#include <QImage>
#include <QWidget>

namespace mirvane {

// A picture drawn at the width it gets (never wider than itself), its
// proportions kept; as a sheet it gets a soft shadow, like a page.
class OlcekliResim : public QWidget {
public:
    OlcekliResim(QImage resim, bool yaprak, QWidget *ust = nullptr);

    const QImage &resim() const { return m_resim; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int genislik) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *olay) override;

private:
    QImage m_resim;
    bool m_yaprak;
};

} // namespace mirvane
