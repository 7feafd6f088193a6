#pragma once

#include "altyapi/diyaloglar.h"
#include "cekirdek/imza_bilgi.h"
#include "cekirdek/pdf_cikti.h"
#include "cekirdek/udf_belge.h"
#include "duzenlenen_belge.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace mirvane {

// One entry of the open-file list.
struct AcikBelge {
    QString ad;          // file name without folder
    QByteArray baytlar;  // content as opened
    bool imzali = false; // a signed result a signing command added
    // The read document once shown as UDF; the same object the view edits.
    std::shared_ptr<DuzenlenenBelge> belge;
    // The full path it was opened from; entries are told apart by it. Empty
    // for files without one (signed results), which go by name.
    QString yol = {};
};

// The main screen's state and its commands. Screens draw from it and call the
// commands; every change ends in yenilendi(). Every command that drops or
// replaces a document with unsaved changes asks first (birakilabilir).
class AnaEkranDurum : public QObject {
    Q_OBJECT
public:
    enum class Gorunum { karsilama, belge, dosya };

    explicit AnaEkranDurum(Diyaloglar &diyaloglar, QObject *ust = nullptr);

    const QList<AcikBelge> &acikBelgeler() const { return m_acikBelgeler; }
    int secili() const { return m_secili; }
    std::shared_ptr<UdfBelge> belge() const { return m_belge ? m_belge->belge() : nullptr; }
    const std::shared_ptr<DuzenlenenBelge> &duzenlenen() const { return m_belge; }
    const std::optional<QByteArray> &onizleme() const { return m_onizleme; }
    const QString &onizlemeAdi() const { return m_onizlemeAdi; }
    const QString &belgeAdi() const { return m_belgeAdi; }
    const std::optional<ImzaBilgisi> &imzaBilgisi() const { return m_imzaBilgisi; }
    bool imzali() const { return m_imzali; }

    Gorunum gorunum() const;
    // The top bar's title: the document's name with " •" while unsaved, the
    // previewed file's name, or "Mirvane".
    QString baslik() const;
    // Whether "Paragraf" can append to the shown document.
    bool paragrafEklenebilir() const;
    bool geriAlinabilir() const { return m_belge && m_belge->geriAlinabilir(); }
    bool yinelenebilir() const { return m_belge && m_belge->yinelenebilir(); }
    // For each entry: it holds a document with unsaved changes.
    QList<bool> kaydedilmemisGirdiler() const;

    QCoro::Task<> geri();
    QCoro::Task<> yeni();
    QCoro::Task<> ac();
    QCoro::Task<> dosyaYolundanAc(QString yol);
    // Opens files dropped on the window as the open command does.
    QCoro::Task<> yollardanAc(QStringList yollar);
    QCoro::Task<> yukle(QByteArray baytlar, QString ad, bool imzali = false, QString yol = {});
    int listeyeEkle(const QByteArray &baytlar, const QString &ad, bool imzali,
                    const QString &yol = {});
    QCoro::Task<> goster(int i);
    QCoro::Task<> kapat(int i);
    void udfeCevir(const QString &metin);
    void ileti(const QString &metin);

    // "This document has unsaved changes: Kaydet / Kaydetme / Vazgeç". True
    // when the document may go: nothing unsaved, saved now, or dropped.
    QCoro::Task<bool> birakilabilir(std::shared_ptr<DuzenlenenBelge> belge, QString ad);
    // Asks about every document with unsaved changes, one after another,
    // showing each; true when the window may close.
    QCoro::Task<bool> kapanabilir();

    // Editing, saving and export.
    QCoro::Task<> duzenle(Blok blok);
    void paragrafEkle();
    void geriAl();
    void yinele();
    QCoro::Task<> kaydet();
    QCoro::Task<> pdfKaydet();
    // The shown document's pages to the system's print dialog.
    QCoro::Task<> yazdir(QWidget *ust);
    // The shown document's pages as they will print, in a window of their own.
    void sayfalariGoster(QWidget *ust);

    // Signing with the card: the shown file, or every unsigned entry with one PIN.
    bool imzalanabilir() const;
    bool tumuImzalanabilir() const;
    QCoro::Task<> imzala();
    QCoro::Task<> tumunuImzala();

Q_SIGNALS:
    void yenilendi();
    void iletiIstendi(const QString &metin);
    // A file was opened from this path (for the recent list).
    void yoldanAcildi(const QString &yol);

private:
    // An entry's name as the document's base name: without ".udf" or ".xml".
    static QString belgeAdiOlarak(const QString &ad);
    QCoro::Task<> dosyalariEkle(QList<SecilenDosya> dosyalar);
    // The entry a file would replace: the same path, or the same name when
    // neither has a path; -1 when none.
    int eslesenGirdi(const QString &ad, bool imzali, const QString &yol) const;
    int girdiSirasi(const DuzenlenenBelge *belge) const;
    // The window the signing dialogs open over.
    QWidget *pencereBaglami() const;
    // The shown document belongs to no entry: a new or converted one, lost
    // when the view moves on.
    bool gosterilenSahipsiz() const;
    void belgeyiGirdisineBagla();
    void girdiyiGoster(int i);
    void girdiyiKaldir(int i);
    void belgeyiGoster(std::shared_ptr<DuzenlenenBelge> belge, const QString &ad);
    void hicbiriGosterilmesin();
    void duzenlemeyiUygula(const std::function<void(UdfBelge &)> &is);
    // Writes the document as UDF through the save dialog; true once written.
    QCoro::Task<bool> belgeyiKaydet(std::shared_ptr<DuzenlenenBelge> belge, QString ad);

    Diyaloglar &m_diyaloglar;
    QList<AcikBelge> m_acikBelgeler;
    int m_secili = -1;
    std::shared_ptr<DuzenlenenBelge> m_belge;
    std::optional<QByteArray> m_onizleme;
    QString m_onizlemeAdi;
    QString m_belgeAdi = QStringLiteral("belge");
    std::optional<ImzaBilgisi> m_imzaBilgisi;
    bool m_imzali = false;
    std::optional<YaziTipleri> m_yaziTipleri;
    bool m_yazdiriliyor = false; // one printing at a time
};

} // namespace mirvane
