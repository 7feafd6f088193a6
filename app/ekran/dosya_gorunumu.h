#pragma once

#include "cekirdek/dosya_turu.h"
#include "cekirdek/imza_bilgi.h"

#include <QByteArray>
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;
class QThread;
class QVBoxLayout;

namespace mirvane {

using UdfeCevir = std::function<void(const QString &metin)>;

// Everything one file's preview shows, made off the UI thread: the preview,
// its pictures decoded, and for a signature container the container and the
// preview of the content it carries.
struct HazirOnizleme {
    QByteArray veri;
    QString ad;
    Onizleme onizleme;
    QList<QImage> resimler; // one per picture of the preview; null where it does not decode
    std::optional<ImzIcerik> kap;
    std::shared_ptr<const HazirOnizleme> ic; // the container's content
};

// Detection, extraction and decoding of one file; on any thread.
std::shared_ptr<const HazirOnizleme> onizlemeHazirla(QByteArray veri, QString ad);

// What a file that is no UDF document shows: its kind, name and size, the
// preview's notice, its content and the convert command. While the preview is
// made on a worker thread a busy page shows; a file of unknown kind then
// shows a short preparing pause while its kind is reported.
class DosyaGorunumu : public QWidget {
    Q_OBJECT
public:
    static constexpr int hazirlikSuresi = 2400; // ms

    DosyaGorunumu(QByteArray veri, QString ad, UdfeCevir udfeCevir, QWidget *ust = nullptr);

    // The preview is still being made.
    bool yukleniyor() const { return !m_hazir; }
    // The preparing pause of a file of unknown kind is shown.
    bool hazirlaniyor() const { return m_hazirlaniyor; }

private:
    void hazirGeldi(std::shared_ptr<const HazirOnizleme> hazir);
    void icerigiGoster();
    void sayfaGoster(QWidget *sayfa);

    QByteArray m_veri;
    QString m_ad;
    UdfeCevir m_udfeCevir;
    std::shared_ptr<const HazirOnizleme> m_hazir;
    bool m_hazirlaniyor = false;
    QStackedLayout *m_katman;
};

// The content panel of one file's preview, laid out from what was made.
class DosyaIcerigi : public QWidget {
    Q_OBJECT
public:
    DosyaIcerigi(std::shared_ptr<const HazirOnizleme> hazir, UdfeCevir udfeCevir,
                 QWidget *ust = nullptr);

    // "1023 bayt", "1 KB", "1,5 MB".
    static QString boyutMetni(qint64 bayt);
    // The symbol of a kind in the bundled icon set.
    static QString ikon(DosyaTuru tur);

private:
    QWidget *govde(const HazirOnizleme &hazir, const UdfeCevir &udfeCevir);
    QWidget *imzaKabi(const HazirOnizleme &hazir, const UdfeCevir &udfeCevir);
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
