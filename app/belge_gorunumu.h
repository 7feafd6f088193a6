#pragma once

#include "cekirdek/imza_bilgi.h"
#include "cekirdek/udf_belge.h"
#include "sayfa_gorunumu.h"
#include "sayfa_secimi.h"

#include <QTimer>

#include <memory>
#include <optional>

class QLabel;

namespace mirvane {

class ImzaSonucuGorunumu;
namespace gorunum {
class ImzaAfisi;
}

// A UDF document as it will print: its pages laid out on the file's paper
// with its margins, header and footer, the signature banner above the first
// page when the container is signed, "sayfa N / M" while scrolling and zoom
// that keeps the layout. A tap on a block, or Return on the chosen one,
// reports the block. Dragging chooses text word by word, across lines,
// cells and pages; Ctrl+C copies it.
class BelgeGorunumu : public SayfaGorunumu {
    Q_OBJECT
public:
    explicit BelgeGorunumu(QWidget *ust = nullptr);

    // Lays the document out anew; the scroll position stays when the same
    // document is shown again.
    void goster(std::shared_ptr<const UdfBelge> belge, const std::optional<ImzaBilgisi> &bilgi,
                bool imzali);
    // Whether every page is laid out yet (a long document fills in parts).
    bool tamamlandi() const;

    // The block under a point of the viewport, if any.
    std::optional<Blok> blokAt(const QPoint &nokta) const;
    // Where a block starts on the viewport (for tests and keyboard focus).
    QRect blokAlani(int sira) const;
    // What the view shows as text: the banner's lines, then each page's
    // words, a line per page.
    QString metin() const;
    // The block the keyboard is on; -1 for none.
    int seciliBlok() const { return m_secili; }
    // The chosen text; empty without a selection.
    QString seciliMetin() const;
    bool secimVar() const { return !m_secim.bos(); }
    // Ctrl+C: the chosen text, else the chosen block's. After "Tümünü seç"
    // on a document still being laid out, the text goes to the clipboard
    // once the last page is laid out.
    void kopyala();
    void tumunuSec();

Q_SIGNALS:
    void blokSecildi(const mirvane::Blok &blok);

protected:
    bool event(QEvent *olay) override;
    void paintEvent(QPaintEvent *olay) override;
    void mousePressEvent(QMouseEvent *olay) override;
    void mouseMoveEvent(QMouseEvent *olay) override;
    void mouseReleaseEvent(QMouseEvent *olay) override;
    void keyPressEvent(QKeyEvent *olay) override;
    void contextMenuEvent(QContextMenuEvent *olay) override;
    void sayfaAltiniCiz(QPainter &boyaci, int sira) override;

private:
    void devamEt();
    // From the top (a new document), in place (the same one anew), or more
    // pages after those shown.
    enum class Gosterim { bastan, yerinde, devam };
    // Lays out at least until `sayfa` pages are final and for `sure` ms.
    void diz(qsizetype sayfa, int sure, Gosterim gosterim);
    void hataGoster(const QString &mesaj);
    void seciliyiGoster();
    // The word at (or nearest) a point of the viewport.
    std::optional<SozcukYeri> sozcukAt(QPoint nokta, bool kenarlar) const;
    void secimiUzat(QPoint nokta);
    void kendiliginden(); // scrolls while a drag is past the view's edge
    void panoyaKoy(const QString &metin, bool kopya);
    void secimiBirak();

    std::shared_ptr<const UdfBelge> m_belge;
    QList<Blok> m_bloklar;
    std::unique_ptr<SayfaDizici> m_dizici;
    QWidget *m_ustKisim;              // above the first page
    ImzaSonucuGorunumu *m_imzaSonucu; // the check's verdict
    gorunum::ImzaAfisi *m_afis;       // the signer lines
    QLabel *m_hata;                   // a document that cannot be laid out
    QTimer m_devam;
    QPoint m_basilan;
    int m_secili = -1;
    SayfaSecimi m_secim;
    bool m_basili = false;                   // the left button went down on the pages
    bool m_surukleme = false;                // ... and has moved, or extends with Shift
    QPoint m_fare;                           // the pointer's last place in a drag
    std::optional<SozcukYeri> m_sonTiklanan; // where Shift+click chooses from
    QTimer m_kaydirma;
    bool m_kopyaBekliyor = false;
};

} // namespace mirvane
