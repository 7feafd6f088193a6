// The main screen's signing commands: the shown file, or every unsigned open
// file with one PIN. The card work is the card signing window's.
#include "ana_ekran_durum.h"
#include "cekirdek/dosya_oku_io.h"
#include "cekirdek/dosya_turu.h"
#include "ekran/kart_imza_io.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Title of the save dialog for every signed result, single or many.
const QString kaydetBasligi = u"İmzalı dosyayı kaydet"_s;

} // namespace

QWidget *AnaEkranDurum::pencereBaglami() const
{
    // Null when the parent is not a widget; otherwise the parent's top-level window.
    auto *ekran = qobject_cast<QWidget *>(parent());
    return ekran ? ekran->window() : nullptr;
}

bool AnaEkranDurum::imzalanabilir() const
{
    // Anything shown, a document or a preview, can be signed.
    return gorunum() != Gorunum::karsilama;
}

bool AnaEkranDurum::tumuImzalanabilir() const
{
    // Needs at least two unsigned entries. Signed results are never counted.
    return std::count_if(m_acikBelgeler.cbegin(), m_acikBelgeler.cend(),
                         [](const AcikBelge &g) { return !g.imzali; }) > 1;
}

QCoro::Task<> AnaEkranDurum::imzala()
{
    QByteArray baytlar;
    QString ad;
    bool udf = false;
    // The shown document is written out fresh, so current edits are what gets signed. A preview is
    // signed as its raw bytes, flagged as not UDF.
    if (m_belge) {
        try {
            baytlar = m_belge->belge()->yaz();
        } catch (const Hata &h) {
            ileti(h.mesaj());
            co_return;
        }
        ad = m_belgeAdi + u".udf"_s;
        udf = true;
    } else if (m_onizleme) {
        baytlar = *m_onizleme;
        ad = m_onizlemeAdi;
    } else {
        co_return;
    }
    QPointer<AnaEkranDurum> ben(this);
    const std::optional<ImzaSonucu> sonuc =
        co_await kartlaImzala(pencereBaglami(), std::move(baytlar), std::move(ad), udf);
    // An empty result means the signing did not finish, so nothing is saved or added.
    if (!ben || !sonuc)
        co_return;
    std::optional<QString> yol;
    QString hata;
    try {
        yol = co_await m_diyaloglar.kaydet(sonuc->veri, kaydetBasligi, sonuc->dosyaAdi);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    if (!ben)
        co_return;
    if (!hata.isEmpty()) {
        ileti(u"Kaydedilemedi: "_s + hata);
        co_return;
    }
    // A cancelled save dialog leaves the signed bytes unwritten.
    if (!yol) {
        ileti(u"Kaydedilmedi. İmza atıldı ama dosya kaydedilmeden pencere kapandı; yeniden "
              u"imzalamanız gerekir."_s);
        co_return;
    }
    ileti(QFileInfo(*yol).fileName() + u" kaydedildi · İmzalayan: "_s + sonuc->imzaci);
    // Added as a signed entry with no path, so it is matched by name.
    co_await yukle(sonuc->veri, sonuc->dosyaAdi, true);
}

QCoro::Task<> AnaEkranDurum::tumunuImzala()
{
    // Bound first so the shown document's edits are what gets written below.
    belgeyiGirdisineBagla();
    QList<ImzaBelgesi> belgeler;
    for (const AcikBelge &g : std::as_const(m_acikBelgeler)) {
        if (g.imzali)
            continue;
        // An entry never parsed is sent as it was opened, with its type detected from its bytes
        // and name.
        if (!g.belge) {
            belgeler.append({g.baytlar, g.ad, turBul(g.baytlar, g.ad) == DosyaTuru::udf});
            continue;
        }
        try {
            // One entry that cannot be written stops the whole batch before the card is used.
            belgeler.append({g.belge->belge()->yaz(), belgeAdiOlarak(g.ad) + u".udf"_s, true});
        } catch (const Hata &h) {
            ileti(h.mesaj());
            co_return;
        }
    }
    if (belgeler.isEmpty())
        co_return;
    QPointer<AnaEkranDurum> ben(this);
    const std::optional<QList<ImzaSonucu>> sonuclar =
        co_await kartlaImzalaCoklu(pencereBaglami(), std::move(belgeler));
    if (!ben || !sonuclar || sonuclar->isEmpty())
        co_return;

    std::optional<QString> klasor;
    try {
        klasor = co_await m_diyaloglar.klasorSec(u"İmzalı belgelerin kaydedileceği klasör"_s);
    } catch (const Hata &) {
        klasor.reset();
    }
    if (!ben)
        co_return;
    // A folder that is not absolute or not an existing directory counts as none, so each file then
    // goes through the save dialog.
    if (klasor && (!QDir::isAbsolutePath(*klasor) || !QFileInfo(*klasor).isDir()))
        klasor.reset(); // only a local folder

    int kaydedilen = 0;
    for (const ImzaSonucu &s : *sonuclar) {
        bool yazildi = false;
        if (klasor) {
            try {
                co_await klasoreYaz(*klasor, s.dosyaAdi, s.veri);
                yazildi = true;
            } catch (const Hata &) {
                // A failed folder write falls back to the save dialog for that file.
                yazildi = false; // the save dialog is offered instead
            }
            if (!ben)
                co_return;
        }
        if (!yazildi) {
            try {
                const std::optional<QString> yol =
                    co_await m_diyaloglar.kaydet(s.veri, kaydetBasligi, s.dosyaAdi);
                yazildi = yol.has_value();
            } catch (const Hata &) {
                yazildi = false; // left unsaved; it stays in the list
            }
            if (!ben)
                co_return;
        }
        kaydedilen += yazildi;
        // Every result is added to the list, whether it was saved or not, replacing an earlier
        // signed entry of the same name.
        listeyeEkle(s.veri, s.dosyaAdi, true);
    }
    const ImzaSonucu &ilk = sonuclar->first();
    // Shows the first result, found by name because signed entries have no path.
    co_await goster(eslesenGirdi(ilk.dosyaAdi, true, {}));
    if (!ben)
        co_return;
    Q_EMIT yenilendi();
    ileti(QString::number(sonuclar->size()) + u" belge imzalandı · "_s +
          QString::number(kaydedilen) + u" kaydedildi"_s +
          (klasor ? u" ("_s + *klasor + u')' : QString()) + u" · İmzalayan: "_s + ilk.imzaci);
}

} // namespace mirvane
