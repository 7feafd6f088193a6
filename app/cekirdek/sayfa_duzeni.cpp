// Line breaking with QTextLayout, one paragraph at a time, at 72 dots per inch
// so that one layout unit is one point; pages, tables, headers and footers
// are placed here. The glyph runs keep every glyph's place, so the screen,
// the PDF and the printer draw the same lines.
#include "sayfa_duzeni.h"

#include "altyapi/sinirlar.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

// Qt scales tab positions by the font's resolution over this one.
Q_GUI_EXPORT int qt_defaultDpiY();

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The text area never shrinks below an inch, whatever margins a file states.
constexpr double enAzAlan = 72;
// Swing's tab stop where a paragraph sets none.
constexpr double varsayilanSekme = 72;
// Room between a table's lines and its text.
constexpr double hucrePayi = 3;
// Room above and below a picture.
constexpr double gorselPayi = 1;

// One layout unit is a point: fonts are sized for a 72-dpi device.
const QPaintDevice *noktaAygiti()
{
    thread_local const QImage aygit = [] {
        QImage resim(1, 1, QImage::Format_Mono);
        resim.setDotsPerMeterX(2835); // 72.009 dpi, read back as 72
        resim.setDotsPerMeterY(2835);
        return resim;
    }();
    return &aygit;
}

struct YaziAnahtari {
    QString aile;
    bool kalin;
    bool italik;
    double boyut;
    bool altiCizili;
    bool operator==(const YaziAnahtari &) const = default;
};

size_t qHash(const YaziAnahtari &a, size_t tohum = 0)
{
    return qHashMulti(tohum, a.aile, a.kalin, a.italik, a.boyut, a.altiCizili);
}

QFont yeniYaziTipi(const DuzenYazisi &yazi, double boyut)
{
    QFont f(yazi.aile);
    f.setPointSizeF(boyut);
    f.setBold(yazi.kalin);
    f.setItalic(yazi.italik);
    // A character the chosen font lacks is not borrowed from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return QFont(f, noktaAygiti());
}

// A font and its format made once per family, style and size on each thread:
// a font made anew looks its family up in the font database again for every
// paragraph.
const std::pair<QFont, QTextCharFormat> &yaziVeBicim(const DuzenYazisi &yazi, double boyut,
                                                     bool altiCizili = false)
{
    thread_local QHash<YaziAnahtari, std::pair<QFont, QTextCharFormat>> onbellek;
    const YaziAnahtari anahtar{yazi.aile, yazi.kalin, yazi.italik, boyut, altiCizili};
    if (const auto bulunan = onbellek.constFind(anahtar); bulunan != onbellek.cend())
        return *bulunan;
    if (onbellek.size() >= 1024)
        onbellek.clear();
    std::pair<QFont, QTextCharFormat> yeni;
    yeni.first = yeniYaziTipi(yazi, boyut);
    yeni.second.setFont(yeni.first);
    yeni.second.setFontUnderline(altiCizili);
    return *onbellek.insert(anahtar, std::move(yeni));
}

QFont yaziTipi(const DuzenYazisi &yazi, double boyut)
{
    return yaziVeBicim(yazi, boyut).first;
}

double sonlu(double deger, double enAz = 0)
{
    return std::isfinite(deger) ? std::max(deger, enAz) : enAz;
}

// Two opposite margins shrunk together so that the area between stays.
std::pair<double, double> kenarCifti(double bir, double iki, double boy)
{
    bir = sonlu(bir);
    iki = sonlu(iki);
    const double sigan = std::max(0.0, boy - enAzAlan);
    if (bir + iki > sigan) {
        const double oran = sigan / (bir + iki);
        bir *= oran;
        iki *= oran;
    }
    return {bir, iki};
}

// A laid-out line, its glyphs and words relative to its top left.
struct Satir {
    int blok = -1;
    double yukseklik = 0;
    double sonraki = 0; // from its top to the next line's top
    QList<QGlyphRun> glifler;
    QList<SayfaSozcugu> sozcukler;
};

// Lines of a box laid out without page breaks, their tops relative to it.
struct Kutu {
    QList<std::pair<double, Satir>> satirlar; // (top, line)
    double yukseklik = 0;
};

class ParagrafDizgisi {
public:
    // The lines of a paragraph `genislik` points wide; x from its left edge.
    // No more lines once they pass `enCok` points. Its words are marked as
    // paragraph `no`.
    static QList<Satir> diz(const DuzenParagrafi &p, double genislik, int no,
                            double enCok = std::numeric_limits<double>::infinity())
    {
        QString metin;
        QList<QTextLayout::FormatRange> bicimler;
        QList<std::pair<qsizetype, double>> boyutlar; // start of a stretch of one size → size
        for (const DuzenParcasi &parca : p.parcalar) {
            bicimler.append({int(metin.size()), int(parca.metin.size()),
                             yaziVeBicim(parca.yazi, parca.boyut, parca.altiCizili).second});
            // Words go on across runs of one size, as PDF readers take them.
            if (boyutlar.isEmpty() || boyutlar.last().second != parca.boyut)
                boyutlar.append({metin.size(), parca.boyut});
            metin += parca.metin;
        }
        QTextLayout dizgi(metin, yaziTipi(p.yazi, p.boyut), noktaAygiti());
        dizgi.setFormats(bicimler);
        QTextOption secenek;
        secenek.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        secenek.setAlignment(hizalama(p.hiza));
        // QTextLayout multiplies tab positions by 72 over the screen's dpi.
        const double sekmeOlcegi = qt_defaultDpiY() / 72.0;
        secenek.setTabStopDistance(varsayilanSekme * sekmeOlcegi);
        QList<QTextOption::Tab> sekmeler = p.sekmeler;
        for (QTextOption::Tab &t : sekmeler)
            t.position *= sekmeOlcegi;
        secenek.setTabs(sekmeler);
        secenek.setUseDesignMetrics(true);
        dizgi.setTextOption(secenek);
        dizgi.setCacheEnabled(true);

        const double sol = sonlu(p.solGirinti);
        const double alan = std::max(enAzAlan / 4, genislik - sol - sonlu(p.sagGirinti));
        const double ilk = std::clamp(p.ilkSatirGirintisi, -sol, alan - enAzAlan / 4);
        const double aralik = std::clamp(p.satirAraligi, 0.0, 10.0);

        QList<Satir> satirlar;
        double toplam = 0;
        dizgi.beginLayout();
        while (toplam <= enCok) {
            // A line made and not laid out would take the rest of the text.
            QTextLine satir = dizgi.createLine();
            if (!satir.isValid())
                break;
            const bool birinci = satirlar.isEmpty();
            // Tab stops count from the paragraph's left indent on every line.
            satir.setLeadingIncluded(true);
            satir.setLineWidth(birinci ? alan - ilk : alan);
            satir.setPosition(QPointF(birinci ? ilk : 0, 0));
            Satir s;
            s.blok = p.blok;
            s.yukseklik = satir.height();
            s.sonraki = s.yukseklik * (1 + aralik);
            toplam += s.sonraki;
            satirlar.append(std::move(s));
        }
        dizgi.endLayout();

        qsizetype oncekiSon = 0; // where the paragraph's last word ended
        for (int i = 0; i < satirlar.size(); ++i) {
            const QTextLine satir = dizgi.lineAt(i);
            Satir &s = satirlar[i];
            s.glifler = satir.glyphRuns();
            if (sol != 0) {
                for (QGlyphRun &g : s.glifler)
                    kaydir(g, QPointF(sol, 0));
            }
            const double taban = satir.ascent();
            const qsizetype bas = satir.textStart();
            const qsizetype son = bas + satir.textLength();
            // Words end at white space and where a run ends.
            qsizetype parca = 0;
            for (qsizetype j = bas; j < son;) {
                while (j < son && (metin[j].isSpace() || metin[j] == QChar(0x200B)))
                    ++j;
                while (parca + 1 < boyutlar.size() && boyutlar[parca + 1].first <= j)
                    ++parca;
                const qsizetype parcaSonu =
                    parca + 1 < boyutlar.size() ? boyutlar[parca + 1].first : metin.size();
                const qsizetype k = j;
                while (j < son && j < parcaSonu && !metin[j].isSpace())
                    ++j;
                if (j == k)
                    continue;
                const double boyut = boyutlar.isEmpty() ? p.boyut : boyutlar[parca].second;
                const double x = sol + satir.cursorToX(int(k));
                const double sonX = sol + satir.cursorToX(int(j));
                s.sozcukler.append({metin.mid(k, j - k), QPointF(x, taban), boyut,
                                    QRectF(std::min(x, sonX), 0, std::abs(sonX - x), s.yukseklik),
                                    aradaki(metin, oncekiSon, k), no});
                oncekiSon = j;
            }
        }
        return satirlar;
    }

    static void kaydir(QGlyphRun &g, QPointF fark)
    {
        QList<QPointF> konumlar = g.positions();
        for (QPointF &k : konumlar)
            k += fark;
        g.setPositions(konumlar);
    }

private:
    // The white space between two words as the text has it, for copying.
    static QString aradaki(const QString &metin, qsizetype bas, qsizetype son)
    {
        static const QString bosluk = u" "_s;
        if (son - bas == 1 && metin[bas] == u' ')
            return bosluk;
        QString ara = metin.mid(bas, son - bas);
        ara.remove(QChar(0x200B));
        return ara;
    }

    static Qt::Alignment hizalama(int hiza)
    {
        switch (hiza) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignRight;
        case 3:
            return Qt::AlignJustify;
        default:
            return Qt::AlignLeft;
        }
    }
};

// Paragraphs stacked without page breaks: a header, a footer, a table cell.
// Lines past `enCok` points would fall outside the page: they are not laid
// out (a cell of a million characters in a narrow column).
Kutu kutuDiz(const QList<DuzenParagrafi> &paragraflar, double genislik, double enCok, int &no,
             SayfaKismi kisim = SayfaKismi::govde)
{
    Kutu kutu;
    double y = 0;
    for (const DuzenParagrafi &p : paragraflar) {
        if (y > enCok)
            break;
        y += sonlu(p.ustBosluk);
        QList<Satir> satirlar = ParagrafDizgisi::diz(p, genislik, no++, enCok - y);
        for (Satir &satir : satirlar) {
            for (SayfaSozcugu &w : satir.sozcukler)
                w.kisim = kisim;
            kutu.satirlar.append({y, std::move(satir)});
            y += kutu.satirlar.last().second.sonraki;
        }
        y += sonlu(p.altBosluk);
    }
    kutu.yukseklik = y;
    return kutu;
}

class Dizici {
public:
    explicit Dizici(const DuzenPlani &plan) : m_plan(plan)
    {
        m_duzen.kagit = QSizeF(sonlu(plan.kagit.width(), 2 * enAzAlan),
                               sonlu(plan.kagit.height(), 2 * enAzAlan));
        const auto [sol, sag] = kenarCifti(plan.sol, plan.sag, m_duzen.kagit.width());
        const auto [ust, alt] = kenarCifti(plan.ust, plan.alt, m_duzen.kagit.height());
        m_sol = sol;
        m_genislik = m_duzen.kagit.width() - sol - sag;
        m_ustBilgi = kutuDiz(plan.ustBilgi, m_genislik, m_duzen.kagit.height(), m_paragrafNo,
                             SayfaKismi::ustBilgi);
        m_altBilgi = kutuDiz(plan.altBilgi, m_genislik, m_duzen.kagit.height(), m_paragrafNo,
                             SayfaKismi::altBilgi);
        m_ustBilgiY = std::clamp(sonlu(plan.ustBilgiKonumu), 0.0, m_duzen.kagit.height());
        m_altBilgiY = m_duzen.kagit.height() - sonlu(plan.altBilgiKonumu) - m_altBilgi.yukseklik;
        // The body starts below the header and ends above the footer; the
        // text area keeps an inch whatever they take.
        m_govdeUst = ust;
        if (!m_ustBilgi.satirlar.isEmpty())
            m_govdeUst = std::max(ust, m_ustBilgiY + m_ustBilgi.yukseklik);
        m_govdeAlt = m_duzen.kagit.height() - alt;
        if (!m_altBilgi.satirlar.isEmpty())
            m_govdeAlt = std::min(m_govdeAlt, m_altBilgiY);
        m_govdeUst = std::min(m_govdeUst, m_duzen.kagit.height() - enAzAlan);
        m_govdeAlt = std::max(m_govdeAlt, m_govdeUst + enAzAlan);
    }

    // Lays out items until more than `sayfa` pages are begun or the plan
    // ends; true once it has ended.
    bool ilerle(qsizetype sayfa)
    {
        if (m_duzen.sayfalar.isEmpty())
            yeniSayfa();
        while (m_sira < m_plan.ogeler.size() && m_duzen.sayfalar.size() <= sayfa) {
            const DuzenOgesi &oge = m_plan.ogeler[m_sira++];
            switch (oge.tur) {
            case DuzenOgesi::Tur::paragraf:
                paragraf(oge.paragraf);
                break;
            case DuzenOgesi::Tur::gorsel:
                gorsel(oge.gorsel);
                break;
            case DuzenOgesi::Tur::tablo:
                tablo(oge.tablo);
                break;
            }
        }
        if (m_sira < m_plan.ogeler.size())
            return false;
        // Once the count of pages is known.
        if (m_planTamam && !m_numaralandi)
            sayfalariNumarala();
        return true;
    }

    // More items may follow until this is said.
    void planTamamKoy(bool tamam) { m_planTamam = tamam; }

    const SayfaDuzeni &duzen() const { return m_duzen; }
    SayfaDuzeni al() && { return std::move(m_duzen); }

private:
    void sayfalariNumarala()
    {
        m_numaralandi = true;
        if (!m_plan.sayfaNumarasi)
            return;
        const DuzenSayfaNumarasi &n = *m_plan.sayfaNumarasi;
        const qint64 son = n.baslangic + m_duzen.sayfalar.size() - 1;
        for (qsizetype i = 0; i < m_duzen.sayfalar.size(); ++i) {
            DuzenParagrafi p;
            p.hiza = 1;
            p.yazi = n.yazi;
            p.boyut = n.boyut;
            QString metin = n.onMetin + QString::number(n.baslangic + i);
            if (!n.ayirac.isEmpty())
                metin += n.ayirac + QString::number(son);
            p.parcalar.append({metin, n.yazi, n.boyut, false});
            QList<Satir> satirlar = ParagrafDizgisi::diz(p, m_genislik, m_paragrafNo++);
            if (satirlar.isEmpty())
                continue;
            for (SayfaSozcugu &w : satirlar.first().sozcukler)
                w.kisim = SayfaKismi::altBilgi;
            // Centred, its line's foot at the footer's foot.
            m_sayfa = &m_duzen.sayfalar[i];
            const double alt = m_duzen.kagit.height() - sonlu(m_plan.altBilgiKonumu);
            satirKoy(satirlar.first(), QPointF(m_sol, alt - satirlar.first().yukseklik));
        }
        m_sayfa = &m_duzen.sayfalar.last();
    }

    void yeniSayfa()
    {
        if (m_duzen.sayfalar.size() >= sinir::pdfSayfa)
            throw UdfHatasi(u"Belge PDF için çok uzun (sınır %1 sayfa)."_s.arg(sinir::pdfSayfa));
        m_duzen.sayfalar.append(DuzenSayfasi{});
        m_sayfa = &m_duzen.sayfalar.last();
        // About as much as the page before held: the lists grow once at most.
        if (m_duzen.sayfalar.size() > 1) {
            const DuzenSayfasi &onceki = m_duzen.sayfalar[m_duzen.sayfalar.size() - 2];
            m_sayfa->sozcukler.reserve(onceki.sozcukler.size() + 16);
            m_sayfa->glifler.reserve(onceki.glifler.size() + 16);
        }
        kutuKoy(m_ustBilgi, m_ustBilgiY);
        kutuKoy(m_altBilgi, m_altBilgiY);
        m_y = m_govdeUst;
        m_bos = true;
    }

    // Starts a new page unless `yukseklik` points fit below or the page is
    // still empty.
    void yerAc(double yukseklik)
    {
        if (!m_bos && m_y + yukseklik > m_govdeAlt + 0.01)
            yeniSayfa();
    }

    void satirKoy(const Satir &satir, QPointF sol)
    {
        for (QGlyphRun g : satir.glifler) {
            ParagrafDizgisi::kaydir(g, sol);
            m_sayfa->glifler.append(std::move(g));
        }
        for (SayfaSozcugu s : satir.sozcukler) {
            s.taban += sol;
            s.alan.translate(sol);
            m_sayfa->sozcukler.append(std::move(s));
        }
    }

    void kutuKoy(const Kutu &kutu, double y)
    {
        for (const auto &[ust, satir] : kutu.satirlar) {
            satirKoy(satir, QPointF(m_sol, y + ust));
            bolge(satir.blok, QRectF(m_sol, y + ust, m_genislik, satir.sonraki));
        }
    }

    // A block's place on the page, grown line by line.
    void bolge(int blok, const QRectF &alan)
    {
        if (blok < 0)
            return;
        QList<SayfaBolgesi> &bolgeler = m_sayfa->bolgeler;
        if (!bolgeler.isEmpty() && bolgeler.last().blok == blok &&
            alan.top() <= bolgeler.last().alan.bottom() + 0.5 &&
            alan.bottom() >= bolgeler.last().alan.top() - 0.5) {
            bolgeler.last().alan |= alan;
            return;
        }
        bolgeler.append({blok, alan});
    }

    void paragraf(const DuzenParagrafi &p)
    {
        m_y += sonlu(p.ustBosluk);
        const QList<Satir> satirlar = ParagrafDizgisi::diz(p, m_genislik, m_paragrafNo++);
        // Swing adds a line's share of spacing below every line, the last too.
        for (const Satir &satir : satirlar) {
            yerAc(satir.yukseklik);
            satirKoy(satir, QPointF(m_sol, m_y));
            bolge(p.blok, QRectF(m_sol, m_y, m_genislik, satir.sonraki));
            m_bos = false;
            m_y += satir.sonraki;
        }
        m_y += sonlu(p.altBosluk);
    }

    void gorsel(const DuzenGorseli &oge)
    {
        if (oge.boyut.isEmpty())
            return; // left out without a word, as an unreadable image
        // The run's box in points; a missing side follows the image's
        // proportions, a missing box is the image's own size.
        const double rg = oge.boyut.width();
        const double ry = oge.boyut.height();
        double g = oge.kutu.genislik.value_or(-1);
        double y = oge.kutu.yukseklik.value_or(-1);
        if (!(g > 0) && !(y > 0)) {
            g = rg;
            y = ry;
        } else if (!(g > 0)) {
            g = y * rg / ry;
        } else if (!(y > 0)) {
            y = g * ry / rg;
        }
        g = std::min(g, m_genislik);
        y = std::min(y, m_govdeAlt - m_govdeUst - 2 * gorselPayi);
        const double olcek = std::min(g / rg, y / ry);
        const double cg = rg * olcek;
        const double cy = ry * olcek;

        // Decoded at the resolution it is drawn at and never above its own:
        // a 600-dpi page scan at full size passes what Qt lets one image take.
        const double oran = std::min(1.0, sinir::pdfGorselDpi / 72.0 * olcek);
        const QSize hedef(std::max(1, int(std::ceil(rg * oran))),
                          std::max(1, int(std::ceil(ry * oran))));
        QBuffer tampon;
        tampon.setData(oge.bayt);
        QImageReader okuyucu(&tampon);
        if (hedef != oge.boyut)
            okuyucu.setScaledSize(hedef);
        QImage resim = okuyucu.read();
        if (resim.isNull())
            return;

        // Centred in its box.
        const double kutuBoyu = y + 2 * gorselPayi;
        yerAc(kutuBoyu);
        const QRectF kutu(m_sol + (m_genislik - cg) / 2, m_y + gorselPayi + (y - cy) / 2, cg, cy);
        m_sayfa->gorseller.append({kutu, std::move(resim)});
        bolge(oge.blok, QRectF(m_sol, m_y, m_genislik, kutuBoyu));
        m_y += kutuBoyu;
        m_bos = false;
    }

    QList<double> sutunGenislikleri(const DuzenTablosu &t, qsizetype sutun) const
    {
        QList<double> genislikler = t.sutunlar;
        double toplam = 0;
        for (double &g : genislikler) {
            g = sonlu(g);
            toplam += g;
        }
        if (genislikler.size() != sutun || !(toplam > 0))
            return QList<double>(sutun, m_genislik / double(sutun));
        if (toplam > m_genislik) {
            for (double &g : genislikler)
                g *= m_genislik / toplam;
        }
        return genislikler;
    }

    void tablo(const DuzenTablosu &t)
    {
        qsizetype sutun = 1;
        for (const auto &satir : t.satirlar)
            sutun = std::max(sutun, satir.size());
        const QList<double> genislikler = sutunGenislikleri(t, sutun);
        const double sayfaBoyu = m_govdeAlt - m_govdeUst;
        for (const auto &satir : t.satirlar) {
            QList<Kutu> hucreler;
            double ic = 0; // the row's height inside its lines
            double ilkSatir = 0;
            for (qsizetype h = 0; h < sutun; ++h) {
                const double genislik = std::max(1.0, genislikler[h] - 2 * hucrePayi);
                // A cell may run over many pages, up to what a document may have.
                hucreler.append(
                    h < satir.size()
                        ? kutuDiz(satir[h], genislik, sayfaBoyu * sinir::pdfSayfa, m_paragrafNo)
                        : Kutu{});
                ic = std::max(ic, hucreler.last().yukseklik);
                if (!hucreler.last().satirlar.isEmpty())
                    ilkSatir =
                        std::max(ilkSatir, hucreler.last().satirlar.first().second.yukseklik);
            }
            const double yukseklik = ic + 2 * hucrePayi;
            // A row that fits on a page stays whole and moves to the next one
            // rather than break; a taller row begins where it is and its cells'
            // lines go on over the next pages.
            if (yukseklik <= sayfaBoyu + 0.01)
                yerAc(yukseklik);
            else
                yerAc(ilkSatir + 2 * hucrePayi);
            satirParcalari(t, genislikler, hucreler, ic);
        }
    }

    // Puts a table row's lines on as many pages as they need, each part of
    // it closed by its own lines.
    void satirParcalari(const DuzenTablosu &t, const QList<double> &genislikler,
                        const QList<Kutu> &hucreler, double ic)
    {
        double tabloGenisligi = 0;
        for (double g : genislikler)
            tabloGenisligi += g;
        QList<qsizetype> sira(hucreler.size(), 0); // each cell's next line
        double bas = 0;                            // where this part starts inside the row
        while (true) {
            const double son = bas + std::max(0.0, m_govdeAlt - m_y - 2 * hucrePayi);
            bool kalan = false;
            bool konan = false;
            double sonraki = std::numeric_limits<double>::infinity();
            for (int tur = 0; tur < 2 && !konan; ++tur) {
                double x = m_sol;
                kalan = false;
                for (qsizetype h = 0; h < hucreler.size(); ++h) {
                    const auto &satirlar = hucreler[h].satirlar;
                    // The second round takes one line even if it is taller
                    // than the page, so the row always goes on.
                    while (sira[h] < satirlar.size()) {
                        const auto &[ust, s] = satirlar[sira[h]];
                        const bool sigar = ust + s.yukseklik <= son + 0.01;
                        if (!sigar && !(tur == 1 && ust <= sonraki))
                            break;
                        satirKoy(s, QPointF(x + hucrePayi, m_y + hucrePayi + ust - bas));
                        ++sira[h];
                        konan = true;
                        if (!sigar)
                            break;
                    }
                    if (sira[h] < satirlar.size()) {
                        kalan = true;
                        if (tur == 0)
                            sonraki = std::min(sonraki, satirlar[sira[h]].first);
                    }
                    x += genislikler[h];
                }
                if (!kalan)
                    break;
            }
            // A part that goes on fills its page; the last ends with the row.
            const double yukseklik = kalan ? m_govdeAlt - m_y : ic - bas + 2 * hucrePayi;
            if (t.kenarlik) {
                double x = m_sol;
                for (qsizetype h = 0; h <= hucreler.size(); ++h) {
                    m_sayfa->cizgiler.append(QLineF(x, m_y, x, m_y + yukseklik));
                    if (h < hucreler.size())
                        x += genislikler[h];
                }
                m_sayfa->cizgiler.append(QLineF(m_sol, m_y, m_sol + tabloGenisligi, m_y));
                m_sayfa->cizgiler.append(
                    QLineF(m_sol, m_y + yukseklik, m_sol + tabloGenisligi, m_y + yukseklik));
            }
            bolge(t.blok, QRectF(m_sol, m_y, tabloGenisligi, yukseklik));
            m_bos = false;
            if (!kalan) {
                m_y += yukseklik;
                return;
            }
            yeniSayfa();
            // The next part starts at the first line not yet placed.
            double ilk = std::numeric_limits<double>::infinity();
            for (qsizetype h = 0; h < hucreler.size(); ++h) {
                if (sira[h] < hucreler[h].satirlar.size())
                    ilk = std::min(ilk, hucreler[h].satirlar[sira[h]].first);
            }
            bas = ilk;
        }
    }

    const DuzenPlani &m_plan;
    qsizetype m_sira = 0; // the next item of the plan
    SayfaDuzeni m_duzen;
    DuzenSayfasi *m_sayfa = nullptr;
    double m_sol = 0;
    double m_genislik = 0;
    double m_govdeUst = 0;
    double m_govdeAlt = 0;
    double m_ustBilgiY = 0;
    double m_altBilgiY = 0;
    Kutu m_ustBilgi;
    Kutu m_altBilgi;
    double m_y = 0;
    bool m_bos = true; // nothing on the page's body yet
    bool m_numaralandi = false;
    bool m_planTamam = true;
    int m_paragrafNo = 0; // the next paragraph's number
};

// A font at another size makes a new font engine: made once per font and
// scale on each thread (a screen draws its pages again on every scroll).
QRawFont olcekliYazi(const QRawFont &yazi, double olcek)
{
    if (olcek == 1)
        return yazi;
    thread_local QHash<std::pair<QRawFont, double>, QRawFont> onbellek;
    const std::pair anahtar(yazi, olcek);
    if (const auto bulunan = onbellek.constFind(anahtar); bulunan != onbellek.cend())
        return *bulunan;
    if (onbellek.size() >= 256)
        onbellek.clear();
    QRawFont olcekli = yazi;
    olcekli.setPixelSize(yazi.pixelSize() * olcek);
    onbellek.insert(anahtar, olcekli);
    return olcekli;
}

} // namespace

SayfaDuzeni sayfalariDiz(const DuzenPlani &plan)
{
    Dizici dizici(plan);
    dizici.ilerle(std::numeric_limits<qsizetype>::max());
    return std::move(dizici).al();
}

struct SayfaDizici::Ic {
    explicit Ic(DuzenPlani p, std::unique_ptr<PlanOkuyucu> o = {})
        : plan(std::move(p)), okuyucu(std::move(o)), dizici(plan)
    {
        dizici.planTamamKoy(!okuyucu || okuyucu->bitti());
    }
    DuzenPlani plan;
    std::unique_ptr<PlanOkuyucu> okuyucu;
    Dizici dizici;
    bool bitti = false;
};

// Blocks read at a time when the pages need more items.
constexpr qsizetype okumaPartisi = 50;

SayfaDizici::SayfaDizici(DuzenPlani plan) : m_ic(std::make_unique<Ic>(std::move(plan))) {}

SayfaDizici::SayfaDizici(std::unique_ptr<PlanOkuyucu> okuyucu)
{
    DuzenPlani plan = okuyucu->bas();
    m_ic = std::make_unique<Ic>(std::move(plan), std::move(okuyucu));
}

SayfaDizici::~SayfaDizici() = default;

bool SayfaDizici::ilerle(qsizetype sayfa)
{
    while (!m_ic->bitti) {
        if (!m_ic->dizici.ilerle(sayfa))
            return false; // stopped at the page asked for
        if (!m_ic->okuyucu || m_ic->okuyucu->bitti()) {
            m_ic->bitti = true;
            break;
        }
        m_ic->plan.ogeler += m_ic->okuyucu->devam(okumaPartisi);
        m_ic->dizici.planTamamKoy(m_ic->okuyucu->bitti());
    }
    return m_ic->bitti;
}

bool SayfaDizici::bitti() const
{
    return m_ic->bitti;
}

qsizetype SayfaDizici::baslananSayfa() const
{
    return m_ic->dizici.duzen().sayfalar.size();
}

SayfaDuzeni SayfaDizici::sayfalar() const
{
    SayfaDuzeni duzen = m_ic->dizici.duzen();
    // The last page is final only once the plan has ended.
    if (!m_ic->bitti && duzen.sayfalar.size() > 1)
        duzen.sayfalar.removeLast();
    return duzen;
}

void sayfaCiz(QPainter &boyaci, const DuzenSayfasi &sayfa, double olcek)
{
    boyaci.save();
    for (const SayfaGorseli &g : sayfa.gorseller) {
        const QRectF &k = g.kutu;
        boyaci.drawImage(QRectF(k.topLeft() * olcek, k.size() * olcek), g.resim);
    }
    boyaci.setPen(QPen(Qt::black, 0.5 * olcek));
    for (const QLineF &c : sayfa.cizgiler)
        boyaci.drawLine(QLineF(c.p1() * olcek, c.p2() * olcek));
    // Glyphs at the size they are drawn, not a scaled painter: PDF readers
    // take text drawn small under a large scale for separate letters.
    for (const QGlyphRun &g : sayfa.glifler) {
        QList<QPointF> konumlar = g.positions();
        if (konumlar.isEmpty())
            continue;
        // The underline starts at the point given, not at the first glyph.
        const QPointF bas(konumlar.first().x() * olcek, 0);
        for (QPointF &k : konumlar)
            k = k * olcek - bas;
        QGlyphRun olcekli = g;
        olcekli.setRawFont(olcekliYazi(g.rawFont(), olcek));
        olcekli.setPositions(konumlar);
        boyaci.drawGlyphRun(bas, olcekli);
    }
    boyaci.restore();
}

} // namespace mirvane
