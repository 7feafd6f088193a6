#pragma once

#include "cekirdek/dosya_turu.h"

#include <QByteArray>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QThread;
class QVBoxLayout;

namespace mirvane {

using UdfeCevir = std::function<void(const QString &metin)>;

// What a file that is no UDF document shows: its kind, name and size, the
// preview's notice, its content and the convert command. A file of unknown
// kind first shows a short preparing pause while its kind is reported.
class DosyaGorunumu : public QWidget {
    Q_OBJECT
public:
    static constexpr int hazirlikSuresi = 2400; // ms

    DosyaGorunumu(QByteArray veri, QString ad, UdfeCevir udfeCevir, QWidget *ust = nullptr);

    bool hazirlaniyor() const { return m_hazirlaniyor; }

private:
    void icerigiGoster();

    QByteArray m_veri;
    QString m_ad;
    UdfeCevir m_udfeCevir;
    bool m_hazirlaniyor;
    QStackedLayout *m_katman;
};

// The content panel of one file's preview.
class DosyaIcerigi : public QWidget {
    Q_OBJECT
public:
    DosyaIcerigi(const QByteArray &veri, const QString &ad, UdfeCevir udfeCevir,
                 QWidget *ust = nullptr);

    // "1023 bayt", "1 KB", "1,5 MB".
    static QString boyutMetni(qint64 bayt);
    // The symbol of a kind in the bundled icon set.
    static QString ikon(DosyaTuru tur);

private:
    QWidget *govde(const QByteArray &veri, const QString &ad, const Onizleme &onizleme,
                   const UdfeCevir &udfeCevir);
    QWidget *imzaKabi(const QByteArray &veri, const QString &ad, const UdfeCevir &udfeCevir);
};

// The pages of a PDF drawn at 110 dpi on a worker thread, appearing one by one,
// at most 100.
class PdfSayfalari : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int enFazlaSayfa = 100;
    static constexpr int cozunurluk = 110;

    explicit PdfSayfalari(const QByteArray &veri, QWidget *ust = nullptr);
    ~PdfSayfalari() override;

    int sayfaSayisi() const { return m_sayfaSayisi; }

Q_SIGNALS:
    void sayfaEklendi(int sayi);

private:
    void sayfaEkle(const QImage &sayfa);
    void hataGoster(const QString &aciklama);

    QThread *m_is;
    std::shared_ptr<std::atomic_bool> m_dur;
    QVBoxLayout *m_sayfalar;
    QWidget *m_bekleme;
    int m_sayfaSayisi = 0;
};

} // namespace mirvane
