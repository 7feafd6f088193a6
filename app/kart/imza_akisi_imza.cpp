// The signing flow after the PIN: signatures through the signing-command
// search, and the signed UDF or .imz they are packaged into.
#include "altyapi/arkada.h"
#include "imza/cms.h"
#include "imza/imza_hatasi.h"
#include "imza/udf_kabi.h"
#include "imza_akisi.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Wipes the caller's PIN when the signing call ends, however it ends.
class PinSilici {
public:
    // Keeps a reference, not a copy, so the guarded PinBaytlari must outlive the guard. The
    // destructor wipes the caller's own buffer.
    explicit PinSilici(PinBaytlari &pin) : m_pin(pin) {}
    // The guard is a local of the imzala and cokluImzala coroutines. It is destroyed on a normal
    // co_return, on a thrown KartHatasi, and when the coroutine frame is destroyed early.
    ~PinSilici() { m_pin.sil(); }
    // Copies are deleted so that each guarded PIN has a single owner that wipes it.
    PinSilici(const PinSilici &) = delete;
    PinSilici &operator=(const PinSilici &) = delete;

private:
    PinBaytlari &m_pin;
};

// Formats byte counts for the log lines below.
QString sayi(qsizetype n)
{
    return QString::number(n);
}

// Entries that would still make the signed container ambiguous once its old
// signature entries are dropped: a second text candidate or a repeated name.
QStringList kalanBelirsizlik(const UdfKabi &kap)
{
    // Keeps each ambiguous name whose last path component is not sign.sgn. For example,
    // belirsizAdlar {"x/sign.sgn", "content2.xml"} gives ["content2.xml"], and belgeyiOku then
    // refuses the file.
    QStringList adlar;
    for (const QString &ad : kap.belirsizAdlar) {
        if (sonBilesen(ad) != u"sign.sgn")
            adlar.append(ad);
    }
    return adlar;
}

// The signed container, its unchanged entries copied from the file as it came.
QByteArray udfYazArkada(const QList<ZipGirdisi> &girdiler, const QByteArray &imza,
                        const QByteArray &kaynak)
{
    // Both error kinds are turned into KartHatasi, so callers of the flow catch one type. An
    // ImzaHatasi keeps its message; any other std::exception gets a generic one.
    try {
        return Imza::udfYaz(girdiler, imza, false, kaynak);
    } catch (const ImzaHatasi &h) {
        throw KartHatasi(h.mesaj());
    } catch (const std::exception &) {
        throw KartHatasi(u"UDF dosyası yazılamadı."_s);
    }
}

} // namespace

// Without UDF the suffix is appended: "belge.pdf" gives "belge.pdf.imz". With UDF a trailing
// ".udf" in any case is replaced: "dilekce.UDF" gives "dilekce-imzali.udf", and "dilekce" also
// gives "dilekce-imzali.udf".
QString ImzaAkisi::onerilenAd(const QString &ad, bool udf)
{
    if (!udf)
        return ad + u".imz"_s;
    const QString taban = ad.endsWith(u".udf"_s, Qt::CaseInsensitive) ? ad.chopped(4) : ad;
    return taban + u"-imzali.udf"_s;
}

// Logging is optional; without a callback the lines are dropped.
void ImzaAkisi::yaz(const QString &satir) const
{
    if (m_gunluk)
        m_gunluk(satir);
}

QCoro::Task<QByteArray> ImzaAkisi::cmsUret(const KartHazir &hazir, const PinBaytlari &pin,
                                           QByteArray ozet, CmsSecenekleri secenekler)
{
    const Sertifika &s = hazir.sertifika;
    Kart &kart = *hazir.kart;
    // An explicit signing time in the options wins; otherwise the time comes from m_saat.
    const QDateTime an = secenekler.an.value_or(m_saat());
    QByteArray oznitelikler;
    try {
        oznitelikler =
            Imza::oznitelikler(s.der, ozet, an, secenekler.ekOznitelikler, secenekler.zamanEkle);
    } catch (const ImzaHatasi &h) {
        throw KartHatasi(h.mesaj());
    }
    // The card signs the SHA-256 of the attributes in their DER SET form (tag 0x31). The unwrapped
    // oznitelikler go to Imza::cms below.
    const QByteArray imzali = Der::tlv(0x31, oznitelikler);
    const QByteArray h = sha256(imzali);

    // The callbacks capture locals and hazir by reference. That holds because imzaBul is awaited
    // below, before any of them goes out of scope.
    const std::function<QString(const QByteArray &)> cozucu = [&s](const QByteArray &b) {
        return s.blokCoz(b);
    };
    // The card answers ECDSA as raw r ‖ s; the check reads it that way.
    const std::function<bool(const QByteArray &)> dogrulayici = [&s, &imzali](const QByteArray &b) {
        return s.kartImzasiDogrula(imzali, b);
    };
    // Neither the PIN-result callback nor the run-wide flag hears this one:
    // the same bytes the card has just accepted.
    const std::function<QCoro::Task<bool>()> pinYenile = [&kart, &pin]() -> QCoro::Task<bool> {
        // Only 0x9000 counts as renewed. Any other status makes the search's dene stop every
        // further attempt.
        const quint16 sw = co_await kart.pinGonder(pin);
        co_return sw == 0x9000;
    };
    // Both inputs are given because some signing forms send the DigestInfo around h, and others
    // send h bare.
    const QByteArray digestInfo = Imza::digestInfo(h);
    const std::optional<QByteArray> imza =
        co_await kart.imzaBul(digestInfo, h, cozucu, dogrulayici, pinYenile);
    // An absent result means no form produced an answer that passed the certificate check.
    if (!imza)
        throw KartHatasi(u"kartın imza komutu bulunamadı; günlüğü gönderin"_s);

    try {
        // For EC keys the raw card answer is turned into DER by Imza::ecDer before the CMS is
        // built. RSA answers are passed unchanged.
        const bool ec = s.ecMi();
        co_return Imza::cms(s.der, oznitelikler, ec ? Imza::ecDer(*imza) : *imza, ec,
                            secenekler.gomulu);
    } catch (const ImzaHatasi &h) {
        throw KartHatasi(h.mesaj());
    }
}

ImzaAkisi::OkunanBelge ImzaAkisi::_hazirla(const QByteArray &veri, const QString &ad,
                                           bool udf) const
{
    // Same reading as arkadaHazirla, but run on the calling thread.
    return okumayiBitir(belgeOku(veri, ad, udf, m_imzacilariKoru));
}

QCoro::Task<ImzaAkisi::OkunanBelge> ImzaAkisi::arkadaHazirla(QByteArray veri, QString ad,
                                                             bool udf) const
{
    // Unzipping and hashing a large file would freeze the window; the log
    // lines are written here, on the caller's thread, in their order.
    Okuma okuma =
        co_await QtConcurrent::run(belgeOku, std::move(veri), std::move(ad), udf, m_imzacilariKoru);
    co_return okumayiBitir(std::move(okuma));
}

ImzaAkisi::OkunanBelge ImzaAkisi::okumayiBitir(Okuma okuma) const
{
    // The collected lines are logged before any error is raised, so the log shows what was read up
    // to the failure.
    for (const QString &satir : std::as_const(okuma.satirlar))
        yaz(satir);
    if (okuma.hata)
        throw KartHatasi(*okuma.hata);
    // When hata is empty, belgeOku has set okunan; the two are filled in exclusively.
    return std::move(*okuma.okunan);
}

ImzaAkisi::Okuma ImzaAkisi::belgeOku(const QByteArray &veri, const QString &ad, bool udf,
                                     bool imzacilariKoru)
{
    Okuma okuma;
    // Every exception is caught here, so none leaves the worker thread. A Hata keeps its message;
    // anything else becomes a generic message naming the file.
    try {
        okuma.okunan = belgeyiOku(veri, ad, udf, imzacilariKoru, okuma.satirlar);
    } catch (const Hata &h) {
        okuma.hata = h.mesaj();
    } catch (const std::exception &) {
        okuma.hata = ad + u": dosya okunurken beklenmeyen bir hata oluştu"_s;
    }
    return okuma;
}

ImzaAkisi::OkunanBelge ImzaAkisi::belgeyiOku(const QByteArray &veri, const QString &ad, bool udf,
                                             bool imzacilariKoru, QStringList &satirlar)
{
    // Non-UDF input is hashed whole, and girdiler stays nullopt. _paketle relies on that empty
    // optional to choose the .imz path.
    if (!udf) {
        OkunanBelge okunan{sha256(veri), std::nullopt};
        satirlar.append(ad + u": "_s + sayi(veri.size()) + u" bayt · SHA-256 "_s +
                        hex(okunan.ozet));
        return okunan;
    }
    QList<ZipGirdisi> girdiler;
    try {
        girdiler = Imza::udfAc(veri);
    } catch (const ImzaHatasi &) {
        throw KartHatasi(ad + u": dosya UDF değil"_s);
    }
    // The text is found by the rule the reader and the check share.
    const UdfKabi kap = udfKabi(girdiler);
    if (!kap.icerik)
        throw KartHatasi(ad + u": UDF içinde content.xml yok"_s);
    // A signature over such a container would never be shown as valid.
    const QStringList belirsiz = kalanBelirsizlik(kap);
    if (!belirsiz.isEmpty())
        throw KartHatasi(ad +
                         u": belgede imzalanacak metinle karışabilecek başka girdiler var ("_s +
                         belirsiz.join(u", "_s) + u"); imzası geçerli sayılmazdı."_s);
    // A file counts as already signed when any entry's last path component is sign.sgn. The two
    // warnings only log; neither blocks signing.
    const bool imzali = std::any_of(girdiler.cbegin(), girdiler.cend(), [](const ZipGirdisi &g) {
        return sonBilesen(g.ad) == u"sign.sgn";
    });
    if (imzali && imzacilariKoru)
        satirlar.append(u"Uyarı: "_s + ad +
                        u" zaten imzalı; yeni imza önceki imzacıların yanına eklenecek."_s);
    else if (imzali)
        satirlar.append(u"Uyarı: "_s + ad +
                        u" zaten imzalı; eski imza yenisiyle değiştirilecek."_s);
    // For UDF only the content.xml bytes are hashed. The full entry list is kept so the signed
    // container can be written from it later.
    OkunanBelge okunan{sha256(*kap.icerik), std::move(girdiler)};
    satirlar.append(u"content.xml: "_s + sayi(kap.icerik->size()) + u" bayt · SHA-256 "_s +
                    hex(okunan.ozet));
    return okunan;
}

QCoro::Task<ImzaSonucu> ImzaAkisi::_paketle(const KartHazir &hazir, const PinBaytlari &pin,
                                            const QByteArray &veri, const QString &ad,
                                            const OkunanBelge &okunan)
{
    // The flag is taken from the presence of girdiler and not passed in, so it always matches how
    // the file was read.
    const bool udf = okunan.girdiler.has_value();
    CmsSecenekleri secenekler;
    // Non-UDF: the whole file is embedded in the CMS, and that CMS is the result. UDF: the CMS is
    // detached and becomes sign.sgn inside the container.
    if (!udf)
        secenekler.gomulu = veri;
    const QByteArray cms = co_await cmsUret(hazir, pin, okunan.ozet, std::move(secenekler));
    ImzaSonucu sonuc;
    sonuc.imzaci = hazir.sertifika.ad;
    if (!udf) {
        sonuc.veri = cms;
        sonuc.dosyaAdi = onerilenAd(ad, false);
        yaz(u"✓ İMZALANDI. "_s + sonuc.dosyaAdi + u" "_s + sayi(cms.size()) +
            u" bayt (içerik gömülü)."_s);
        co_return sonuc;
    }
    // Off this thread: the container of a large file takes a while to write.
    QCoro::Task<QByteArray> yazim = arkadaCalistir(
        [girdiler = *okunan.girdiler, cms, veri] { return udfYazArkada(girdiler, cms, veri); });
    sonuc.veri = co_await yazim;
    sonuc.dosyaAdi = onerilenAd(ad, true);
    yaz(u"✓ İMZALANDI. sign.sgn "_s + sayi(cms.size()) + u" bayt, imzalı UDF "_s +
        sayi(sonuc.veri.size()) + u" bayt."_s);
    co_return sonuc;
}

QCoro::Task<ImzaSonucu> ImzaAkisi::imzala(const KartHazir &hazir, QByteArray veri, QString ad,
                                          PinBaytlari &pin, PinGeriBildirimi sonuc, bool udf)
{
    // Declared first, so the PIN is wiped whichever later step throws.
    const PinSilici silici(pin);
    // veri is passed as a copy, not moved, because _paketle needs it again after the PIN step.
    const OkunanBelge okunan = co_await arkadaHazirla(veri, ad, udf);
    // The PIN is verified only after the file has been read and checked, so an unreadable file
    // costs no PIN try.
    co_await pinDogrula(hazir, pin, std::move(sonuc));
    ImzaSonucu imza = co_await _paketle(hazir, pin, veri, ad, okunan);
    co_return imza;
}

QCoro::Task<QList<ImzaSonucu>> ImzaAkisi::cokluImzala(const KartHazir &hazir,
                                                      QList<ImzaBelgesi> belgeler, PinBaytlari &pin,
                                                      PinGeriBildirimi sonuc)
{
    const PinSilici silici(pin);
    // Every file is read before the PIN: a bad one costs no try.
    QList<OkunanBelge> okunanlar;
    okunanlar.reserve(belgeler.size());
    for (const ImzaBelgesi &b : std::as_const(belgeler)) {
        OkunanBelge okunan = co_await arkadaHazirla(b.veri, b.ad, b.udf);
        okunanlar.append(std::move(okunan));
    }
    // One VERIFY serves every file in the batch.
    co_await pinDogrula(hazir, pin, std::move(sonuc));
    QList<ImzaSonucu> sonuclar;
    sonuclar.reserve(belgeler.size());
    // Results keep the order of belgeler. If packaging any file throws, the whole call throws and
    // the earlier results are not returned.
    for (qsizetype i = 0; i < belgeler.size(); ++i) {
        yaz(u"── "_s + belgeler[i].ad);
        ImzaSonucu imza =
            co_await _paketle(hazir, pin, belgeler[i].veri, belgeler[i].ad, okunanlar[i]);
        sonuclar.append(std::move(imza));
    }
    co_return sonuclar;
}

QCoro::Task<QByteArray> ImzaAkisi::cmsImzala(const KartHazir &hazir, const PinBaytlari &pin,
                                             QByteArray ozet, std::optional<QByteArray> gomulu,
                                             PinGeriBildirimi sonuc)
{
    // Takes a ready digest and reads no file. The PIN is const and is not wiped here; that is left
    // to the caller.
    co_await pinDogrula(hazir, pin, std::move(sonuc));
    CmsSecenekleri secenekler;
    secenekler.gomulu = std::move(gomulu);
    QByteArray cms = co_await cmsUret(hazir, pin, std::move(ozet), std::move(secenekler));
    co_return cms;
}

} // namespace mirvane
