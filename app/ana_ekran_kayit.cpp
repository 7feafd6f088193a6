// The main screen's commands that change, save and export the shown document,
// and the one question about unsaved changes that every way out asks.
#include "altyapi/arkada.h"
#include "ana_ekran_durum.h"
#include "cekirdek/pdf_cikti.h"
#include "duzen_penceresi.h"
#include "sayfa_gorunumu.h"
#include "uygulama.h"
#include "yazdirma.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The block as it is now, found by its opening tag.
std::optional<Blok> blokBul(const UdfBelge &belge, const Blok &eski)
{
    // The match is by the node's opening tag, since the Blok given before the edit is not the
    // current one.
    for (const Blok &b : belge.bloklar()) {
        if (b.dugum->acilis == eski.dugum->acilis)
            return b;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<bool> AnaEkranDurum::birakilabilir(std::shared_ptr<DuzenlenenBelge> belge, QString ad)
{
    // A null or unchanged document may go without a question.
    if (!belge || !belge->kaydedilmedi())
        co_return true;
    QPointer<AnaEkranDurum> ben(this);
    const KayitCevabi cevap = co_await m_diyaloglar.kaydedilsinMi(
        u"Değişiklikler kaydedilmedi"_s,
        u"“%1.udf” belgesinde kaydedilmemiş değişiklikler var. Kaydedilsin mi?"_s.arg(ad));
    // A destroyed object counts as "do not let go".
    if (!ben)
        co_return false;
    switch (cevap) {
    case KayitCevabi::kaydet: {
        const bool yazildi = co_await belgeyiKaydet(belge, ad);
        // True only when the file was written and this object still lives.
        co_return yazildi &&ben;
    }
    case KayitCevabi::kaydetme:
        co_return true;
    // Cancelling keeps the document, so the caller stops.
    case KayitCevabi::vazgec:
        break;
    }
    co_return false;
}

QCoro::Task<bool> AnaEkranDurum::kapanabilir()
{
    QPointer<AnaEkranDurum> ben(this);
    // Binding first makes the shown document count as its entry's. An unowned shown document is
    // asked about first, then each changed entry in list order.
    belgeyiGirdisineBagla();
    QList<std::pair<std::shared_ptr<DuzenlenenBelge>, QString>> sorulacaklar;
    if (gosterilenSahipsiz())
        sorulacaklar.append({m_belge, m_belgeAdi});
    for (const AcikBelge &g : std::as_const(m_acikBelgeler)) {
        if (g.belge && g.belge->kaydedilmedi())
            sorulacaklar.append({g.belge, g.belge == m_belge ? m_belgeAdi : belgeAdiOlarak(g.ad)});
    }
    for (const auto &[belge, ad] : std::as_const(sorulacaklar)) {
        const bool birak = co_await birakilabilir(belge, ad);
        // The first refusal stops the closing; later documents are not asked about.
        if (!ben || !birak)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> AnaEkranDurum::belgeyiKaydet(std::shared_ptr<DuzenlenenBelge> belge, QString ad)
{
    QPointer<AnaEkranDurum> ben(this);
    const std::shared_ptr<UdfBelge> udf = belge->belge();
    QByteArray baytlar;
    try {
        baytlar = udf->yaz();
    } catch (const Hata &h) {
        ileti(u"Kaydedilemedi: "_s + h.mesaj());
        co_return false;
    }
    // Suggests "<name>-duzenlendi.udf" when the content changed, for example
    // "dilekce-duzenlendi.udf", and "dilekce.udf" otherwise.
    const QString oneri = ad + (udf->degisti() ? u"-duzenlendi"_s : QString()) + u".udf"_s;
    std::optional<QString> yol;
    QString hata;
    try {
        yol = co_await m_diyaloglar.kaydet(baytlar, u"UDF olarak kaydet"_s, oneri);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    if (!ben)
        co_return false;
    if (!hata.isEmpty()) {
        ileti(u"Kaydedilemedi: "_s + hata);
        co_return false;
    }
    if (!yol)
        co_return false; // cancelled: nothing was written, nothing to say
    // Marked as saved only after the file was actually written.
    belge->kaydedildi();
    QString mesaj = QFileInfo(*yol).fileName() + u" kaydedildi."_s;
    // A signed document that was changed is saved without its signature, so the message warns the
    // user.
    if (udf->imzali() && udf->degisti())
        mesaj += u" Belge değiştirildiği için kaydedilen dosyada e-imza yok; UYAP'a göndermeden "
                 u"önce yeniden imzalayın."_s;
    ileti(mesaj);
    Q_EMIT yenilendi();
    co_return true;
}

QCoro::Task<> AnaEkranDurum::kaydet()
{
    if (m_belge)
        co_await belgeyiKaydet(m_belge, m_belgeAdi);
}

QCoro::Task<> AnaEkranDurum::pdfKaydet()
{
    if (!m_belge)
        co_return;
    QPointer<AnaEkranDurum> ben(this);
    const QString ad = m_belgeAdi;
    PdfBelgesi pdf;
    try {
        // Fonts are loaded on first need and kept for later PDF, print and page views.
        if (!m_yaziTipleri)
            m_yaziTipleri = yaziTipleriniYukle();
        pdf = co_await udfdenPdf(*m_belge->belge(), *m_yaziTipleri, ad);
    } catch (const Hata &h) {
        if (ben)
            ileti(u"PDF oluşturulamadı: "_s + h.mesaj());
        co_return;
    }
    if (!ben)
        co_return;
    std::optional<QString> yol;
    QString hata;
    try {
        yol = co_await m_diyaloglar.kaydet(pdf.bayt, u"PDF olarak kaydet"_s, ad + u".pdf"_s);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    if (!ben)
        co_return;
    if (!hata.isEmpty())
        ileti(u"Kaydedilemedi: "_s + hata);
    else if (yol)
        ileti(QFileInfo(*yol).fileName() +
              u" kaydedildi. PDF e-imza taşımaz; UYAP'a UDF gönderilir."_s);
}

QCoro::Task<> AnaEkranDurum::yazdir(QWidget *ust)
{
    // A second Ctrl+P while the pages are laid out or the dialog is open
    // would print twice.
    if (!m_belge || m_yazdiriliyor)
        co_return;
    QPointer<AnaEkranDurum> ben(this);
    m_yazdiriliyor = true;
    // The guard clears the flag on every way out, including exceptions and early returns. It goes
    // through ben because this object may be gone by then.
    const auto bitince = qScopeGuard([ben] {
        if (ben)
            ben->m_yazdiriliyor = false;
    });
    try {
        if (!m_yaziTipleri)
            m_yaziTipleri = yaziTipleriniYukle();
        // The plan is read here, where the document is edited; the pages are
        // laid out on a worker while the window answers.
        DuzenPlani plan = belgePlani(*m_belge->belge(), *m_yaziTipleri);
        QCoro::Task<SayfaDuzeni> dizme =
            arkadaCalistir([plan = std::move(plan)] { return sayfalariDiz(plan); });
        SayfaDuzeni duzen = co_await dizme;
        if (!ben)
            co_return;
        // The page count is read before the layout is moved into the print call.
        const qsizetype sayfa = duzen.sayfalar.size();
        const bool yazildi = co_await mirvane::yazdir(ust, std::move(duzen), m_belgeAdi);
        if (ben && yazildi)
            ileti(u"%1 sayfa yazıcıya gönderildi."_s.arg(sayfa));
    } catch (const Hata &h) {
        if (ben)
            ileti(u"Yazdırılamadı: "_s + h.mesaj());
    }
}

void AnaEkranDurum::sayfalariGoster(QWidget *ust)
{
    if (!m_belge)
        return;
    try {
        if (!m_yaziTipleri)
            m_yaziTipleri = yaziTipleriniYukle();
        // The window has ust as its parent and deletes itself when closed.
        auto *pencere =
            new SayfaPenceresi(belgePlani(*m_belge->belge(), *m_yaziTipleri), m_belgeAdi, ust);
        pencere->setAttribute(Qt::WA_DeleteOnClose);
        pencere->show();
    } catch (const Hata &h) {
        ileti(u"Sayfalar gösterilemedi: "_s + h.mesaj());
    }
}

void AnaEkranDurum::duzenlemeyiUygula(const std::function<void(UdfBelge &)> &is)
{
    try {
        // An editing error becomes a message; yenilendi is emitted either way.
        m_belge->duzenle(is);
    } catch (const UdfHatasi &h) {
        ileti(h.mesaj());
    }
    Q_EMIT yenilendi();
}

QCoro::Task<> AnaEkranDurum::duzenle(Blok blok)
{
    if (!m_belge)
        co_return;
    const std::shared_ptr<UdfBelge> udf = m_belge->belge();
    // Edits are refused when the document cannot be edited, or when the block is not a plain
    // paragraph.
    if (!udf->duzenlenebilir() || !blok.yalinParagraf) {
        ileti(udf->duzenlemeEngeli().value_or(
            u"Bu blok (tablo, görsel ya da alan) düzenlenemez; olduğu gibi korunur."_s));
        co_return;
    }
    QPointer<AnaEkranDurum> ben(this);
    const std::shared_ptr<DuzenlenenBelge> belge = m_belge;
    const std::optional<DuzenSonucu> sonuc = co_await DuzenPenceresi::sor(anaPencere(), *udf, blok);
    // The dialog may have outlived the screen, or the user may have moved on.
    if (!ben || !sonuc || m_belge != belge)
        co_return;
    // Copied so the lambda, which runs synchronously inside duzenle, captures stable values by
    // reference.
    const QString cevap = sonuc->cevap;
    const QString metin = sonuc->metin;
    duzenlemeyiUygula([&](UdfBelge &b) {
        if (cevap == u"sil") {
            b.sil(blok);
        } else if (cevap == u"ekle") {
            b.ekle(blok, QString());
        } else {
            b.degistir(blok, metin);
            if (cevap == u"bold" || cevap == u"italic" || cevap == u"underline") {
                // The block as it is after the text went in.
                if (const std::optional<Blok> yeniden = blokBul(b, blok)) {
                    // Toggles the format: if the whole block already has it, it is removed;
                    // otherwise it is applied. A missing state counts as not applied.
                    const bool hepsinde = b.bicimDurumu(*yeniden, cevap).value_or(false);
                    b.bicimle(*yeniden, cevap, !hepsinde);
                }
            }
        }
    });
}

void AnaEkranDurum::paragrafEkle()
{
    // Appends an empty paragraph at the end, only when the shown document allows editing.
    if (paragrafEklenebilir())
        duzenlemeyiUygula([](UdfBelge &b) { b.ekle(std::nullopt, QString()); });
}

void AnaEkranDurum::geriAl()
{
    // Does nothing when there is no document or no step to undo.
    if (!geriAlinabilir())
        return;
    m_belge->geriAl();
    Q_EMIT yenilendi();
}

void AnaEkranDurum::yinele()
{
    if (!yinelenebilir())
        return;
    m_belge->yinele();
    Q_EMIT yenilendi();
}

} // namespace mirvane
