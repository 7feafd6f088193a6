/*
 * Keeps the main screen's state: the list of open entries, which entry is selected, and what is
 * shown, which is an editable UDF document, a raw preview of another file type, or nothing.
 * Commands that could drop a document with unsaved changes first await birakilabilir. After each
 * await they check through a QPointer that this object still lives, and that m_belge is still the
 * document they asked about, because the view may have moved on while the dialog was open.
 * belgeyiGirdisineBagla stores the shown document back on its selected entry before the selection
 * changes, so edits survive switching away. Each command that changes state ends by emitting
 * yenilendi so the screens redraw.
 */
#include "ana_ekran_durum.h"

#include "cekirdek/dosya_oku_io.h"
#include "cekirdek/dosya_turu.h"
#include "uygulama.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QString yolunAdi(const QString &yol)
{
    // Takes the last of either separator, so "C:\a\b.udf" and "/a/b.udf" both give "b.udf". With
    // no separator both indexes are -1, and mid(0) returns the whole string.
    const qsizetype bolu = std::max(yol.lastIndexOf(u'/'), yol.lastIndexOf(u'\\'));
    return yol.mid(bolu + 1);
}

// Text from a preview as paragraphs: CRLF to LF, at most one empty line in a
// row, no blank edges; never empty, so the paragraph keeps a line.
QString cevrilecekMetin(QString metin)
{
    // CRLF is turned into LF first, so "\r\n\r\n\r\n" counts as three newlines. For example,
    // "a\n\n\n\nb" becomes "a\n\nb".
    static const QRegularExpression bosSatirlar(u"\n{3,}"_s);
    metin.replace(u"\r\n"_s, u"\n"_s);
    metin.replace(bosSatirlar, u"\n\n"_s);
    metin = metin.trimmed();
    // A single space rather than an empty string, so the paragraph block still gets a line.
    return metin.isEmpty() ? u" "_s : metin;
}

// Paths are compared as the file system resolves them, so "./a.udf" and a
// link to it are the same file.
QString tamYol(const QString &yol)
{
    const QFileInfo bilgi(yol);
    const QString kanonik = bilgi.canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist, so the absolute path is used then.
    return kanonik.isEmpty() ? bilgi.absoluteFilePath() : kanonik;
}

} // namespace

QString AnaEkranDurum::belgeAdiOlarak(const QString &ad)
{
    // Only a trailing extension is removed, in any case: "Dilekce.UDF" becomes "Dilekce", while
    // "a.udf.bak" stays as it is.
    static const QRegularExpression uzanti(u"\\.(udf|xml)$"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return QString(ad).remove(uzanti);
}

AnaEkranDurum::AnaEkranDurum(Diyaloglar &diyaloglar, QObject *ust)
    : QObject(ust), m_diyaloglar(diyaloglar)
{}

AnaEkranDurum::Gorunum AnaEkranDurum::gorunum() const
{
    // A preview is checked before a document. belgeyiGoster and udfeCevir clear the preview, and
    // girdiyiGoster clears the document when it sets one.
    if (m_onizleme)
        return Gorunum::dosya;
    return m_belge ? Gorunum::belge : Gorunum::karsilama;
}

QString AnaEkranDurum::baslik() const
{
    switch (gorunum()) {
    case Gorunum::belge:
        // m_belgeAdi is the base name, so ".udf" is added even for an entry opened as ".xml".
        return m_belgeAdi + u".udf"_s + (m_belge->kaydedilmedi() ? u" •"_s : QString());
    case Gorunum::dosya:
        return m_onizlemeAdi;
    case Gorunum::karsilama:
        break;
    }
    return pencereBasligi;
}

bool AnaEkranDurum::paragrafEklenebilir() const
{
    return m_belge && m_belge->belge()->duzenlenebilir();
}

QList<bool> AnaEkranDurum::kaydedilmemisGirdiler() const
{
    QList<bool> sonuc;
    for (int i = 0; i < m_acikBelgeler.size(); ++i) {
        // The selected entry is judged by m_belge, the document shown now, which may not yet be
        // stored on the entry.
        const std::shared_ptr<DuzenlenenBelge> &b =
            i == m_secili && m_belge ? m_belge : m_acikBelgeler[i].belge;
        sonuc.append(b && b->kaydedilmedi());
    }
    return sonuc;
}

bool AnaEkranDurum::gosterilenSahipsiz() const
{
    // True after yeni or geri set m_secili to -1 while a document is still shown, or when m_secili
    // has run out of range.
    return m_belge && (m_secili < 0 || m_secili >= m_acikBelgeler.size());
}

int AnaEkranDurum::eslesenGirdi(const QString &ad, bool imzali, const QString &yol) const
{
    for (int i = 0; i < m_acikBelgeler.size(); ++i) {
        const AcikBelge &g = m_acikBelgeler[i];
        // The imzali flag and the path must both match. Names are compared only when the path is
        // empty. Two "dilekce.udf" files from different folders have different paths and both
        // stay. Two signed results with the same name and no path replace each other.
        if (g.imzali == imzali && g.yol == yol && (!yol.isEmpty() || g.ad == ad))
            return i;
    }
    return -1;
}

int AnaEkranDurum::girdiSirasi(const DuzenlenenBelge *belge) const
{
    for (int i = 0; i < m_acikBelgeler.size(); ++i) {
        // Matches by object identity, not by content.
        if (m_acikBelgeler[i].belge.get() == belge)
            return i;
    }
    return -1;
}

void AnaEkranDurum::belgeyiGirdisineBagla()
{
    // Does nothing when no entry is selected or nothing is shown. Otherwise the entry shares the
    // same object the view edits.
    if (m_secili >= 0 && m_secili < m_acikBelgeler.size() && m_belge)
        m_acikBelgeler[m_secili].belge = m_belge;
}

void AnaEkranDurum::belgeyiGoster(std::shared_ptr<DuzenlenenBelge> belge, const QString &ad)
{
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    m_belge = std::move(belge);
    m_belgeAdi = belgeAdiOlarak(ad);
    const UdfBelge &udf = *m_belge->belge();
    m_imzali = udf.imzali();
    // The signature details come from the document's own signature part, not from the entry's
    // flag.
    m_imzaBilgisi = mirvane::imzaBilgisi(udf.imzaDosyasi());
}

void AnaEkranDurum::hicbiriGosterilmesin()
{
    // m_secili and m_belgeAdi are left as they are; callers set the selection themselves.
    m_belge.reset();
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    m_imzaBilgisi.reset();
    m_imzali = false;
}

QCoro::Task<> AnaEkranDurum::geri()
{
    if (gorunum() == Gorunum::karsilama)
        co_return;
    // The coroutine resumes after a dialog. If this object was destroyed meanwhile, ben is null
    // and nothing may be touched. The document is copied so that a different document shown in the
    // meantime is caught by m_belge != belge.
    QPointer<AnaEkranDurum> ben(this);
    const std::shared_ptr<DuzenlenenBelge> belge = m_belge;
    const bool birak = co_await birakilabilir(belge, m_belgeAdi);
    if (!ben || !birak || m_belge != belge)
        co_return;
    // Binds the document before clearing the selection, so the entry keeps its edited document.
    belgeyiGirdisineBagla();
    m_secili = -1;
    hicbiriGosterilmesin();
    Q_EMIT yenilendi();
}

QCoro::Task<> AnaEkranDurum::yeni()
{
    QPointer<AnaEkranDurum> ben(this);
    // Only an unowned document is asked about. A document held by an entry stays in the list, so
    // nothing is lost by moving on.
    if (gosterilenSahipsiz()) {
        const std::shared_ptr<DuzenlenenBelge> belge = m_belge;
        const bool birak = co_await birakilabilir(belge, m_belgeAdi);
        if (!ben || !birak || m_belge != belge)
            co_return;
    }
    belgeyiGirdisineBagla();
    m_secili = -1;
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    // An empty new document holds nothing to lose until it is edited.
    m_belge = std::make_shared<DuzenlenenBelge>(std::make_shared<UdfBelge>(UdfBelge::yeni()), true);
    m_belgeAdi = u"yeni-belge"_s;
    m_imzaBilgisi.reset();
    m_imzali = false;
    Q_EMIT yenilendi();
}

QCoro::Task<> AnaEkranDurum::ac()
{
    QPointer<AnaEkranDurum> ben(this);
    QList<SecilenDosya> dosyalar;
    try {
        // A dialog error becomes a message. An empty selection makes dosyalariEkle return at once.
        dosyalar = co_await m_diyaloglar.dosyalarSec(u"Belge seçin (birden çok seçebilirsiniz)"_s);
    } catch (const Hata &h) {
        if (ben)
            ileti(h.mesaj());
        co_return;
    }
    if (ben)
        co_await dosyalariEkle(std::move(dosyalar));
}

QCoro::Task<> AnaEkranDurum::yollardanAc(QStringList yollar)
{
    QPointer<AnaEkranDurum> ben(this);
    QList<SecilenDosya> dosyalar;
    // Each path is read in turn. A missing or unreadable file is reported and skipped, and the
    // rest are still opened.
    for (const QString &yol : yollar) {
        try {
            // Awaited as a statement of its own: GCC 12 leaks a frame awaited in a condition.
            std::optional<QByteArray> bayt = co_await yoldanOku(yol);
            if (bayt)
                dosyalar.append({yolunAdi(yol), std::move(*bayt), tamYol(yol)});
            else if (ben)
                ileti(u"Dosya bulunamadı: "_s + yol);
        } catch (const Hata &h) {
            if (ben)
                ileti(h.mesaj());
        }
        // Stops reading once this object is gone, since the results could go nowhere.
        if (!ben)
            co_return;
    }
    co_await dosyalariEkle(std::move(dosyalar));
}

QCoro::Task<> AnaEkranDurum::dosyalariEkle(QList<SecilenDosya> dosyalar)
{
    if (dosyalar.isEmpty())
        co_return;
    QPointer<AnaEkranDurum> ben(this);
    belgeyiGirdisineBagla();
    // The size before any append, so it is also the index of the first newly appended entry.
    const int ilk = int(m_acikBelgeler.size());
    bool gosterilenDegisti = false;
    int acilan = 0;
    for (const SecilenDosya &d : std::as_const(dosyalar)) {
        // The same file again replaces its entry, and with it what was edited there.
        const int eski = eslesenGirdi(d.ad, false, d.yol);
        // Only an entry holding a parsed document can carry edits. If the user refuses to let it
        // go, that file is skipped and not counted.
        if (eski >= 0 && m_acikBelgeler[eski].belge) {
            const bool birak = co_await birakilabilir(m_acikBelgeler[eski].belge,
                                                      belgeAdiOlarak(m_acikBelgeler[eski].ad));
            if (!ben)
                co_return;
            if (!birak)
                continue;
        }
        // listeyeEkle returns the replaced or appended index. It equals m_secili only when the
        // shown entry itself was replaced.
        gosterilenDegisti |= listeyeEkle(d.baytlar, d.ad, false, d.yol) == m_secili;
        ++acilan;
        if (!d.yol.isEmpty())
            Q_EMIT yoldanAcildi(d.yol);
    }
    // A new file under the shown entry's name replaces what is shown; its old
    // document must not be bound back to the entry.
    if (gosterilenDegisti)
        hicbiriGosterilmesin();
    // Something is shown when an entry was appended or the shown entry was replaced. For example,
    // with 2 entries and 3 new files, ilk is 2 and the size becomes 5, so entry 2 is shown and the
    // message reports 3 documents.
    bool gosterilsin = ilk < m_acikBelgeler.size() || gosterilenDegisti;
    // Switching would lose an unowned shown document, so the user is asked first. On refusal the
    // new entries stay in the list, but the view keeps the document.
    if (gosterilsin && gosterilenSahipsiz()) {
        const std::shared_ptr<DuzenlenenBelge> belge = m_belge;
        gosterilsin = co_await birakilabilir(belge, m_belgeAdi);
        if (!ben)
            co_return;
        gosterilsin = gosterilsin && m_belge == belge;
    }
    if (gosterilsin)
        girdiyiGoster(ilk < m_acikBelgeler.size() ? ilk : m_secili);
    else
        Q_EMIT yenilendi(); // replaced hidden entries only, or the shown document stays
    if (acilan >= 2)
        ileti(QString::number(acilan) + u" belge açıldı; diğerleri yandaki listede."_s);
}

QCoro::Task<> AnaEkranDurum::dosyaYolundanAc(QString yol)
{
    QPointer<AnaEkranDurum> ben(this);
    std::optional<QByteArray> baytlar;
    QString hata;
    try {
        baytlar = co_await yoldanOku(yol);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    if (!ben)
        co_return;
    // A read error is reported before a missing file. yoldanAcildi fires before yukle, so the path
    // reaches the recent list even if yukle later stops at a question.
    if (!hata.isEmpty())
        ileti(hata);
    else if (!baytlar)
        ileti(u"Dosya bulunamadı: "_s + yol);
    else {
        Q_EMIT yoldanAcildi(yol);
        co_await yukle(*baytlar, yolunAdi(yol), false, tamYol(yol));
    }
}

QCoro::Task<> AnaEkranDurum::yukle(QByteArray baytlar, QString ad, bool imzali, QString yol)
{
    QPointer<AnaEkranDurum> ben(this);
    // Up to two questions come before loading: one about the unowned shown document, and one about
    // the entry the file will replace.
    if (gosterilenSahipsiz()) {
        const std::shared_ptr<DuzenlenenBelge> belge = m_belge;
        const bool birak = co_await birakilabilir(belge, m_belgeAdi);
        if (!ben || !birak || m_belge != belge)
            co_return;
    }
    belgeyiGirdisineBagla();
    const int eski = eslesenGirdi(ad, imzali, yol);
    if (eski >= 0 && m_acikBelgeler[eski].belge) {
        const bool birak = co_await birakilabilir(m_acikBelgeler[eski].belge,
                                                  belgeAdiOlarak(m_acikBelgeler[eski].ad));
        if (!ben || !birak)
            co_return;
    }
    // Clearing the selection first keeps girdiyiGoster's belgeyiGirdisineBagla from binding the
    // old shown document onto the freshly replaced entry.
    m_secili = -1;
    girdiyiGoster(listeyeEkle(baytlar, ad, imzali, yol));
}

int AnaEkranDurum::listeyeEkle(const QByteArray &baytlar, const QString &ad, bool imzali,
                               const QString &yol)
{
    // A new or replacing entry carries no parsed document, so replacing drops whatever edited
    // document the old entry held. Callers ask about it first.
    const AcikBelge yeniGirdi{ad, baytlar, imzali, nullptr, yol};
    const int eski = eslesenGirdi(ad, imzali, yol);
    if (eski >= 0) {
        m_acikBelgeler[eski] = yeniGirdi;
        return eski;
    }
    m_acikBelgeler.append(yeniGirdi);
    return int(m_acikBelgeler.size()) - 1;
}

QCoro::Task<> AnaEkranDurum::goster(int i)
{
    // Indexes outside the list are ignored.
    if (i < 0 || i >= m_acikBelgeler.size())
        co_return;
    if (gosterilenSahipsiz()) {
        QPointer<AnaEkranDurum> ben(this);
        const std::shared_ptr<DuzenlenenBelge> belge = m_belge;
        const bool birak = co_await birakilabilir(belge, m_belgeAdi);
        if (!ben || !birak || m_belge != belge)
            co_return;
    }
    girdiyiGoster(i);
}

void AnaEkranDurum::girdiyiGoster(int i)
{
    if (i < 0 || i >= m_acikBelgeler.size())
        return;
    belgeyiGirdisineBagla();
    m_secili = i;
    AcikBelge &girdi = m_acikBelgeler[i];
    // A parsed document is reused. A file whose detected type is not UDF is previewed as raw
    // bytes. A UDF file is parsed once and cached on the entry.
    if (girdi.belge) {
        belgeyiGoster(girdi.belge, girdi.ad);
    } else if (turBul(girdi.baytlar, girdi.ad) != DosyaTuru::udf) {
        m_belge.reset();
        m_imzaBilgisi.reset();
        m_imzali = false;
        m_onizleme = girdi.baytlar;
        m_onizlemeAdi = girdi.ad;
    } else {
        try {
            auto belge = std::make_shared<DuzenlenenBelge>(
                std::make_shared<UdfBelge>(UdfBelge::ac(girdi.baytlar)), true);
            // Stored on the entry before it is shown, so later visits reuse the same edited
            // object.
            girdi.belge = belge;
            belgeyiGoster(belge, girdi.ad);
            const UdfBelge &udf = *belge->belge();
            // A document that cannot be edited is still shown, with its reason or a default
            // message.
            if (!udf.duzenlenebilir())
                ileti(udf.duzenlemeEngeli().value_or(u"Belge yalnız görüntülenebilir."_s));
        } catch (const UdfHatasi &h) {
            ileti(h.mesaj());
            // When parsing fails, nothing is shown, while m_secili still points at the failed
            // entry.
            hicbiriGosterilmesin();
        }
    }
    Q_EMIT yenilendi();
}

QCoro::Task<> AnaEkranDurum::kapat(int i)
{
    if (i < 0 || i >= m_acikBelgeler.size())
        co_return;
    belgeyiGirdisineBagla();
    // An entry that was never parsed holds no edits and is closed without asking.
    const std::shared_ptr<DuzenlenenBelge> belge = m_acikBelgeler[i].belge;
    if (belge) {
        QPointer<AnaEkranDurum> ben(this);
        const bool birak = co_await birakilabilir(belge, belgeAdiOlarak(m_acikBelgeler[i].ad));
        if (!ben || !birak)
            co_return;
        // The list may have changed during the dialog, so the index is found again by document
        // identity. If the entry is gone, nothing is removed.
        i = girdiSirasi(belge.get());
        if (i < 0)
            co_return;
    }
    girdiyiKaldir(i);
}

void AnaEkranDurum::girdiyiKaldir(int i)
{
    m_acikBelgeler.removeAt(i);
    // When the shown entry is removed, the entry that took its place is shown, or the new last
    // entry. For example, closing selected entry 2 of 3 shows min(2, 1) = 1.
    if (i == m_secili) {
        m_secili = -1;
        hicbiriGosterilmesin();
        if (!m_acikBelgeler.isEmpty()) {
            girdiyiGoster(std::min(i, int(m_acikBelgeler.size()) - 1));
            // girdiyiGoster emits yenilendi itself.
            return;
        }
    } else if (i < m_secili) {
        // Entries after the removed one shift down by one, so an earlier removal moves the
        // selection index with them.
        --m_secili;
    }
    Q_EMIT yenilendi();
}

void AnaEkranDurum::udfeCevir(const QString &metin)
{
    // Removes one trailing extension of up to 8 letters or digits: "rapor.docx" becomes "rapor".
    static const QRegularExpression uzanti(u"\\.[A-Za-z0-9]{1,8}$"_s);
    auto belge = std::make_shared<UdfBelge>(UdfBelge::yeni());
    try {
        // The text goes into the new document's first block. If that fails, the state is left
        // unchanged.
        belge->degistir(belge->bloklar().first(), cevrilecekMetin(metin));
    } catch (const UdfHatasi &h) {
        ileti(h.mesaj());
        return;
    }
    // The name is taken from the preview name before the preview name is cleared. m_secili is not
    // changed here.
    m_belgeAdi = QString(m_onizlemeAdi).remove(uzanti);
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    // Not written anywhere yet: leaving it asks first.
    m_belge = std::make_shared<DuzenlenenBelge>(std::move(belge), false);
    m_imzaBilgisi.reset();
    m_imzali = false;
    Q_EMIT yenilendi();
    ileti(u"İçerik düzenlenebilir UDF belgesine çevrildi. Biçim (tablo, yazı tipi) korunmaz; "
          u"metni gözden geçirin."_s);
}

void AnaEkranDurum::ileti(const QString &metin)
{
    // Messages only leave as a signal; the screen that listens shows them.
    Q_EMIT iletiIstendi(metin);
}

} // namespace mirvane
