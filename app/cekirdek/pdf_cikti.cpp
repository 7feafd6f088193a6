// The PDF of a UDF document: its fonts, its pages as sayfa_duzeni lays them
// out; the drawing and the encoding are in pdf_cikti_yaz.cpp.
#include "pdf_cikti.h"

#include "altyapi/arkada.h"
#include "pdf_cikti_ic.h"
#include "yazi_tipi.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The font database keeps every font it is given, so each font's bytes are
// registered once per process. Only the calling (UI) thread comes here.
DuzenYazisi yaziKaydet(const QString &ad, const QByteArray &bayt)
{
    struct Kayit {
        QByteArray bayt;
        QString aile;
    };
    static QHash<QString, Kayit> kayitlar;
    auto kayit = kayitlar.constFind(ad);
    if (kayit == kayitlar.cend() || kayit->bayt != bayt) {
        const int no = QFontDatabase::addApplicationFontFromData(bayt);
        const QStringList aileler =
            no >= 0 ? QFontDatabase::applicationFontFamilies(no) : QStringList();
        if (aileler.isEmpty())
            throw UdfHatasi(u"Yazı tipi okunamadı: "_s + ad);
        kayit = kayitlar.insert(ad, {bayt, aileler.first()});
    }
    return {kayit->aile, ad.endsWith(u"-Bold") || ad.endsWith(u"-BoldItalic"),
            ad.endsWith(u"Italic")};
}

PdfBelgesi arkadaYaz(const pdf_ic::Plan &plan)
{
    try {
        return pdf_ic::planiYaz(plan);
    } catch (const UdfHatasi &) {
        throw;
    } catch (const std::exception &) {
        throw UdfHatasi(u"PDF yazılırken beklenmeyen bir hata oluştu."_s);
    }
}

} // namespace

const QStringList &pdfYaziTipiAdlari()
{
    static const QStringList adlar = {
        u"LiberationSerif-Regular"_s, u"LiberationSerif-Bold"_s,
        u"LiberationSerif-Italic"_s,  u"LiberationSerif-BoldItalic"_s,
        u"LiberationSans-Regular"_s,  u"LiberationSans-Bold"_s,
        u"LiberationSans-Italic"_s,   u"LiberationSans-BoldItalic"_s,
        u"LiberationMono-Regular"_s,
    };
    return adlar;
}

YaziTipleri yaziTipleriniYukle()
{
    YaziTipleri yaziTipleri;
    for (const QString &ad : pdfYaziTipiAdlari()) {
        QFile dosya(u":/fontlar/"_s + ad + u".ttf"_s);
        if (!dosya.open(QIODevice::ReadOnly))
            throw UdfHatasi(u"Yazı tipi bulunamadı: "_s + ad);
        yaziTipleri.insert(ad, dosya.readAll());
    }
    return yaziTipleri;
}

YaziSecici belgeYaziSecici(const YaziTipleri &yaziTipleri)
{
    // The font caches of one plan: by the file's family and style (asked for
    // every run), and by the font chosen.
    using Bicemler = std::array<std::optional<DuzenYazisi>, 4>;
    auto aileler = std::make_shared<QHash<QString, Bicemler>>();
    auto yazilar = std::make_shared<QHash<QString, DuzenYazisi>>();
    YaziSecici yazi = [yaziTipleri, aileler, yazilar](const QString &aile, bool kalin,
                                                      bool italik) {
        std::optional<DuzenYazisi> &bicem = (*aileler)[aile][(kalin ? 2 : 0) + (italik ? 1 : 0)];
        if (bicem)
            return *bicem;
        const QString ad = pdfYaziTipiSec(yaziTipleri, aile, kalin, italik);
        if (const auto bulunan = yazilar->constFind(ad); bulunan != yazilar->cend()) {
            bicem = *bulunan;
            return *bicem;
        }
        const auto bayt = yaziTipleri.constFind(ad);
        if (bayt == yaziTipleri.cend())
            throw UdfHatasi(u"Yazı tipi bulunamadı: "_s + ad);
        bicem = *yazilar->insert(ad, yaziKaydet(ad, *bayt));
        return *bicem;
    };
    // The base font is asked for first, so a missing font is named the same
    // way whatever the document holds.
    yazi({}, false, false);
    return yazi;
}

DuzenPlani belgePlani(const UdfBelge &belge, const YaziTipleri &yaziTipleri)
{
    return duzenPlaniKur(belge, belgeYaziSecici(yaziTipleri));
}

QString pdfYaziTipiSec(const YaziTipleri &yaziTipleri, const QString &aile, bool kalin, bool italik)
{
    const QString temel = yaziTipiAilesi(aile);
    const QString bicem = kalin && italik ? u"BoldItalic"_s
                          : kalin         ? u"Bold"_s
                          : italik        ? u"Italic"_s
                                          : u"Regular"_s;
    if (const QString ad = temel + u'-' + bicem; yaziTipleri.contains(ad))
        return ad;
    if (const QString ad = temel + u"-Regular"_s; yaziTipleri.contains(ad))
        return ad;
    return u"LiberationSerif-Regular"_s;
}

QCoro::Task<PdfBelgesi> udfdenPdf(const UdfBelge &belge, YaziTipleri yaziTipleri, QString baslik)
{
    // Everything taken from the document is copied here, before suspending.
    // GCC 12 miscompiles temporaries inside a co_await operand and co_await
    // inside braces: named values only.
    pdf_ic::Plan plan{belgePlani(belge, yaziTipleri), baslik};
    QCoro::Task<PdfBelgesi> is =
        arkadaCalistir([plan = std::move(plan)] { return arkadaYaz(plan); });
    PdfBelgesi pdf = co_await is;
    co_return pdf;
}

} // namespace mirvane
