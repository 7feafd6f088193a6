// What a UDF document puts on its pages, read from its blocks: paragraph
// attributes as the editor writes them (Swing's names), tables, pictures,
// header and footer, and form values in place of field names.
#include "altyapi/sinirlar.h"
#include "sayfa_duzeni.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// A word longer than this gets invisible break opportunities, so a line
// without spaces still breaks at the page's edge.
constexpr qsizetype enUzunSozcuk = 100;

// Run text as one stretch of a paragraph: line ends go.
QString parcaMetni(QString metin)
{
    metin.remove(u'\n');
    metin.remove(u'\r');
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

// A length a file states, within what a page can hold.
double uzunluk(const Ozellikler &oz, QStringView ad, double enAz = 0)
{
    const std::optional<QString> deger = ozellik(oz, ad);
    if (!deger)
        return 0;
    bool tamam = false;
    const double sayi = deger->toDouble(&tamam);
    return tamam && std::isfinite(sayi) ? std::clamp(sayi, enAz, 5000.0) : 0;
}

// "69.0:2:0,136.0:0:0": position, alignment (Swing: 0 left, 1 right,
// 2 centre, 4 decimal, 5 bar), leader.
QList<QTextOption::Tab> sekmeler(const Ozellikler &oz)
{
    QList<QTextOption::Tab> sonuc;
    const std::optional<QString> deger = ozellik(oz, u"TabSet");
    if (!deger)
        return sonuc;
    for (const QStringView sekme : QStringView(*deger).split(u',', Qt::SkipEmptyParts)) {
        const QList<QStringView> alanlar = sekme.split(u':');
        bool tamam = false;
        const double konum = alanlar.value(0).trimmed().toDouble(&tamam);
        if (!tamam || !std::isfinite(konum) || konum < 0 || konum > 5000)
            continue;
        QTextOption::TabType tur = QTextOption::LeftTab;
        QChar ayirac;
        switch (alanlar.value(1).trimmed().toInt()) {
        case 1:
            tur = QTextOption::RightTab;
            break;
        case 2:
            tur = QTextOption::CenterTab;
            break;
        case 4:
            tur = QTextOption::DelimiterTab;
            ayirac = QLocale(QLocale::Turkish).decimalPoint().front();
            break;
        default:
            break;
        }
        sonuc.append(QTextOption::Tab(konum, tur, ayirac));
        if (sonuc.size() >= 100)
            break;
    }
    std::sort(sonuc.begin(), sonuc.end(),
              [](const auto &a, const auto &b) { return a.position < b.position; });
    return sonuc;
}

// A count as Turkish writes it: 20.000.
QString sayiMetni(qint64 sayi)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(sayi);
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

class PlanKurucu {
public:
    PlanKurucu(const UdfBelge &belge, const YaziSecici &yaziSec)
        : m_belge(belge), m_yaziSec(yaziSec), m_form(belge.formVerileri())
    {
        bicemleriOku();
    }

    DuzenPlani kur() &&
    {
        DuzenPlani plan = bas();
        plan.ogeler = devam(std::numeric_limits<qsizetype>::max());
        return plan;
    }

    // The paper, margins, header and footer; no items yet.
    DuzenPlani bas()
    {
        const SayfaBicimi sayfa = m_belge.sayfaBicimi();
        m_plan.kagit = QSizeF(sayfa.kagitGenislik, sayfa.kagitYukseklik);
        if (sayfa.yatay)
            m_plan.kagit.transpose();
        m_plan.sol = sayfa.solKenar;
        m_plan.sag = sayfa.sagKenar;
        m_plan.ust = sayfa.ustKenar;
        m_plan.alt = sayfa.altKenar;
        m_plan.ustBilgiKonumu = sayfa.ustBilgiKonumu;
        m_plan.altBilgiKonumu = sayfa.altBilgiKonumu;
        m_bloklar = m_belge.bloklar();
        for (m_blok = 0; m_blok < m_bloklar.size(); ++m_blok) {
            const Blok &blok = m_bloklar[m_blok];
            if (blok.tur == BlokTur::ustBilgi) {
                m_plan.ustBilgi += paragraflar(*blok.dugum);
            } else if (blok.tur == BlokTur::altBilgi) {
                m_plan.altBilgi += paragraflar(*blok.dugum);
                sayfaNumarasi(*blok.dugum);
            }
        }
        return m_plan;
    }

    // The items of up to `sayi` more blocks of the body.
    QList<DuzenOgesi> devam(qsizetype sayi)
    {
        m_plan.ogeler.clear();
        for (; sayi > 0 && m_sonraki < m_bloklar.size(); --sayi) {
            m_blok = int(m_sonraki++);
            const Blok &blok = m_bloklar[m_blok];
            switch (blok.tur) {
            case BlokTur::ustBilgi:
            case BlokTur::altBilgi:
                break;
            case BlokTur::tablo:
                tablo(*blok.dugum);
                break;
            default:
                gorseller(blok);
                m_plan.ogeler.append({DuzenOgesi::Tur::paragraf, paragraf(*blok.dugum), {}, {}});
                break;
            }
        }
        // Refused when even the least room every item takes fills more pages
        // than a PDF may have (a million empty paragraphs).
        if (m_enAzYukseklik / std::max(72.0, m_plan.kagit.height()) > sinir::pdfSayfa)
            throw UdfHatasi(u"Belge PDF için çok uzun (sınır %1 sayfa)."_s.arg(sinir::pdfSayfa));
        return std::exchange(m_plan.ogeler, {});
    }

    bool bitti() const { return m_sonraki >= m_bloklar.size(); }

private:
    // The paragraphs of a header, footer or cell: its paragraph children, or
    // the element itself when it holds its runs directly.
    QList<DuzenParagrafi> paragraflar(const Dugum &dugum)
    {
        QList<DuzenParagrafi> sonuc;
        for (const auto &cocuk : dugum.cocuklar) {
            if (cocuk->ad == u"paragraph")
                sonuc.append(paragraf(*cocuk));
        }
        if (sonuc.isEmpty() && !dugum.obekListesi.isEmpty())
            sonuc.append(paragraf(dugum));
        return sonuc;
    }

    // The named styles of the styles section; the elements tag names the
    // document's own.
    void bicemleriOku()
    {
        static const QRegularExpression bicemRe(u"<style\\b[^>]*>"_s);
        for (const QString *parca : {&m_belge.xmlOrtasi(), &m_belge.xmlSonu()}) {
            for (auto it = bicemRe.globalMatch(*parca);
                 it.hasNext() && m_bicemler.size() < 10'000;) {
                const Ozellikler oz = UdfBelge::ozellikler(it.next().capturedView());
                if (const std::optional<QString> ad = ozellik(oz, u"name"))
                    m_bicemler.insert(*ad, oz);
            }
        }
        static const QRegularExpression elementsRe(u"<elements\\b[^>]*>"_s);
        const QRegularExpressionMatch m = elementsRe.match(m_belge.xmlOrtasi());
        if (m.hasMatch())
            m_kokBicem = ozellik(UdfBelge::ozellikler(m.capturedView()), u"resolver");
    }

    // An element's attributes followed by those of its style, the style's
    // parent and so on (the first one found wins); a paragraph ends with the
    // document's own style.
    Ozellikler cozulmus(Ozellikler oz, bool paragrafMi) const
    {
        if (m_bicemler.isEmpty())
            return oz;
        std::optional<QString> bicem = ozellik(oz, u"resolver");
        for (int tur = 0; tur < 2; ++tur) {
            // A chain that comes back on itself ends after a few steps.
            for (int derinlik = 0; bicem && derinlik < 16; ++derinlik) {
                const auto bulunan = m_bicemler.constFind(*bicem);
                if (bulunan == m_bicemler.cend())
                    break;
                oz += *bulunan;
                bicem = ozellik(*bulunan, u"resolver");
            }
            if (!paragrafMi)
                break;
            bicem = m_kokBicem;
        }
        return oz;
    }

    DuzenParagrafi paragraf(const Dugum &dugum)
    {
        const Ozellikler kendi = dugum.acilis->oz();
        const Ozellikler oz = cozulmus(kendi, true);
        DuzenParagrafi p;
        p.blok = m_blok;
        p.hiza = m_belge.hiza(Blok{BlokTur::paragraf, dugumRef(dugum), false});
        // An alignment only its style states.
        if (!ozellik(kendi, u"Alignment"))
            p.hiza = std::clamp(ozellik(oz, u"Alignment").value_or(QString()).toInt(), 0, 3);
        p.solGirinti = uzunluk(oz, u"LeftIndent");
        p.sagGirinti = uzunluk(oz, u"RightIndent");
        p.ilkSatirGirintisi = uzunluk(oz, u"FirstLineIndent", -5000);
        p.ustBosluk = uzunluk(oz, u"SpaceAbove");
        p.altBosluk = uzunluk(oz, u"SpaceBelow");
        p.satirAraligi = uzunluk(oz, u"LineSpacing");
        p.sekmeler = sekmeler(oz);
        // Runs take what they do not state from their paragraph.
        const QString aile = ozellik(oz, u"family").value_or(QString());
        const bool kalin = ozellik(oz, u"bold") == u"true";
        const bool italik = ozellik(oz, u"italic") == u"true";
        const bool altiCizili = ozellik(oz, u"underline") == u"true";
        p.boyut = yaziBoyutu(boyutOku(ozellik(oz, u"size")));
        p.yazi = m_yaziSec(aile, kalin, italik);

        QString oncekiAlan; // the field the run before belongs to
        for (const JetonRef &j :
             m_belge.obekJetonlari(Blok{BlokTur::paragraf, dugumRef(dugum), false})) {
            if (j->ad() == u"image")
                continue;
            const Ozellikler o = cozulmus(j->oz(), false);
            QString metin = j->obekMetni;
            // A form shows its values where the text holds field names; a
            // field cut into several runs shows its value once.
            const std::optional<QString> alan = ozellik(o, u"fieldName");
            if (alan && !m_form.isEmpty()) {
                if (const auto deger = m_form.constFind(*alan); deger != m_form.cend())
                    metin = *alan == oncekiAlan ? QString() : *deger;
            }
            oncekiAlan = alan.value_or(QString());
            metin = parcaMetni(metin);
            if (metin.isEmpty())
                continue;
            m_karakter += metin.size();
            if (m_karakter > sinir::pdfKarakter)
                throw UdfHatasi(u"Belge PDF için çok uzun (sınır %1 karakter)."_s.arg(
                    sayiMetni(sinir::pdfKarakter)));
            const auto ya = [&](QStringView ad, bool ust) {
                const std::optional<QString> d = ozellik(o, ad);
                return d ? *d == u"true" : ust;
            };
            DuzenParcasi parca;
            parca.metin = std::move(metin);
            parca.yazi = m_yaziSec(ozellik(o, u"family").value_or(aile), ya(u"bold", kalin),
                                   ya(u"italic", italik));
            const std::optional<QString> boyut = ozellik(o, u"size");
            parca.boyut = boyut ? yaziBoyutu(boyutOku(boyut)) : p.boyut;
            parca.altiCizili = ya(u"underline", altiCizili);
            p.parcalar.append(std::move(parca));
        }
        // The least room it takes: a line of its smallest text.
        double enKucuk = p.boyut;
        for (const DuzenParcasi &parca : p.parcalar)
            enKucuk = std::min(enKucuk, parca.boyut);
        m_enAzYukseklik += p.ustBosluk + p.altBosluk + enKucuk;
        return p;
    }

    // A footer that asks for the page number names its text and font.
    void sayfaNumarasi(const Dugum &altBilgi)
    {
        const Ozellikler oz = altBilgi.acilis->oz();
        if (!ozellik(oz, u"pageNumber-spec"))
            return;
        DuzenSayfaNumarasi n;
        n.onMetin = parcaMetni(ozellik(oz, u"pageNumber-foreStr").value_or(QString()));
        n.ayirac = parcaMetni(ozellik(oz, u"pageNumber-seperator").value_or(QString()));
        bool tamam = false;
        const int bas =
            ozellik(oz, u"pageNumber-pageStartNumStr").value_or(QString()).toInt(&tamam);
        n.baslangic = tamam ? std::clamp(bas, 0, 1'000'000) : 1;
        n.yazi = m_yaziSec(ozellik(oz, u"pageNumber-fontFace").value_or(QString()),
                           ozellik(oz, u"pageNumber-fontBold") == u"true",
                           ozellik(oz, u"pageNumber-fontItalic") == u"true");
        n.boyut = std::min(yaziBoyutu(boyutOku(ozellik(oz, u"pageNumber-fontSize"))), 72.0);
        m_plan.sayfaNumarasi = std::move(n);
    }

    void gorseller(const Blok &blok)
    {
        for (const Gorsel &g : m_belge.gorselOgeleri(blok)) {
            if (!g.veri)
                continue;
            DuzenOgesi oge;
            oge.tur = DuzenOgesi::Tur::gorsel;
            oge.gorsel.bayt = *g.veri;
            oge.gorsel.kutu = g.boyut;
            oge.gorsel.blok = m_blok;
            oge.gorsel.boyut = gorselBoyutu(oge.gorsel.bayt);
            if (oge.gorsel.boyut.isEmpty())
                continue; // not a picture Qt reads: left out
            m_piksel += qint64(oge.gorsel.boyut.width()) * oge.gorsel.boyut.height();
            if (m_piksel > sinir::pdfGorselPiksel)
                throw UdfHatasi(
                    u"Belgedeki görseller PDF için çok büyük (sınır toplam %1 milyon piksel)."_s
                        .arg(sinir::pdfGorselPiksel / 1'000'000));
            m_plan.ogeler.append(std::move(oge));
        }
    }

    void tablo(const Dugum &dugum)
    {
        DuzenOgesi oge;
        oge.tur = DuzenOgesi::Tur::tablo;
        DuzenTablosu &t = oge.tablo;
        t.blok = m_blok;
        const Ozellikler oz = dugum.acilis->oz();
        t.kenarlik = ozellik(oz, u"border") != u"borderNone";
        // Column widths in points: "columnSpans", else the first row's cell widths.
        if (const auto sutunlar = ozellik(oz, u"columnSpans")) {
            for (const QStringView g : QStringView(*sutunlar).split(u',', Qt::SkipEmptyParts))
                t.sutunlar.append(g.trimmed().toDouble());
        }
        qsizetype sutun = 1;
        for (const auto &satir : dugum.cocuklar) {
            if (satir->ad != u"row")
                continue;
            QList<QList<DuzenParagrafi>> hucreler;
            QList<double> genislikler;
            for (const auto &hucre : satir->cocuklar) {
                if (hucre->ad != u"cell")
                    continue;
                hucreler.append(paragraflar(*hucre));
                genislikler.append(uzunluk(hucre->acilis->oz(), u"width"));
            }
            if (t.satirlar.isEmpty() && t.sutunlar.isEmpty() &&
                std::all_of(genislikler.cbegin(), genislikler.cend(),
                            [](double g) { return g > 0; }))
                t.sutunlar = genislikler;
            sutun = std::max(sutun, hucreler.size());
            t.satirlar.append(std::move(hucreler));
        }
        if (t.satirlar.isEmpty())
            t.satirlar = {{{}}};
        if (sutun > sinir::pdfSutun)
            throw UdfHatasi(
                u"Belgedeki bir tablo PDF için çok geniş (sınır %1 sütun)."_s.arg(sinir::pdfSutun));
        m_hucre += sutun * t.satirlar.size();
        if (m_hucre > sinir::pdfHucre)
            throw UdfHatasi(u"Belgedeki tablolar PDF için çok büyük (sınır %1 hücre)."_s.arg(
                sayiMetni(sinir::pdfHucre)));
        m_enAzYukseklik += 6 * t.satirlar.size();
        m_plan.ogeler.append(std::move(oge));
    }

    static std::optional<double> boyutOku(const std::optional<QString> &deger)
    {
        if (!deger)
            return std::nullopt;
        bool tamam = false;
        const double sayi = deger->toDouble(&tamam);
        return tamam ? std::optional(sayi) : std::nullopt;
    }

    // A node as a block, for the document's queries: an aliasing pointer
    // that owns nothing, the node lives as long as the document's tree.
    static std::shared_ptr<const Dugum> dugumRef(const Dugum &dugum)
    {
        return std::shared_ptr<const Dugum>(std::shared_ptr<const Dugum>(), &dugum);
    }

    const UdfBelge &m_belge;
    const YaziSecici &m_yaziSec;
    const QHash<QString, QString> m_form;
    DuzenPlani m_plan;
    qsizetype m_karakter = 0;
    qsizetype m_hucre = 0;
    qint64 m_piksel = 0;
    double m_enAzYukseklik = 0;
    int m_blok = -1; // the block being read
    QList<Blok> m_bloklar;
    qsizetype m_sonraki = 0; // the next block of the body
    QHash<QString, Ozellikler> m_bicemler;
    std::optional<QString> m_kokBicem;
};

} // namespace

DuzenPlani duzenPlaniKur(const UdfBelge &belge, const YaziSecici &yaziSec)
{
    return PlanKurucu(belge, yaziSec).kur();
}

struct PlanOkuyucu::Ic {
    Ic(std::shared_ptr<const UdfBelge> b, YaziSecici y)
        : belge(std::move(b)), yaziSec(std::move(y)), kurucu(*belge, yaziSec)
    {}
    std::shared_ptr<const UdfBelge> belge;
    YaziSecici yaziSec;
    PlanKurucu kurucu;
};

PlanOkuyucu::PlanOkuyucu(std::shared_ptr<const UdfBelge> belge, YaziSecici yaziSec)
    : m_ic(std::make_unique<Ic>(std::move(belge), std::move(yaziSec)))
{}

PlanOkuyucu::~PlanOkuyucu() = default;

DuzenPlani PlanOkuyucu::bas()
{
    return m_ic->kurucu.bas();
}

QList<DuzenOgesi> PlanOkuyucu::devam(qsizetype blok)
{
    return m_ic->kurucu.devam(blok);
}

bool PlanOkuyucu::bitti() const
{
    return m_ic->kurucu.bitti();
}

} // namespace mirvane
