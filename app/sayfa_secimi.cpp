/*
 * Keeps a selection as two word places, m_bas where it started and m_son where it now ends,
 * ordered by page, then page part, then index. Either end may lie before the other, so each reader
 * sorts them with std::minmax first. basla opens a selection, uzat moves its end and hepsi spans
 * everything. seciliMi tests one word, gez walks the chosen words in reading order for metin,
 * alanlar turns them into page rectangles, and enYakin turns a point back into a place.
 */
#include "sayfa_secimi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirvane {
namespace {

// Reading order of a page's parts.
int kisimSirasi(SayfaKismi kisim)
{
    // Maps a part to 0, 1 or 2 so that SozcukYeri orders header before body before footer; a value
    // outside the enum falls through to 1, the body.
    switch (kisim) {
    case SayfaKismi::ustBilgi:
        return 0;
    case SayfaKismi::govde:
        return 1;
    case SayfaKismi::altBilgi:
        return 2;
    }
    return 1;
}

constexpr int govdeSirasi = 1;

} // namespace

void SayfaSecimi::temizle()
{
    // Only the start is reset; m_son keeps its old value, which no reader looks at while m_bas is
    // empty.
    m_bas.reset();
    m_hepsi = false;
    m_kenarlar = false;
}

void SayfaSecimi::basla(SozcukYeri yer)
{
    m_bas = yer;
    m_son = yer;
    m_hepsi = false;
    // A selection started in a header or footer may reach every part; one started in the body
    // stays in bodies, so seciliMi and gez skip header and footer words.
    m_kenarlar = yer.kisim != govdeSirasi;
}

void SayfaSecimi::uzat(SozcukYeri yer)
{
    // Before basla, or while everything is chosen, the end stays put, so dragging cannot shrink a
    // hepsi selection.
    if (!m_bas || m_hepsi)
        return;
    m_son = yer;
}

void SayfaSecimi::hepsi()
{
    m_bas = SozcukYeri{0, 0, 0};
    // The largest int for page and index and 2, the footer, for the part put this end after every
    // real place, so pages laid out later fall inside too.
    m_son = SozcukYeri{std::numeric_limits<int>::max(), 2, std::numeric_limits<int>::max()};
    m_hepsi = true;
    // Headers and footers are left out even though the range spans them.
    m_kenarlar = false;
}

bool SayfaSecimi::seciliMi(const SozcukYeri &yer, SayfaKismi kisim) const
{
    if (!m_bas || (!m_kenarlar && kisim != SayfaKismi::govde))
        return false;
    // Sorting the ends makes a drag upward select the same words as the matching drag downward.
    const auto [bas, son] = std::minmax(*m_bas, m_son);
    return bas <= yer && yer <= son;
}

SozcukYeri SayfaSecimi::yer(const SayfaDuzeni &duzen, int sayfa, int sira)
{
    // The part comes from the word itself; sayfa and sira must name an existing page and word.
    return {sayfa, kisimSirasi(duzen.sayfalar[sayfa].sozcukler[sira].kisim), sira};
}

template <typename Is> void SayfaSecimi::gez(const SayfaDuzeni &duzen, int sonSayfa, Is is) const
{
    if (!m_bas)
        return;
    const auto [bas, son] = std::minmax(*m_bas, m_son);
    // The walk stops at the caller's limit, the selection's last page or the layout's last page,
    // whichever comes first; with no pages the limit is -1 and nothing runs.
    sonSayfa = std::min({sonSayfa, son.sayfa, int(duzen.sayfalar.size()) - 1});
    for (int s = bas.sayfa; s <= sonSayfa; ++s) {
        const QList<SayfaSozcugu> &sozcukler = duzen.sayfalar[s].sozcukler;
        // Each part rescans the page's words, so the output follows SozcukYeri order even when the
        // list mixes parts.
        for (int k = 0; k < 3; ++k) {
            if (!m_kenarlar && k != govdeSirasi)
                continue;
            for (int i = 0; i < sozcukler.size(); ++i) {
                const SayfaSozcugu &w = sozcukler[i];
                if (kisimSirasi(w.kisim) != k)
                    continue;
                const SozcukYeri y{s, k, i};
                if (bas <= y && y <= son)
                    is(y, w);
            }
        }
    }
}

QString SayfaSecimi::metin(const SayfaDuzeni &duzen) const
{
    QString metin;
    const SayfaSozcugu *onceki = nullptr;
    gez(duzen, std::numeric_limits<int>::max(), [&](const SozcukYeri &, const SayfaSozcugu &w) {
        // Before each word but the first: a line break when paragraph or part changes, then the
        // word's own leading white space.
        if (onceki) {
            // A new paragraph starts a line and keeps its own indent (tabs).
            if (w.paragraf != onceki->paragraf || w.kisim != onceki->kisim)
                metin += u'\n';
            metin += w.once;
        }
        // Long words carry zero-width spaces where the layout may break them.
        if (w.metin.contains(QChar(0x200B)))
            metin += QString(w.metin).remove(QChar(0x200B));
        else
            metin += w.metin;
        onceki = &w;
    });
    return metin;
}

QList<QRectF> SayfaSecimi::alanlar(const SayfaDuzeni &duzen, int sayfa) const
{
    QList<QRectF> alanlar;
    if (!m_bas || sayfa < 0 || sayfa >= duzen.sayfalar.size())
        return alanlar;
    const SayfaSozcugu *onceki = nullptr;
    const auto [bas, son] = std::minmax(*m_bas, m_son);
    if (sayfa < bas.sayfa || sayfa > son.sayfa)
        return alanlar;
    const QList<SayfaSozcugu> &sozcukler = duzen.sayfalar[sayfa].sozcukler;
    for (int i = 0; i < sozcukler.size(); ++i) {
        const SayfaSozcugu &w = sozcukler[i];
        // seciliMi applies both the range and the header/footer rule; an unchosen word ends the
        // current run.
        if (!seciliMi({sayfa, kisimSirasi(w.kisim), i}, w.kisim)) {
            onceki = nullptr;
            continue;
        }
        // Words of one line run on, the space between them chosen too.
        if (onceki && onceki->paragraf == w.paragraf &&
            std::abs(onceki->alan.top() - w.alan.top()) < 0.01 &&
            w.alan.left() >= onceki->alan.left())
            alanlar.last() |= w.alan;
        else
            alanlar.append(w.alan);
        onceki = &w;
    }
    return alanlar;
}

std::optional<SozcukYeri> SayfaSecimi::enYakin(const SayfaDuzeni &duzen, int sayfa, QPointF nokta,
                                               bool kenarlar)
{
    if (sayfa < 0 || sayfa >= duzen.sayfalar.size())
        return std::nullopt;
    const QList<SayfaSozcugu> &sozcukler = duzen.sayfalar[sayfa].sozcukler;
    std::optional<SozcukYeri> enIyi, ilk, son;
    double enIyiUzaklik = std::numeric_limits<double>::infinity();
    bool ustunde = false; // a line reaches down to the point or below
    bool altinda = false; // a line starts at the point or above
    for (int i = 0; i < sozcukler.size(); ++i) {
        const SayfaSozcugu &w = sozcukler[i];
        if (!kenarlar && w.kisim != SayfaKismi::govde)
            continue;
        const SozcukYeri y{sayfa, kisimSirasi(w.kisim), i};
        // ilk and son are the least and greatest places among the considered words in reading
        // order.
        if (!ilk || y < *ilk)
            ilk = y;
        if (!son || *son < y)
            son = y;
        ustunde |= w.alan.bottom() >= nokta.y();
        altinda |= w.alan.top() <= nokta.y();
        // Zero inside the word's rectangle, otherwise the gap to its nearest edge.
        const double dy = std::max({0.0, w.alan.top() - nokta.y(), nokta.y() - w.alan.bottom()});
        const double dx = std::max({0.0, w.alan.left() - nokta.x(), nokta.x() - w.alan.right()});
        // The nearest line first, then the nearest word on it.
        const double uzaklik = dy * 1e4 + dx;
        // Example: a word 2 points above and 50 across scores 20050, one on the point's height but
        // 300 across scores 300, so the line wins; on a tie the earlier word stays.
        if (uzaklik < enIyiUzaklik) {
            enIyiUzaklik = uzaklik;
            enIyi = y;
        }
    }
    // No word reaches down to the point, so it lies below every line; with no words all three
    // results are empty.
    if (!ustunde)
        return son;
    if (!altinda)
        return ilk;
    return enIyi;
}

} // namespace mirvane
