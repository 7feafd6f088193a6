// What a UDF document puts on PDF pages: fonts, page items. The layout and
// the encoding are in pdf_cikti_yaz.cpp.
#include "pdf_cikti.h"

#include "pdf_cikti_ic.h"
#include "yazi_tipi.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The font database keeps every font it is given, so each font's bytes are
// registered once per process. Only the calling (UI) thread comes here.
pdf_ic::Yazi yaziKaydet(const QString &ad, const QByteArray &bayt)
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

// Run text as one stretch of a paragraph: line ends go, a tab is four spaces.
QString parcaMetni(QString metin)
{
    metin.remove(u'\n');
    metin.remove(u'\r');
    metin.replace(u'\t', u"    "_s);
    return metin;
}

double yaziBoyutu(const std::optional<double> &boyut)
{
    if (!boyut || !(*boyut > 0))
        return 12;
    return std::min(*boyut, 500.0);
}

pdf_ic::Plan planKur(const UdfBelge &belge, const YaziTipleri &yaziTipleri, const QString &baslik)
{
    QHash<QString, pdf_ic::Yazi> yazilar; // the font cache of one export
    auto yazi = [&](const QString &aile, bool kalin, bool italik) {
        const QString ad = pdfYaziTipiSec(yaziTipleri, aile, kalin, italik);
        if (const auto bulunan = yazilar.constFind(ad); bulunan != yazilar.cend())
            return *bulunan;
        const auto bayt = yaziTipleri.constFind(ad);
        if (bayt == yaziTipleri.cend())
            throw UdfHatasi(u"Yazı tipi bulunamadı: "_s + ad);
        return *yazilar.insert(ad, yaziKaydet(ad, *bayt));
    };

    pdf_ic::Plan plan;
    plan.sayfa = belge.sayfaBicimi();
    plan.baslik = baslik;
    plan.temel = yazi({}, false, false);
    for (const Blok &blok : belge.bloklar()) {
        if (blok.tur == BlokTur::ustBilgi || blok.tur == BlokTur::altBilgi)
            continue;
        if (blok.tur == BlokTur::tablo) {
            pdf_ic::Oge tablo;
            tablo.tur = pdf_ic::Oge::Tur::tablo;
            tablo.satirlar = belge.tabloHucreleri(blok);
            if (tablo.satirlar.isEmpty())
                tablo.satirlar = {QStringList{QString()}};
            plan.ogeler.append(std::move(tablo));
            continue;
        }
        for (const Gorsel &g : belge.gorselOgeleri(blok)) {
            if (!g.veri)
                continue;
            pdf_ic::Oge gorsel;
            gorsel.tur = pdf_ic::Oge::Tur::gorsel;
            gorsel.gorsel = *g.veri;
            gorsel.kutu = g.boyut;
            plan.ogeler.append(std::move(gorsel));
        }
        pdf_ic::Oge paragraf;
        for (const Obek &obek : belge.obekler(blok)) {
            if (obek.gorsel)
                continue;
            QString metin = parcaMetni(obek.metin);
            if (metin.isEmpty())
                continue;
            paragraf.parcalar.append({std::move(metin), yazi(obek.aile, obek.kalin, obek.italik),
                                      yaziBoyutu(obek.boyut), obek.altiCizili});
        }
        paragraf.tur =
            paragraf.parcalar.isEmpty() ? pdf_ic::Oge::Tur::bosluk : pdf_ic::Oge::Tur::paragraf;
        paragraf.hiza = belge.hiza(blok);
        plan.ogeler.append(std::move(paragraf));
    }
    return plan;
}

// Exceptions do not cross QtConcurrent::run unless they are QExceptions.
struct IsSonucu {
    PdfBelgesi pdf;
    std::optional<QString> hata;
};

IsSonucu arkadaYaz(const pdf_ic::Plan &plan)
{
    try {
        return {pdf_ic::planiYaz(plan), std::nullopt};
    } catch (const UdfHatasi &h) {
        return {{}, h.mesaj()};
    } catch (const std::exception &) {
        return {{}, u"PDF yazılırken beklenmeyen bir hata oluştu."_s};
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
    QFuture<IsSonucu> is = QtConcurrent::run(arkadaYaz, planKur(belge, yaziTipleri, baslik));
    IsSonucu sonuc = co_await is;
    if (sonuc.hata)
        throw UdfHatasi(*sonuc.hata);
    co_return std::move(sonuc.pdf);
}

} // namespace mirvane
