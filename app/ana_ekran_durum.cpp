#include "ana_ekran_durum.h"

#include "cekirdek/dosya_oku_io.h"
#include "cekirdek/dosya_turu.h"
#include "cekirdek/pdf_cikti.h"
#include "duzen_penceresi.h"
#include "uygulama.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

QString belgeAdiOlarak(const QString &ad)
{
    static const QRegularExpression uzanti(u"\\.(udf|xml)$"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return QString(ad).remove(uzanti);
}

QString yolunAdi(const QString &yol)
{
    const qsizetype bolu = std::max(yol.lastIndexOf(u'/'), yol.lastIndexOf(u'\\'));
    return yol.mid(bolu + 1);
}

// Text from a preview as paragraphs: CRLF to LF, at most one empty line in a
// row, no blank edges; never empty, so the paragraph keeps a line.
QString cevrilecekMetin(QString metin)
{
    static const QRegularExpression bosSatirlar(u"\n{3,}"_s);
    metin.replace(u"\r\n"_s, u"\n"_s);
    metin.replace(bosSatirlar, u"\n\n"_s);
    metin = metin.trimmed();
    return metin.isEmpty() ? u" "_s : metin;
}

std::optional<Blok> blokBul(const UdfBelge &belge, const Jeton *acilis)
{
    for (const Blok &b : belge.bloklar()) {
        if (b.dugum->acilis.get() == acilis)
            return b;
    }
    return std::nullopt;
}

} // namespace

AnaEkranDurum::AnaEkranDurum(Diyaloglar &diyaloglar, QObject *ust)
    : QObject(ust), m_diyaloglar(diyaloglar)
{}

AnaEkranDurum::Gorunum AnaEkranDurum::gorunum() const
{
    if (m_onizleme)
        return Gorunum::dosya;
    return m_belge ? Gorunum::belge : Gorunum::karsilama;
}

QString AnaEkranDurum::baslik() const
{
    switch (gorunum()) {
    case Gorunum::belge:
        return m_belgeAdi + u".udf"_s + (m_belge->degisti() ? u" •"_s : QString());
    case Gorunum::dosya:
        return m_onizlemeAdi;
    case Gorunum::karsilama:
        break;
    }
    return pencereBasligi;
}

bool AnaEkranDurum::paragrafEklenebilir() const
{
    return m_belge && m_belge->duzenlenebilir();
}

void AnaEkranDurum::belgeyiGirdisineBagla()
{
    if (m_secili >= 0 && m_secili < m_acikBelgeler.size() && m_belge)
        m_acikBelgeler[m_secili].belge = m_belge;
}

void AnaEkranDurum::belgeyiGoster(std::shared_ptr<UdfBelge> belge, const QString &ad)
{
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    m_belge = std::move(belge);
    m_belgeAdi = belgeAdiOlarak(ad);
    m_imzali = m_belge->imzali();
    m_imzaBilgisi = mirvane::imzaBilgisi(m_belge->imzaDosyasi());
}

void AnaEkranDurum::hicbiriGosterilmesin()
{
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
    if (m_belge && m_belge->degisti()) {
        QPointer<AnaEkranDurum> ben(this);
        const bool don = co_await m_diyaloglar.sor(
            u"Değişiklikler kaydedilmedi"_s,
            u"Belgede kaydedilmemiş değişiklikler var. Kaydetmeden açılış ekranına dönülsün mü?"_s,
            u"Vazgeç"_s, u"Kaydetmeden dön"_s);
        if (!ben || !don)
            co_return;
    }
    belgeyiGirdisineBagla();
    m_secili = -1;
    hicbiriGosterilmesin();
    Q_EMIT yenilendi();
}

void AnaEkranDurum::yeni()
{
    belgeyiGirdisineBagla();
    m_secili = -1;
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    m_belge = std::make_shared<UdfBelge>(UdfBelge::yeni());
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
        dosyalar = co_await m_diyaloglar.dosyalarSec(u"Belge seçin (birden çok seçebilirsiniz)"_s);
    } catch (const Hata &h) {
        if (ben)
            ileti(h.mesaj());
        co_return;
    }
    if (ben)
        dosyalariEkle(dosyalar);
}

QCoro::Task<> AnaEkranDurum::yollardanAc(QStringList yollar)
{
    QPointer<AnaEkranDurum> ben(this);
    QList<SecilenDosya> dosyalar;
    for (const QString &yol : yollar) {
        try {
            // Awaited as a statement of its own: GCC 12 leaks a frame awaited in a condition.
            std::optional<QByteArray> bayt = co_await yoldanOku(yol);
            if (bayt)
                dosyalar.append({yolunAdi(yol), std::move(*bayt), yol});
            else if (ben)
                ileti(u"Dosya bulunamadı: "_s + yol);
        } catch (const Hata &h) {
            if (ben)
                ileti(h.mesaj());
        }
        if (!ben)
            co_return;
    }
    dosyalariEkle(dosyalar);
}

void AnaEkranDurum::dosyalariEkle(const QList<SecilenDosya> &dosyalar)
{
    if (dosyalar.isEmpty())
        return;
    const int ilk = int(m_acikBelgeler.size());
    bool gosterilenDegisti = false;
    for (const SecilenDosya &d : dosyalar)
        gosterilenDegisti |= listeyeEkle(d.baytlar, d.ad, false) == m_secili;
    // A new file under the shown entry's name replaces what is shown; its old
    // document must not be bound back to the entry.
    if (gosterilenDegisti)
        hicbiriGosterilmesin();
    if (ilk < m_acikBelgeler.size())
        goster(ilk);
    else if (gosterilenDegisti)
        goster(m_secili);
    else
        Q_EMIT yenilendi(); // every name replaced a hidden entry: the view stays
    for (const SecilenDosya &d : dosyalar) {
        if (!d.yol.isEmpty())
            Q_EMIT yoldanAcildi(d.yol);
    }
    if (dosyalar.size() >= 2)
        ileti(QString::number(dosyalar.size()) + u" belge açıldı; diğerleri yandaki listede."_s);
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
    if (!hata.isEmpty())
        ileti(hata);
    else if (!baytlar)
        ileti(u"Dosya bulunamadı: "_s + yol);
    else {
        yukle(*baytlar, yolunAdi(yol));
        Q_EMIT yoldanAcildi(yol);
    }
}

void AnaEkranDurum::yukle(const QByteArray &baytlar, const QString &ad, bool imzali)
{
    belgeyiGirdisineBagla();
    m_secili = -1;
    goster(listeyeEkle(baytlar, ad, imzali));
}

int AnaEkranDurum::listeyeEkle(const QByteArray &baytlar, const QString &ad, bool imzali)
{
    const AcikBelge yeniGirdi{ad, baytlar, imzali, nullptr};
    for (int i = 0; i < m_acikBelgeler.size(); ++i) {
        if (m_acikBelgeler[i].ad == ad && m_acikBelgeler[i].imzali == imzali) {
            m_acikBelgeler[i] = yeniGirdi;
            return i;
        }
    }
    m_acikBelgeler.append(yeniGirdi);
    return int(m_acikBelgeler.size()) - 1;
}

void AnaEkranDurum::goster(int i)
{
    if (i < 0 || i >= m_acikBelgeler.size())
        return;
    belgeyiGirdisineBagla();
    m_secili = i;
    AcikBelge &girdi = m_acikBelgeler[i];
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
            auto belge = std::make_shared<UdfBelge>(UdfBelge::ac(girdi.baytlar));
            girdi.belge = belge;
            belgeyiGoster(belge, girdi.ad);
            if (!belge->duzenlenebilir())
                ileti(belge->duzenlemeEngeli().value_or(u"Belge yalnız görüntülenebilir."_s));
        } catch (const UdfHatasi &h) {
            ileti(h.mesaj());
            hicbiriGosterilmesin();
        }
    }
    Q_EMIT yenilendi();
}

void AnaEkranDurum::kapat(int i)
{
    if (i < 0 || i >= m_acikBelgeler.size())
        return;
    m_acikBelgeler.removeAt(i);
    if (i == m_secili) {
        m_secili = -1;
        hicbiriGosterilmesin();
        if (!m_acikBelgeler.isEmpty()) {
            goster(std::min(i, int(m_acikBelgeler.size()) - 1));
            return;
        }
    } else if (i < m_secili) {
        --m_secili;
    }
    Q_EMIT yenilendi();
}

void AnaEkranDurum::udfeCevir(const QString &metin)
{
    static const QRegularExpression uzanti(u"\\.[A-Za-z0-9]{1,8}$"_s);
    auto belge = std::make_shared<UdfBelge>(UdfBelge::yeni());
    try {
        belge->degistir(belge->bloklar().first(), cevrilecekMetin(metin));
    } catch (const UdfHatasi &h) {
        ileti(h.mesaj());
        return;
    }
    m_belgeAdi = QString(m_onizlemeAdi).remove(uzanti);
    m_onizleme.reset();
    m_onizlemeAdi.clear();
    m_belge = std::move(belge);
    m_imzaBilgisi.reset();
    m_imzali = false;
    Q_EMIT yenilendi();
    ileti(u"İçerik düzenlenebilir UDF belgesine çevrildi. Biçim (tablo, yazı tipi) korunmaz; "
          u"metni gözden geçirin."_s);
}

void AnaEkranDurum::ileti(const QString &metin)
{
    Q_EMIT iletiIstendi(metin);
}

QCoro::Task<> AnaEkranDurum::duzenle(Blok blok)
{
    if (!m_belge)
        co_return;
    if (!m_belge->duzenlenebilir() || !blok.yalinParagraf) {
        ileti(m_belge->duzenlemeEngeli().value_or(
            u"Bu blok (tablo, görsel ya da alan) düzenlenemez; olduğu gibi korunur."_s));
        co_return;
    }
    QPointer<AnaEkranDurum> ben(this);
    const std::shared_ptr<UdfBelge> belge = m_belge;
    const std::optional<DuzenSonucu> sonuc =
        co_await DuzenPenceresi::sor(anaPencere(), *belge, blok);
    // The dialog may have outlived the screen, or the user may have moved on.
    if (!ben || !sonuc || m_belge != belge)
        co_return;
    try {
        if (sonuc->cevap == u"sil") {
            belge->sil(blok);
        } else if (sonuc->cevap == u"ekle") {
            belge->ekle(blok, QString());
        } else {
            belge->degistir(blok, sonuc->metin);
            if (sonuc->cevap == u"bold" || sonuc->cevap == u"italic" ||
                sonuc->cevap == u"underline") {
                if (const std::optional<Blok> yeniden = blokBul(*belge, blok.dugum->acilis.get())) {
                    const bool hepsinde =
                        belge->bicimDurumu(*yeniden, sonuc->cevap).value_or(false);
                    belge->bicimle(*yeniden, sonuc->cevap, !hepsinde);
                }
            }
        }
    } catch (const UdfHatasi &h) {
        ileti(h.mesaj());
    }
    Q_EMIT yenilendi();
}

void AnaEkranDurum::paragrafEkle()
{
    if (!paragrafEklenebilir())
        return;
    try {
        m_belge->ekle(std::nullopt, QString());
    } catch (const UdfHatasi &h) {
        ileti(h.mesaj());
    }
    Q_EMIT yenilendi();
}

QCoro::Task<> AnaEkranDurum::kaydet()
{
    if (!m_belge)
        co_return;
    QPointer<AnaEkranDurum> ben(this);
    const std::shared_ptr<UdfBelge> belge = m_belge;
    try {
        const QByteArray baytlar = belge->yaz();
        const QString ad =
            m_belgeAdi + (belge->degisti() ? u"-duzenlendi"_s : QString()) + u".udf"_s;
        const std::optional<QString> yol =
            co_await m_diyaloglar.kaydet(baytlar, u"UDF olarak kaydet"_s, ad);
        if (!ben)
            co_return;
        if (yol)
            ileti(QFileInfo(*yol).fileName() + u" kaydedildi."_s);
    } catch (const std::exception &h) {
        if (!ben)
            co_return;
        ileti(u"Kaydedilemedi: "_s + QString::fromUtf8(h.what()));
    }
    if (belge->imzali() && belge->degisti())
        ileti(u"Belge değiştirildiği için kaydedilen dosyada e-imza yok; UYAP'a göndermeden önce "
              u"yeniden imzalayın."_s);
}

QCoro::Task<> AnaEkranDurum::pdfKaydet()
{
    if (!m_belge)
        co_return;
    QPointer<AnaEkranDurum> ben(this);
    const QString ad = m_belgeAdi;
    PdfBelgesi pdf;
    try {
        if (!m_yaziTipleri) {
            m_yaziTipleri = yaziTipleriniYukle();
            ++m_yaziTipiYuklemeleri;
        }
        pdf = co_await udfdenPdf(*m_belge, *m_yaziTipleri, ad);
    } catch (const std::exception &h) {
        if (ben)
            ileti(u"PDF oluşturulamadı: "_s + QString::fromUtf8(h.what()));
        co_return;
    }
    if (!ben)
        co_return;
    try {
        const std::optional<QString> yol =
            co_await m_diyaloglar.kaydet(pdf.bayt, u"PDF olarak kaydet"_s, ad + u".pdf"_s);
        if (ben && yol)
            ileti(ad + u".pdf kaydedildi. PDF e-imza taşımaz; UYAP'a UDF gönderilir."_s);
    } catch (const Hata &h) {
        if (ben)
            ileti(u"Kaydedilemedi: "_s + h.mesaj());
    }
}

} // namespace mirvane
