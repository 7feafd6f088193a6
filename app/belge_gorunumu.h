#pragma once

#include "cekirdek/imza_bilgi.h"
#include "cekirdek/udf_belge.h"

#include <QList>
#include <QTextEdit>

#include <optional>

class QTextFrame;

namespace mirvane {

// A UDF document drawn page-like: the signature banner when the container is
// signed, a white sheet holding the blocks in order, room below for the
// floating button. A tap on a block reports the block.
class BelgeGorunumu : public QTextEdit {
    Q_OBJECT
public:
    explicit BelgeGorunumu(QWidget *ust = nullptr);

    // Draws the document anew; the scroll position stays when the same document
    // is shown again.
    void goster(const UdfBelge &belge, const std::optional<ImzaBilgisi> &bilgi, bool imzali);

    // The block under a point of the viewport, if any.
    std::optional<Blok> blokAt(const QPoint &nokta) const;
    // Where a block starts on the viewport (for tests and keyboard focus).
    QRect blokAlani(int sira) const;

Q_SIGNALS:
    void blokSecildi(const mirvane::Blok &blok);

protected:
    void paintEvent(QPaintEvent *olay) override;
    void mousePressEvent(QMouseEvent *olay) override;
    void mouseReleaseEvent(QMouseEvent *olay) override;
    void keyPressEvent(QKeyEvent *olay) override;
    void resizeEvent(QResizeEvent *olay) override;

private:
    struct GorselYeri {
        int konum;
        QSizeF dogal;
    };

    void sayfaBoyutunuAyarla();
    void gorselleriOlcekle();
    qreal sayfaIcGenisligi() const;

    const UdfBelge *m_belge = nullptr;
    QList<Blok> m_bloklar;
    QList<GorselYeri> m_gorseller;
    QTextFrame *m_afis = nullptr;
    QTextFrame *m_sayfa = nullptr;
    QPoint m_basilan;
    bool m_kuruluyor = false;
};

} // namespace mirvane
