/*
 * Shows a PDF as a scrolling column of page images while the pages are drawn on a separate thread.
 * PdfSayfalari starts a busy bar and hands a copy of the bytes to a PdfCizici moved onto its own
 * QThread. PdfCizici loads the document there and sends each rendered page back as a QImage
 * through a queued signal. Back on the UI thread, sayfaEkle swaps the bar for pages and hataGoster
 * swaps it for an error label. A shared atomic flag, set by the destructor before it joins the
 * thread, stops rendering between pages.
 */
#include "dosya_gorunumu.h"
#include "olcekli_resim.h"

#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Turns a document error into a short Turkish phrase for the error label; FileNotFound and
// DataNotYetAvailable share one phrase, and any other code gets the generic one.
QString pdfHatasi(QPdfDocument::Error hata)
{
    switch (hata) {
    case QPdfDocument::Error::InvalidFileFormat:
        return u"dosya PDF biçiminde değil ya da bozuk"_s;
    case QPdfDocument::Error::IncorrectPassword:
        return u"dosya parola korumalı"_s;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return u"dosyanın güvenlik şeması desteklenmiyor"_s;
    case QPdfDocument::Error::FileNotFound:
    case QPdfDocument::Error::DataNotYetAvailable:
        return u"dosya okunamadı"_s;
    default:
        return u"bilinmeyen PDF hatası"_s;
    }
}

// Lives on the worker thread: loads the PDF there and sends each page as a
// plain image. Stops early when the view goes away.
class PdfCizici : public QObject {
    Q_OBJECT
public:
    PdfCizici(QByteArray veri, std::shared_ptr<std::atomic_bool> dur)
        : m_veri(std::move(veri)), m_dur(std::move(dur))
    {}

    // Runs on the worker thread once it starts. The signal is connected before load so no status
    // change is missed. The direct call afterwards covers a status that is already final when load
    // returns.
    void basla()
    {
        m_tampon.setData(m_veri);
        m_tampon.open(QIODevice::ReadOnly);
        connect(&m_belge, &QPdfDocument::statusChanged, this, &PdfCizici::durumDegisti);
        m_belge.load(&m_tampon);
        durumDegisti(m_belge.status());
    }

Q_SIGNALS:
    void sayfaHazir(const QImage &sayfa);
    void hata(const QString &aciklama);

private:
    // m_basladi makes only the first Ready or Error count, whether it came from the signal or from
    // basla's direct call, so the pages are drawn or the error is sent at most once.
    void durumDegisti(QPdfDocument::Status durum)
    {
        if (m_basladi)
            return;
        if (durum == QPdfDocument::Status::Error) {
            m_basladi = true;
            Q_EMIT hata(pdfHatasi(m_belge.error()));
        } else if (durum == QPdfDocument::Status::Ready) {
            m_basladi = true;
            ciz();
        }
    }

    void ciz()
    {
        // Draws at most enFazlaSayfa pages. The stop flag is checked before each page, so once the
        // view is gone no new page is started.
        const int sayi = std::min(m_belge.pageCount(), PdfSayfalari::enFazlaSayfa);
        for (int i = 0; i < sayi && !*m_dur; ++i) {
            const QSizeF nokta = m_belge.pagePointSize(i);
            // Page sizes are in points (1/72 inch), so this scales them to the target resolution.
            // At 144, a 595×842 pt page becomes 1190×1684 pixels.
            const QSize boyut = (nokta * PdfSayfalari::cozunurluk / 72.0).toSize();
            QImage sayfa = m_belge.render(i, boyut);
            // A page that fails to render is skipped silently, so the page count shown can be
            // lower than the document's.
            if (!sayfa.isNull())
                Q_EMIT sayfaHazir(sayfa);
        }
    }

    QByteArray m_veri;
    std::shared_ptr<std::atomic_bool> m_dur;
    // Declared before m_belge, so it is destroyed after the document that reads from it.
    QBuffer m_tampon;
    QPdfDocument m_belge;
    bool m_basladi = false;
};

} // namespace

PdfSayfalari::PdfSayfalari(const QByteArray &veri, QWidget *ust)
    : QScrollArea(ust), m_is(new QThread(this)), m_dur(std::make_shared<std::atomic_bool>(false))
{
    setObjectName(u"pdfSayfalari"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *icerik = new QWidget;
    m_sayfalar = new QVBoxLayout(icerik);
    m_sayfalar->setContentsMargins(12, 12, 12, 12);
    m_sayfalar->setSpacing(12);
    auto *bekleme = new QProgressBar(icerik);
    bekleme->setObjectName(u"pdfBekleniyor"_s);
    // A range of 0–0 makes the bar an indeterminate busy indicator.
    bekleme->setRange(0, 0);
    bekleme->setTextVisible(false);
    bekleme->setFixedWidth(220);
    m_bekleme = bekleme;
    // Stretches above and below centre the bar vertically until the first page or an error
    // replaces them.
    m_sayfalar->addStretch(1);
    m_sayfalar->addWidget(m_bekleme, 0, Qt::AlignHCenter);
    m_sayfalar->addStretch(1);
    setWidget(icerik);

    auto *cizici = new PdfCizici(veri, m_dur);
    cizici->moveToThread(m_is);
    connect(m_is, &QThread::started, cizici, &PdfCizici::basla);
    // The renderer is deleted once its thread has finished, so it is never deleted while basla is
    // still running.
    connect(m_is, &QThread::finished, cizici, &QObject::deleteLater);
    // The sender lives on the worker thread, so these connections are queued and the slots run on
    // the UI thread.
    connect(cizici, &PdfCizici::sayfaHazir, this, &PdfSayfalari::sayfaEkle);
    connect(cizici, &PdfCizici::hata, this, &PdfSayfalari::hataGoster);
    m_is->start();
}

PdfSayfalari::~PdfSayfalari()
{
    // At most the page being drawn is finished before the thread ends.
    *m_dur = true;
    m_is->quit();
    m_is->wait();
}

void PdfSayfalari::sayfaEkle(const QImage &sayfa)
{
    if (m_bekleme) {
        // The first page replaces the waiting indicator.
        while (QLayoutItem *oge = m_sayfalar->takeAt(0)) {
            delete oge->widget();
            delete oge;
        }
        m_bekleme = nullptr;
        m_sayfalar->addStretch(1);
    }
    auto *resim = new OlcekliResim(sayfa, true, widget());
    resim->setObjectName(u"pdfSayfasi"_s);
    m_sayfalar->insertWidget(m_sayfalar->count() - 1, resim);
    ++m_sayfaSayisi;
    Q_EMIT sayfaEklendi(m_sayfaSayisi);
}

void PdfSayfalari::hataGoster(const QString &aciklama)
{
    // Also clears any pages already added. m_bekleme is nulled so a later sayfaEkle adds after
    // this label instead of clearing it.
    while (QLayoutItem *oge = m_sayfalar->takeAt(0)) {
        delete oge->widget();
        delete oge;
    }
    m_bekleme = nullptr;
    auto *etiket = new QLabel(
        u"PDF gösterilemedi ("_s + aciklama + u"); dosya yine de imzalanabilir."_s, widget());
    etiket->setObjectName(u"pdfHatasi"_s);
    etiket->setWordWrap(true);
    m_sayfalar->addWidget(etiket);
    m_sayfalar->addStretch(1);
}

} // namespace mirvane

#include "dosya_gorunumu_pdf.moc"
