#pragma once

#include "belge_gorunumu_ic.h"
#include "cekirdek/imza_bilgi.h"
#include "cekirdek/udf_belge.h"

#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <optional>

namespace mirvane {

// A UDF document drawn page-like: the signature banner when the container is
// signed, a white sheet holding the blocks in order, room below for the
// floating button. A tap on a block reports the block.
class ImzaSonucuGorunumu;

class BelgeGorunumu : public QTextEdit {
    Q_OBJECT
public:
    explicit BelgeGorunumu(QWidget *ust = nullptr);

    // Draws the document anew; the scroll position stays when the same document
    // is shown again.
    void goster(std::shared_ptr<const UdfBelge> belge, const std::optional<ImzaBilgisi> &bilgi,
                bool imzali);
    // Whether every block is on the page yet (a long document fills in parts).
    bool tamamlandi() const;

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
    bool viewportEvent(QEvent *olay) override;

private:
    void imzaSonucunuYerlestir();

    void sayfaBoyutunuAyarla();
    void duzeniViewportaUydur();
    void gorselleriOlcekle();
    qreal sayfaIcGenisligi() const;
    // The sheet on the viewport: below the banner, down to the room left free
    // at the end.
    QRectF sayfaAlani() const;

    void devamEt();

    std::shared_ptr<const UdfBelge> m_belge;
    std::unique_ptr<gorunum::SayfaYazici> m_yazici;
    ImzaSonucuGorunumu *m_imzaSonucu = nullptr; // the check's verdict, above the text
    bool m_yerlestiriliyor = false;
    QTimer m_devam;
    QPoint m_basilan;
    bool m_ayarBekliyor = false;
};

} // namespace mirvane
