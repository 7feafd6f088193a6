#pragma once
// The document's pages as they will print: the laid-out pages one below the
// other, "sayfa N / M" while scrolling, zoom that only scales them.

#include "cekirdek/sayfa_duzeni.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;

namespace mirvane {

class SayfaGorunumu : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit SayfaGorunumu(QWidget *ust = nullptr);

    // Shows the pages from the top; guncelle keeps the place (more pages of
    // the same document laid out).
    void goster(std::shared_ptr<const SayfaDuzeni> duzen);
    void guncelle(std::shared_ptr<const SayfaDuzeni> duzen);
    // More pages of the same layout, those shown before unchanged: only new
    // pages that come into view are drawn.
    void sayfaEkle(std::shared_ptr<const SayfaDuzeni> duzen);
    int sayfaSayisi() const;
    // The page at the middle of the view, from 1; 0 without pages.
    int gorunenSayfa() const;
    // Logical pixels per point (1 is 72 dpi); 0.25 to 4.
    double yakinlik() const { return m_yakinlik; }
    void yakinlikKoy(double yakinlik);
    // Whether the zoom follows the view's width (at most 96 dpi) until the
    // user zooms.
    void genisligeSigdir(bool sigdir);
    // A widget that scrolls above the first page (a banner); null for none.
    void ustKoy(QWidget *ust);
    // Lays the top widget out again (its height changed).
    void ustuYerlestir();
    // A page's place on the viewport.
    QRectF sayfaAlani(int sira) const;
    // The page nearest a height of the viewport; -1 without pages.
    int sayfaAt(double y) const;
    QString sayfaMetni() const;
    const SayfaDuzeni *duzen() const { return m_duzen.get(); }

Q_SIGNALS:
    void sayfaDegisti(int sayfa, int toplam);

protected:
    // Drawn on a page's white before its text, the painter at the page's top
    // left in pixels of the view.
    virtual void sayfaAltiniCiz(QPainter &boyaci, int sira);
    void paintEvent(QPaintEvent *olay) override;
    void resizeEvent(QResizeEvent *olay) override;
    void wheelEvent(QWheelEvent *olay) override;
    void keyPressEvent(QKeyEvent *olay) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void kaydirmayiAyarla();
    void sayfaEtiketiniYenile();
    void sigdir();
    double ustPayi() const; // room the top widget takes above the pages

    std::shared_ptr<const SayfaDuzeni> m_duzen;
    double m_yakinlik = 96.0 / 72.0;
    bool m_sigdir = false;
    QWidget *m_ust = nullptr;
    int m_ustYukseklik = 0;
    QLabel *m_etiket;
};

// A window of the pages with zoom buttons and "Yazdır". The first pages show
// at once; the rest are laid out a few at a time while the window stays
// responsive.
class SayfaPenceresi : public QDialog {
    Q_OBJECT
public:
    SayfaPenceresi(DuzenPlani plan, const QString &baslik, QWidget *ust = nullptr);
    SayfaGorunumu *gorunum() const { return m_gorunum; }
    bool tamamlandi() const { return m_dizici.bitti(); }

private:
    void devamEt();
    QCoro::Task<> yazdir();

    DuzenPlani m_plan; // printing lays it all out on a worker
    SayfaDizici m_dizici;
    QString m_baslik;
    bool m_yazdiriliyor = false; // one printing at a time
    SayfaGorunumu *m_gorunum;
    QTimer m_devam;
};

} // namespace mirvane
