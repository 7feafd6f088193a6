// What a UDF document puts on PDF pages: fonts, page items. The layout and
// the encoding are in pdf_cikti_yaz.cpp.
#include "pdf_cikti.h"

#include "altyapi/sinirlar.h"
#include "pdf_cikti_ic.h"
#include "yazi_tipi.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QLocale>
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

// Characters of one paragraph item (some thirty pages).
constexpr qsizetype enUzunParagraf = 100'000;
// A word longer than this gets invisible break opportunities: the layout
// looks for the end of a word on every line it breaks inside it, and a
// 10 MB word took minutes.
constexpr qsizetype enUzunSozcuk = 100;

// Run text as one stretch of a paragraph: line ends go, a tab is four spaces.
QString parcaMetni(QString metin)
{
    metin.remove(u'\n');
    metin.remove(u'\r');
    metin.replace(u'\t', u"    "_s);
    QString sonuc;
    qsizetype sozcuk = 0;
    for (qsizetype i = 0; i < metin.size(); ++i) {
        const QChar c = metin[i];
        sozcuk = c.isSpace() || c == u'-' ? 0 : sozcuk + 1;
        if (sozcuk > enUzunSozcuk && !c.isLowSurrogate()) {
            if (sonuc.isEmpty())
                sonuc = metin.left(i);
            sonuc += QChar(0x200B); // zero width space
            sozcuk = 1;
        }
        if (!sonuc.isEmpty())
            sonuc += c;
    }
    return sonuc.isEmpty() ? metin : sonuc;
}

double yaziBoyutu(const std::optional<double> &boyut)
{
    if (!boyut || !(*boyut > 0))
        return 12;
    // Below a point nothing is readable, and lines of no height would let a
    // document of any length claim a page.
    return std::clamp(*boyut, 1.0, 500.0);
}

// A picture's size from its header, without decoding it; empty when Qt
// cannot read it.
QSize gorselBoyutu(const QByteArray &bayt)
{
    QBuffer tampon;
    tampon.setData(bayt);
    QImageReader okuyucu(&tampon);
    const QSize boyut = okuyucu.size();
    if (boyut.isValid())
        return boyut;
    QImage resim; // a format that states no size in its header
    return resim.loadFromData(bayt) ? resim.size() : QSize();
}

// A count as Turkish writes it: 20.000.
QString sayiMetni(qint64 sayi)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(sayi);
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

    qsizetype hucre = 0;      // table cells of the document
    qint64 piksel = 0;        // pixels of its pictures
    double enAzYukseklik = 0; // points its items take at the least
    qsizetype karakter = 0;   // characters of its text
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
            qsizetype sutun = 1;
            for (const QStringList &satir : std::as_const(tablo.satirlar))
                sutun = std::max(sutun, satir.size());
            if (sutun > sinir::pdfSutun)
                throw UdfHatasi(u"Belgedeki bir tablo PDF için çok geniş (sınır %1 sütun)."_s.arg(
                    sinir::pdfSutun));
            hucre += sutun * tablo.satirlar.size();
            if (hucre > sinir::pdfHucre)
                throw UdfHatasi(u"Belgedeki tablolar PDF için çok büyük (sınır %1 hücre)."_s.arg(
                    sayiMetni(sinir::pdfHucre)));
            enAzYukseklik += 12 * tablo.satirlar.size();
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
            gorsel.boyut = gorselBoyutu(gorsel.gorsel);
            if (gorsel.boyut.isEmpty())
                continue; // not a picture Qt reads: left out, as before
            piksel += qint64(gorsel.boyut.width()) * gorsel.boyut.height();
            if (piksel > sinir::pdfGorselPiksel)
                throw UdfHatasi(
                    u"Belgedeki görseller PDF için çok büyük (sınır toplam %1 milyon piksel)."_s
                        .arg(sinir::pdfGorselPiksel / 1'000'000));
            plan.ogeler.append(std::move(gorsel));
        }
        pdf_ic::Oge paragraf;
        paragraf.hiza = belge.hiza(blok);
        qsizetype uzunluk = 0;
        bool bolundu = false;
        double enBuyukBoyut = 0;
        for (const Obek &obek : belge.obekler(blok)) {
            if (obek.gorsel)
                continue;
            QString metin = parcaMetni(obek.metin);
            if (metin.isEmpty())
                continue;
            const pdf_ic::Parca parca{{},
                                      yazi(obek.aile, obek.kalin, obek.italik),
                                      yaziBoyutu(obek.boyut),
                                      obek.altiCizili};
            enBuyukBoyut = std::max(enBuyukBoyut, parca.boyut);
            karakter += metin.size();
            if (karakter > sinir::pdfKarakter)
                throw UdfHatasi(u"Belge PDF için çok uzun (sınır %1 karakter)."_s.arg(
                    sayiMetni(sinir::pdfKarakter)));
            // A paragraph of many pages is laid out as several, each of a
            // size one piece of the layout takes.
            for (qsizetype bas = 0; bas < metin.size();) {
                qsizetype boy = std::min(metin.size() - bas, enUzunParagraf - uzunluk);
                if (boy > 1 && metin[bas + boy - 1].isHighSurrogate())
                    --boy; // a character is not cut in two
                pdf_ic::Parca p = parca;
                p.metin = metin.mid(bas, boy);
                paragraf.parcalar.append(std::move(p));
                bas += boy;
                uzunluk += boy;
                if (uzunluk >= enUzunParagraf - 1) {
                    paragraf.tur = pdf_ic::Oge::Tur::paragraf;
                    plan.ogeler.append(paragraf);
                    bolundu = true;
                    enAzYukseklik += 3;
                    paragraf.parcalar.clear();
                    uzunluk = 0;
                }
            }
        }
        if (!paragraf.parcalar.isEmpty() || !bolundu) {
            paragraf.tur =
                paragraf.parcalar.isEmpty() ? pdf_ic::Oge::Tur::bosluk : pdf_ic::Oge::Tur::paragraf;
            // The least room either takes: 2 points of margins and a line
            // of its largest text at 1.5 lines, or 12 points of blank line.
            enAzYukseklik += 2 + (paragraf.parcalar.isEmpty() ? 12 : 1.5 * 1.1 * enBuyukBoyut);
            plan.ogeler.append(std::move(paragraf));
        }
    }
    // Refused at once when even the least room every item takes fills more
    // pages than a PDF may have (a million empty paragraphs).
    const double sayfaBoyu = plan.sayfa.yatay ? 595.3 : 841.9;
    if (enAzYukseklik / sayfaBoyu > sinir::pdfSayfa)
        throw UdfHatasi(u"Belge PDF için çok uzun (sınır %1 sayfa)."_s.arg(sinir::pdfSayfa));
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
