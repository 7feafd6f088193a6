/*
 * Implements the dialog interface with Qt file dialogs and message boxes as coroutines. Each one
 * builds a window-modal dialog over the main window, opens it without blocking, and awaits its
 * finished signal before reading the choice. The dialogs are held by a unique_ptr whose deleter
 * calls deleteLater, so a dialog is destroyed only once the event loop runs again. Picking files
 * reads every chosen path through yoldanOku. Saving writes the bytes on a QtConcurrent worker and
 * turns a non-empty error text into a thrown Hata.
 */
#include "qt_diyaloglari.h"

#include "cekirdek/dosya_oku_io.h"
#include "uygulama.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Destruction is deferred to the event loop rather than done inside the coroutine that the
// dialog's own finished signal has just resumed.
struct SonraSil {
    void operator()(QObject *nesne) const { nesne->deleteLater(); }
};

template <typename T> using DiyalogTutucu = std::unique_ptr<T, SonraSil>;

// Every file dialog starts in the writable Documents folder and blocks only the main window; the
// caller owns the returned holder.
DiyalogTutucu<QFileDialog> dosyaDiyalogu(const QString &baslik)
{
    DiyalogTutucu<QFileDialog> d(new QFileDialog(anaPencere(), baslik));
    d->setWindowModality(Qt::WindowModal);
    d->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return d;
}

// Empty when cancelled.
QCoro::Task<QStringList> secimiBekle(QFileDialog *d)
{
    // open() returns at once and the result code arrives with finished, so the event loop keeps
    // running while the dialog is up.
    d->open();
    const int sonuc = co_await qCoro(d, &QDialog::finished);
    co_return sonuc == QDialog::Accepted ? d->selectedFiles() : QStringList();
}

} // namespace

QCoro::Task<QList<SecilenDosya>> QtDiyaloglari::dosyalarSec(QString baslik)
{
    auto d = dosyaDiyalogu(baslik);
    d->setFileMode(QFileDialog::ExistingFiles);
    const QStringList yollar = co_await secimiBekle(d.get());
    QList<SecilenDosya> dosyalar;
    for (const QString &yol : yollar) {
        // Files are read one after another; the first path that cannot be read throws Hata naming
        // it, and nothing read before it is returned.
        std::optional<QByteArray> bayt = co_await yoldanOku(yol);
        if (!bayt)
            throw Hata(u"Dosya bulunamadı: "_s + yol);
        const QFileInfo bilgi(yol);
        // QFileInfo gives an empty canonical path if the file has vanished since it was read.
        dosyalar.append({bilgi.fileName(), std::move(*bayt), bilgi.canonicalFilePath()});
    }
    co_return dosyalar;
}

QCoro::Task<std::optional<QString>> QtDiyaloglari::kaydet(QByteArray baytlar, QString baslik,
                                                          QString onerilenAd)
{
    auto d = dosyaDiyalogu(baslik);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->selectFile(onerilenAd);
    const QStringList yollar = co_await secimiBekle(d.get());
    if (yollar.isEmpty())
        co_return std::nullopt;
    const QString yol = yollar.first();
    // An empty text returned by yolaYaz means the write succeeded.
    const QString hata = co_await QtConcurrent::run(yolaYaz, yol, baytlar);
    if (!hata.isEmpty())
        throw Hata(hata);
    co_return yol;
}

QCoro::Task<std::optional<QString>> QtDiyaloglari::klasorSec(QString baslik)
{
    auto d = dosyaDiyalogu(baslik);
    d->setFileMode(QFileDialog::Directory);
    d->setOption(QFileDialog::ShowDirsOnly);
    const QStringList yollar = co_await secimiBekle(d.get());
    if (yollar.isEmpty())
        co_return std::nullopt;
    co_return yollar.first();
}

QCoro::Task<bool> QtDiyaloglari::sor(QString baslik, QString metin, QString hayir, QString evet)
{
    DiyalogTutucu<QMessageBox> kutu(
        new QMessageBox(QMessageBox::Question, baslik, metin, QMessageBox::NoButton, anaPencere()));
    kutu->setWindowModality(Qt::WindowModal);
    kutu->addButton(hayir, QMessageBox::RejectRole);
    QPushButton *evetDugmesi = kutu->addButton(evet, QMessageBox::AcceptRole);
    kutu->open();
    co_await qCoro(kutu.get(), &QDialog::finished);
    // Closing by Esc or the title bar leaves clickedButton something other than the yes button, so
    // every way out except that button answers false.
    co_return kutu->clickedButton() == evetDugmesi;
}

QCoro::Task<KayitCevabi> QtDiyaloglari::kaydedilsinMi(QString baslik, QString metin)
{
    DiyalogTutucu<QMessageBox> kutu(
        new QMessageBox(QMessageBox::Warning, baslik, metin, QMessageBox::NoButton, anaPencere()));
    kutu->setWindowModality(Qt::WindowModal);
    QPushButton *kaydet = kutu->addButton(u"Kaydet"_s, QMessageBox::AcceptRole);
    QPushButton *kaydetme = kutu->addButton(u"Kaydetme"_s, QMessageBox::DestructiveRole);
    QPushButton *vazgec = kutu->addButton(u"Vazgeç"_s, QMessageBox::RejectRole);
    kaydet->setObjectName(u"kaydet"_s);
    kaydetme->setObjectName(u"kaydetme"_s);
    vazgec->setObjectName(u"vazgec"_s);
    // Return saves; Esc and the window's close button keep the document.
    kutu->setDefaultButton(kaydet);
    kutu->setEscapeButton(vazgec);
    kutu->open();
    co_await qCoro(kutu.get(), &QDialog::finished);
    // Any other close, including a null clickedButton, falls through to vazgec.
    if (kutu->clickedButton() == kaydet)
        co_return KayitCevabi::kaydet;
    if (kutu->clickedButton() == kaydetme)
        co_return KayitCevabi::kaydetme;
    co_return KayitCevabi::vazgec;
}

} // namespace mirvane
