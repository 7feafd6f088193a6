#pragma once

#include "altyapi/diyaloglar.h"
#include "cekirdek/imza_bilgi.h"
#include "cekirdek/pdf_cikti.h"
#include "cekirdek/udf_belge.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace mirvane {

// One entry of the open-file list.
struct AcikBelge {
    QString ad;          // file name without folder
    QByteArray baytlar;  // content as opened
    bool imzali = false; // a signed result a signing command added
    // The read document once shown as UDF; the same object the view edits.
    std::shared_ptr<UdfBelge> belge;
};

// The main screen's state and its commands. Screens draw from it and call the
// commands; every change ends in yenilendi().
class AnaEkranDurum : public QObject {
    Q_OBJECT
public:
    enum class Gorunum { karsilama, belge, dosya };

    explicit AnaEkranDurum(Diyaloglar &diyaloglar, QObject *ust = nullptr);

    const QList<AcikBelge> &acikBelgeler() const { return m_acikBelgeler; }
    int secili() const { return m_secili; }
    const std::shared_ptr<UdfBelge> &belge() const { return m_belge; }
    const std::optional<QByteArray> &onizleme() const { return m_onizleme; }
    const QString &onizlemeAdi() const { return m_onizlemeAdi; }
    const QString &belgeAdi() const { return m_belgeAdi; }
    const std::optional<ImzaBilgisi> &imzaBilgisi() const { return m_imzaBilgisi; }
    bool imzali() const { return m_imzali; }

    Gorunum gorunum() const;
    // The top bar's title: the document's name with " •" while changed, the
    // previewed file's name, or "Mirvane".
    QString baslik() const;
    // Whether "Paragraf" can append to the shown document.
    bool paragrafEklenebilir() const;

    QCoro::Task<> geri();
    void yeni();
    QCoro::Task<> ac();
    QCoro::Task<> dosyaYolundanAc(QString yol);
    // Opens files dropped on the window as the open command does.
    QCoro::Task<> yollardanAc(QStringList yollar);
    void yukle(const QByteArray &baytlar, const QString &ad, bool imzali = false);
    int listeyeEkle(const QByteArray &baytlar, const QString &ad, bool imzali);
    void goster(int i);
    void kapat(int i);
    void udfeCevir(const QString &metin);
    void ileti(const QString &metin);

    // Editing, saving and export.
    QCoro::Task<> duzenle(Blok blok);
    void paragrafEkle();
    QCoro::Task<> kaydet();
    QCoro::Task<> pdfKaydet();
    // How many times the PDF fonts were loaded (once per screen).
    int yaziTipiYuklemeSayisi() const { return m_yaziTipiYuklemeleri; }

Q_SIGNALS:
    void yenilendi();
    void iletiIstendi(const QString &metin);
    // A file was opened from this path (for the recent list).
    void yoldanAcildi(const QString &yol);

private:
    void dosyalariEkle(const QList<SecilenDosya> &dosyalar);
    void belgeyiGirdisineBagla();
    void belgeyiGoster(std::shared_ptr<UdfBelge> belge, const QString &ad);
    void hicbiriGosterilmesin();

    Diyaloglar &m_diyaloglar;
    QList<AcikBelge> m_acikBelgeler;
    int m_secili = -1;
    std::shared_ptr<UdfBelge> m_belge;
    std::optional<QByteArray> m_onizleme;
    QString m_onizlemeAdi;
    QString m_belgeAdi = QStringLiteral("belge");
    std::optional<ImzaBilgisi> m_imzaBilgisi;
    bool m_imzali = false;
    std::optional<YaziTipleri> m_yaziTipleri;
    int m_yaziTipiYuklemeleri = 0;
};

} // namespace mirvane
