#pragma once

#include "ana_ekran_durum.h"
#include "kisalan_etiket.h"

#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace mirvane {

class BelgeGorunumu;
class BelgeListesi;
class DosyaGorunumu;
class IletiCubugu;
class Karsilama;

// The application's one screen: the top bar, the open-file list (a side panel
// on wide windows, a drawer on narrow ones), the shown file and the message bar.
class AnaEkran : public QWidget {
    Q_OBJECT
public:
    static constexpr int genisEsik = 900;

    AnaEkran(Diyaloglar &diyaloglar, QWidget *ust = nullptr);

    AnaEkranDurum &durum() { return *m_durum; }
    // The start files and screen of the command line, after the first frame.
    void baslangiciPlanla(const QStringList &argumanlar);
    void cekmeceyiAc();

protected:
    void resizeEvent(QResizeEvent *olay) override;
    bool eventFilter(QObject *nesne, QEvent *olay) override;
    void changeEvent(QEvent *olay) override;
    void dragEnterEvent(QDragEnterEvent *olay) override;
    void dropEvent(QDropEvent *olay) override;
    void closeEvent(QCloseEvent *olay) override;

private:
    QWidget *ustCubuguKur();
    QLayout *govdeyiKur();
    // The floating "Paragraf" button, the message bar and the drawer.
    void ustteDuranlariKur();
    void komutlariBagla();
    void kisayollariKur();
    void kapanisiDenetle(QCloseEvent *olay);
    QCoro::Task<> kapatmayiSor();
    QToolButton *cubukDugmesi(const QString &ad, const QString &metin, const QString &simgeAdi);
    void yenile();
    void yerlesimiAyarla();
    void simgeleriYenile();
    void uyapPenceresiniAc();
    void cekmeceyiKapat();

    AnaEkranDurum *m_durum;
    QToolButton *m_menu;
    QToolButton *m_geri;
    KisalanEtiket *m_baslik;
    QToolButton *m_geriAl;
    QToolButton *m_yinele;
    QToolButton *m_yeni;
    QToolButton *m_ac;
    QToolButton *m_imzala;
    QToolButton *m_tumunuImzala;
    QToolButton *m_pdf;
    QToolButton *m_udf;
    QToolButton *m_uyap;
    BelgeListesi *m_liste;
    QWidget *m_ayrac;
    QStackedWidget *m_icerik;
    Karsilama *m_karsilama;
    BelgeGorunumu *m_belgeGorunumu;
    QPointer<DosyaGorunumu> m_dosyaGorunumu;
    QString m_dosyaKimligi;
    QPushButton *m_paragraf;
    IletiCubugu *m_ileti;
    QWidget *m_perde;
    BelgeListesi *m_cekmece;
    bool m_kapanisSoruluyor = false;
    bool m_kapanabilir = false;
};

} // namespace mirvane
