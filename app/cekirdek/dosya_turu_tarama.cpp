// Scanning helpers of the extractors: matches handed on one at a time, and
// elements found by hand in linear time.
#include "dosya_turu_ic.h"

#include <QRegularExpression>

#include <algorithm>

namespace mirvane::ic {
namespace {

// The text up to the end of the last of `sonlar`: no match can end later.
QStringView kesik(const QRegularExpression &desen, QStringView metin,
                  std::initializer_list<QStringView> sonlar)
{
    // With no ends given, the whole text is scanned. Otherwise each end's last occurrence is
    // found, using the pattern's case sensitivity, and the text is cut after the latest one. If no
    // end occurs, the limit stays 0 and nothing matches. For example, "a<b>c" with ">" is cut to
    // "a<b>".
    if (sonlar.size() == 0)
        return metin;
    const Qt::CaseSensitivity duyarlik =
        desen.patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption)
            ? Qt::CaseInsensitive
            : Qt::CaseSensitive;
    qsizetype sinir = 0;
    for (QStringView son : sonlar) {
        const qsizetype k = metin.lastIndexOf(son, -1, duyarlik);
        if (k >= 0)
            sinir = std::max(sinir, k + son.size());
    }
    return metin.first(sinir);
}

// Only ASCII letters, digits and '_' count, so any non-ASCII character ends a word.
bool kelimeHarfi(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

} // namespace

void eslesmeleriGez(const QRegularExpression &desen, QStringView metin,
                    std::initializer_list<QStringView> sonlar, const EslesmeIsi &isle)
{
    for (auto it = desen.globalMatch(kesik(desen, metin, sonlar)); it.hasNext();)
        isle(it.next());
}

// Match offsets in the cut text equal offsets in metin, because the cut keeps a prefix. Between
// matches the gap is copied, then the replacement is appended.
QString degistir(const QString &metin, const QRegularExpression &desen,
                 std::initializer_list<QStringView> sonlar, const Degistirici &yerine)
{
    QString sonuc;
    qsizetype c = 0;
    bool degisti = false;
    eslesmeleriGez(desen, metin, sonlar, [&](const QRegularExpressionMatch &m) {
        if (!degisti) {
            sonuc.reserve(metin.size());
            degisti = true;
        }
        sonuc += QStringView(metin).mid(c, m.capturedStart() - c);
        sonuc += yerine(m);
        c = m.capturedEnd();
    });
    // When nothing matched, the input is returned as it is, and no new string is built.
    if (!degisti)
        return metin;
    sonuc += QStringView(metin).mid(c);
    return sonuc;
}

// Caches the last query. A position between the last asked position and the index found there has
// the same answer, because no occurrence lies in between. After a miss, any later position also
// misses. Asked 5 and found 20, asking 12 returns 20 with no search, while asking 21 searches
// again. Rising positions therefore scan the text once.
qsizetype Bulucu::bul(qsizetype konum)
{
    // Nothing lies between the last question and its answer.
    if (m_sorulan >= 0 && konum >= m_sorulan && (m_bulunan < 0 || konum <= m_bulunan))
        return m_bulunan;
    m_sorulan = konum;
    m_bulunan = konum > m_metin.size() ? -1 : m_metin.indexOf(m_aranan, konum, m_duyarlik);
    return m_bulunan;
}

OgeTarayici::OgeTarayici(QStringView metin, const OgeTanimi &tanim)
    : m_metin(metin), m_tanim(tanim), m_acilis(metin, tanim.acilis, tanim.duyarlik),
      m_buyuktur(metin, u">", Qt::CaseSensitive), m_kapanis(metin, tanim.kapanis, tanim.duyarlik)
{}

void OgeTarayici::atla(qsizetype konum)
{
    m_konum = konum;
}

// A rejected candidate moves the search one past its start. An accepted one moves it to the
// element's end, so one definition never reports overlapping elements, and nested elements of the
// same name are not reported separately.
std::optional<Oge> OgeTarayici::sonraki()
{
    for (;;) {
        const qsizetype i = m_acilis.bul(m_konum);
        if (i < 0)
            return std::nullopt;
        if (std::optional<Oge> o = dene(i)) {
            m_konum = std::max(o->son, i + 1);
            return o;
        }
        m_konum = i + 1;
    }
}

std::optional<Oge> OgeTarayici::dene(qsizetype i)
{
    const qsizetype n = m_metin.size();
    // j is the position just after the opening text. Each rule checks what follows it.
    const qsizetype j = i + m_tanim.acilis.size();
    Oge o;
    o.bas = i;
    qsizetype icerikBasi = j;
    switch (m_tanim.kural) {
    case OzKurali::tamMetin:
        o.son = j;
        return o;
    // The opening text already includes '>', so the content starts right after it.
    case OzKurali::yok:
        break;
    // With a space after the opening, the attributes and the '>' become part of the content.
    case OzKurali::ayrac:
        if (j >= n || (m_metin[j] != u' ' && m_metin[j] != u'>'))
            return std::nullopt;
        icerikBasi = j + 1;
        break;
    case OzKurali::kelimeSonu:
        if (j < n && kelimeHarfi(m_metin[j]))
            return std::nullopt;
        break;
    // A '>' straight after means no attributes. A space means attributes up to the next '>', kept
    // in oz. Anything else is rejected, such as "<w:tab" when looking for "<w:t".
    case OzKurali::bosluklu: {
        if (j < n && m_metin[j] == u'>') {
            icerikBasi = j + 1;
            break;
        }
        if (j >= n || m_metin[j] != u' ')
            return std::nullopt;
        const qsizetype g = m_buyuktur.bul(j);
        if (g < 0)
            return std::nullopt;
        o.oz = m_metin.sliced(j, g - j);
        icerikBasi = g + 1;
        break;
    }
    case OzKurali::serbest:
    case OzKurali::kapanabilir: {
        if (m_tanim.kelimeSonu && j < n && kelimeHarfi(m_metin[j]))
            return std::nullopt;
        const qsizetype g = m_buyuktur.bul(j);
        if (g < 0)
            return std::nullopt;
        // A '/' just before '>' marks a self-closing element, which has no content and ends after
        // '>': "<c r="A1"/>" gives oz ` r="A1"`. The g - 1 >= j test keeps a '/' inside the
        // opening text from counting.
        if (m_tanim.kural == OzKurali::kapanabilir && g - 1 >= j && m_metin[g - 1] == u'/') {
            o.oz = m_metin.sliced(j, g - 1 - j);
            o.son = g + 1;
            return o;
        }
        o.oz = m_metin.sliced(j, g - j);
        icerikBasi = g + 1;
        break;
    }
    }
    // The first closing text after the content start ends the element. Without one, the candidate
    // is rejected.
    const qsizetype k = m_kapanis.bul(icerikBasi);
    if (k < 0)
        return std::nullopt;
    o.icerik = m_metin.sliced(icerikBasi, k - icerikBasi);
    o.son = k + m_tanim.kapanis.size();
    return o;
}

// Merges several definitions. Each keeps its next element, and the one starting earliest is
// reported. On a tie, the earlier definition wins through the strict comparison. The int passed to
// isle is the definition's index in the list.
void ogeleriGez(QStringView metin, std::initializer_list<OgeTanimi> tanimlar,
                const std::function<void(int tur, const Oge &)> &isle)
{
    struct Aday {
        OgeTarayici tarayici;
        std::optional<Oge> oge;
        bool bitti = false;
    };
    std::vector<Aday> adaylar;
    adaylar.reserve(tanimlar.size());
    for (const OgeTanimi &t : tanimlar)
        adaylar.push_back({OgeTarayici(metin, t), std::nullopt});
    qsizetype konum = 0;
    for (;;) {
        Aday *enErken = nullptr;
        for (Aday &a : adaylar) {
            // An element starting before the last reported end overlaps or lies inside it, so that
            // scanner is moved on to konum. Finished scanners are never asked again.
            if (!a.bitti && (!a.oge || a.oge->bas < konum)) {
                a.tarayici.atla(konum);
                a.oge = a.tarayici.sonraki();
                a.bitti = !a.oge;
            }
            if (!a.bitti && (!enErken || a.oge->bas < enErken->oge->bas))
                enErken = &a;
        }
        if (!enErken)
            return;
        const Oge o = *enErken->oge;
        isle(int(enErken - adaylar.data()), o);
        // Taking at least one past the start guarantees progress, even if an element has zero
        // length.
        konum = std::max(o.son, o.bas + 1);
    }
}

} // namespace mirvane::ic
