// The block structure over the token list, the runs tied to the plain text,
// and the read-only queries of the views and the PDF output.
#include "altyapi/sinirlar.h"
#include "udf_belge.h"
#include "udf_belge_ic.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mirvane {

using udf_ic::ondalik;
using udf_ic::ozellikDegeri;
using udf_ic::tamSayi;

namespace {

// Set as the reason editing is refused when some run's offsets overlap, go backwards or fall
// outside the plain text; the document stays view-only.
const QString duzensizOfset =
    u"Öbek konumları düzensiz (çakışan ya da metin dışı); belge yalnız görüntülenebilir."_s;

// Exact, case-sensitive match on the element name; any other name, "Paragraph" included, becomes
// diger.
BlokTur turBul(const QString &ad)
{
    if (ad == u"paragraph")
        return BlokTur::paragraf;
    if (ad == u"table")
        return BlokTur::tablo;
    if (ad == u"header")
        return BlokTur::ustBilgi;
    if (ad == u"footer")
        return BlokTur::altBilgi;
    return BlokTur::diger;
}

// A paragraph counts as plain when it has no nested elements and each of its runs is content,
// space or tab; a paragraph with no runs at all also passes, since all_of over an empty list is
// true, while one image run makes it not plain.
bool yalinParagrafMi(BlokTur tur, const Dugum &dugum)
{
    if (tur != BlokTur::paragraf || !dugum.cocuklar.isEmpty())
        return false;
    return std::all_of(dugum.obekListesi.cbegin(), dugum.obekListesi.cend(), [](const auto &j) {
        return j->ad() == u"content" || j->ad() == u"space" || j->ad() == u"tab";
    });
}

// Image runs carry no text of their own, so the views show a fixed placeholder in their place.
QString gorselMetni(const Jeton &obek)
{
    return obek.ad() == u"image" ? u"[görsel]"_s : obek.obekMetni;
}

// All white space is dropped first, because encoded data may be wrapped over lines; decoding is
// then strict, so any stray character, including one that toLatin1 turned into '?', yields nullopt
// rather than partial bytes.
std::optional<QByteArray> base64Coz(const QString &deger)
{
    QString yalin;
    yalin.reserve(deger.size());
    for (QChar c : deger) {
        if (!c.isSpace())
            yalin += c;
    }
    auto sonuc = QByteArray::fromBase64Encoding(
        yalin.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!sonuc)
        return std::nullopt;
    return std::move(sonuc.decoded);
}

} // namespace

Dugum::~Dugum()
{
    // Freed level by level instead of by recursion, so that no nesting, not
    // even a broken one being thrown away, can use up the stack.
    std::vector<std::shared_ptr<const Dugum>> bekleyen(cocuklar.begin(), cocuklar.end());
    cocuklar.clear();
    while (!bekleyen.empty()) {
        // Moving out of the back leaves this local as an owner, so a use count of one means nobody
        // else holds the node.
        std::shared_ptr<const Dugum> d = std::move(bekleyen.back());
        bekleyen.pop_back();
        // A node still shared elsewhere keeps its children and is only released here; a node owned
        // only here is emptied, so its own destructor finds no children when d goes out of scope.
        if (d.use_count() == 1) {
            // The last owner: its children move here before it goes.
            auto &torunlar = const_cast<Dugum &>(*d).cocuklar;
            bekleyen.insert(bekleyen.end(), torunlar.begin(), torunlar.end());
            torunlar.clear();
        }
    }
}

// Any value outside the listed kinds also falls through to "diger".
QString blokTurAdi(BlokTur tur)
{
    switch (tur) {
    case BlokTur::paragraf:
        return u"paragraf"_s;
    case BlokTur::tablo:
        return u"tablo"_s;
    case BlokTur::ustBilgi:
        return u"ustBilgi"_s;
    case BlokTur::altBilgi:
        return u"altBilgi"_s;
    case BlokTur::diger:
        break;
    }
    return u"diger"_s;
}

// Turns the flat token list into a tree with a stack of open nodes, under a made-up root whose
// opening token is not in m_jetonlar. Run tokens are kept twice: in the list and in their parent's
// obekListesi. Text tokens add nothing. Only the root's direct children become blocks.
void UdfBelge::yapiKur()
{
    auto kok = std::make_shared<Dugum>();
    kok->ad = u"elements"_s;
    kok->acilis = std::make_shared<Jeton>(u"<elements>"_s, JTur::ac);

    // The back is the innermost open element; the root is never popped, so the stack is never
    // empty inside the loop.
    std::vector<std::shared_ptr<Dugum>> acik{kok};
    for (qsizetype i = 0; i < m_jetonlar.size(); ++i) {
        const JetonRef &j = m_jetonlar[i];
        Dugum &ust = *acik.back();
        switch (j->tur) {
        case JTur::ac: {
            auto dugum = std::make_shared<Dugum>();
            dugum->ad = j->ad();
            dugum->acilis = j;
            dugum->acilisSirasi = i;
            dugum->ust = acik.back();
            ust.cocuklar.append(dugum);
            // An opening tag carrying startOffset is both a child node and one of its parent's
            // runs.
            if (j->ham.contains(u"startOffset"))
                ust.obekListesi.append(j);
            acik.push_back(std::move(dugum));
            // The stack holds the root plus each open element, so this throws once nesting goes
            // past sinir::udfDerinlik.
            if (qsizetype(acik.size()) > sinir::udfDerinlik + 1)
                throw UdfHatasi(
                    u"Belgede öğeler çok derin iç içe (sınır %1 düzey)."_s.arg(sinir::udfDerinlik));
            break;
        }
        case JTur::kapa:
            // A stack of one means only the root is open, so a closing tag there has nothing to
            // close; otherwise names must match exactly.
            if (acik.size() == 1 || ust.ad != j->ad())
                throw UdfHatasi(u"XML bozuk: eşleşmeyen etiket </"_s + j->ad() + u">."_s);
            ust.kapanis = j;
            ust.kapanisSirasi = i;
            acik.pop_back();
            break;
        case JTur::tek:
            if (j->ham.contains(u"startOffset")) {
                ust.obekListesi.append(j);
            } else {
                auto dugum = std::make_shared<Dugum>();
                dugum->ad = j->ad();
                dugum->acilis = dugum->kapanis = j;
                dugum->acilisSirasi = dugum->kapanisSirasi = i;
                dugum->ust = acik.back();
                ust.cocuklar.append(std::move(dugum));
            }
            break;
        case JTur::metin:
            break;
        }
    }
    // Only the innermost unclosed element is named in the error.
    if (acik.size() > 1)
        throw UdfHatasi(u"XML bozuk: <"_s + acik.back()->ad + u"> kapanmamış."_s);

    QList<Blok> bloklar;
    bloklar.reserve(kok->cocuklar.size());
    for (const auto &cocuk : std::as_const(kok->cocuklar)) {
        const BlokTur tur = turBul(cocuk->ad);
        bloklar.append({tur, cocuk, yalinParagrafMi(tur, *cocuk)});
    }
    m_kok = std::move(kok);
    m_bloklar = std::move(bloklar);
}

// Walks the runs in token order. Each accepted run must start at or after the previous run's end
// and stay inside the text. For example, with L=10 and runs (0,4) and (6,3), the first takes
// [0,4), the second gets gap [4,6) and text [6,9), and the tail is [9,10).
void UdfBelge::ofsetDenetle()
{
    const qint64 L = m_duzMetin.size();
    qint64 p = 0;
    // Runs that are not accepted may claim any stretch, all of them the whole
    // text; together they are shown at most one text's worth, so that a small
    // file cannot make the text be copied a thousand times.
    qint64 gosterilecek = L;
    for (const JetonRef &j : std::as_const(m_jetonlar)) {
        if (!j->obekMi())
            continue;
        const std::optional<qint64> s = tamSayi(ozellikDegeri(j->ham, u"startOffset"));
        const std::optional<qint64> l = tamSayi(ozellikDegeri(j->ham, u"length"));
        // The length is checked as *l <= L - *s rather than *s + *l <= L, so a huge length cannot
        // overflow; *s <= L is tested first, so L - *s is never negative.
        if (s && l && *s >= p && *l >= 0 && *s <= L && *l <= L - *s) {
            j->araMetin = m_duzMetin.mid(p, *s - p);
            j->obekMetni = m_duzMetin.mid(*s, *l);
            j->konum = *s;
            j->uzunluk = *l;
            p = *s + *l;
            continue;
        }
        // Shown, never edited: the run keeps what text it can point at.
        m_duzenlenebilir = false;
        m_duzenlemeEngeli = duzensizOfset;
        // A rejected run does not move p, so later runs are still measured from the last accepted
        // end. Its length is capped by the text left and by the shared budget: with L=100 and two
        // rejected runs each claiming (0,100), the first shows 100 characters and the second none.
        const qint64 bas = std::clamp<qint64>(s.value_or(p), 0, L);
        const qint64 boy = std::clamp<qint64>(l.value_or(0), 0, std::min(L - bas, gosterilecek));
        gosterilecek -= boy;
        // Cleared so no stretch between runs is shown twice next to a run that overlaps.
        j->araMetin.clear();
        j->obekMetni = m_duzMetin.mid(bas, boy);
        j->konum = bas;
        j->uzunluk = boy;
    }
    // The text past the last accepted run is kept so that writing can append it unchanged.
    m_kuyruk = m_duzMetin.mid(p);
}

// The hint is the index recorded when the tree was built; if tokens have moved since, a linear
// search by address follows, and -1 means the token is no longer in the list.
qsizetype UdfBelge::jetonSirasi(const Jeton *jeton, qsizetype ipucu) const
{
    if (ipucu >= 0 && ipucu < m_jetonlar.size() && m_jetonlar[ipucu].get() == jeton)
        return ipucu;
    for (qsizetype i = 0; i < m_jetonlar.size(); ++i) {
        if (m_jetonlar[i].get() == jeton)
            return i;
    }
    return -1;
}

// Gathers every run between the node's opening and closing tokens in the current list, runs of
// nested elements included. If the closing token is gone, max keeps j at i and only the opening
// token is looked at.
QList<JetonRef> UdfBelge::obekleriTopla(const Dugum &dugum) const
{
    const qsizetype i = jetonSirasi(dugum.acilis.get(), dugum.acilisSirasi);
    if (i < 0)
        return {};
    qsizetype j = i;
    if (dugum.kapanis && dugum.kapanis != dugum.acilis)
        j = std::max(i, jetonSirasi(dugum.kapanis.get(), dugum.kapanisSirasi));
    QList<JetonRef> obekler;
    for (qsizetype k = i; k <= j; ++k) {
        if (m_jetonlar[k]->obekMi())
            obekler.append(m_jetonlar[k]);
    }
    return obekler;
}

QList<JetonRef> UdfBelge::obekJetonlari(const Blok &blok) const
{
    return blok.dugum ? obekleriTopla(*blok.dugum) : QList<JetonRef>{};
}

// Only "row" children and their "cell" children are read; each cell's text is its runs joined,
// with images as the placeholder, then trimmed.
QList<QStringList> UdfBelge::tabloHucreleri(const Blok &blok) const
{
    QList<QStringList> satirlar;
    if (!blok.dugum)
        return satirlar;
    for (const auto &satir : blok.dugum->cocuklar) {
        if (satir->ad != u"row")
            continue;
        QStringList hucreler;
        for (const auto &hucre : satir->cocuklar) {
            if (hucre->ad != u"cell")
                continue;
            QString metin;
            for (const JetonRef &j : obekleriTopla(*hucre))
                metin += gorselMetni(*j);
            hucreler.append(metin.trimmed());
        }
        satirlar.append(hucreler);
    }
    return satirlar;
}

// For a table, cells are joined by "  |  " and rows by newlines. For any other block, one trailing
// newline is dropped, so run text "Merhaba\n" gives "Merhaba".
QString UdfBelge::metin(const Blok &blok) const
{
    if (blok.tur == BlokTur::tablo) {
        QStringList satirlar;
        for (const QStringList &hucreler : tabloHucreleri(blok))
            satirlar.append(hucreler.join(u"  |  "));
        return satirlar.join(u'\n');
    }
    QString sonuc;
    for (const JetonRef &j : obekJetonlari(blok))
        sonuc += gorselMetni(*j);
    if (sonuc.endsWith(u'\n'))
        sonuc.chop(1);
    return sonuc;
}

// Each flag is set only by the exact value "true"; an unreadable size stays absent; image runs get
// no text.
QList<Obek> UdfBelge::obekler(const Blok &blok) const
{
    QList<Obek> sonuc;
    for (const JetonRef &j : obekJetonlari(blok)) {
        const Ozellikler oz = j->oz();
        Obek obek;
        obek.gorsel = j->ad() == u"image";
        if (!obek.gorsel)
            obek.metin = j->obekMetni;
        obek.kalin = ozellik(oz, u"bold") == u"true";
        obek.italik = ozellik(oz, u"italic") == u"true";
        obek.altiCizili = ozellik(oz, u"underline") == u"true";
        obek.boyut = ondalik(ozellik(oz, u"size"));
        obek.aile = ozellik(oz, u"family").value_or(QString());
        sonuc.append(std::move(obek));
    }
    return sonuc;
}

int UdfBelge::hiza(const Blok &blok) const
{
    if (!blok.dugum)
        return 0;
    const std::optional<qint64> deger =
        tamSayi(ozellikDegeri(blok.dugum->acilis->ham, u"Alignment"));
    // A missing value, an unreadable one or one outside int's range gives 0.
    return deger && *deger >= INT_MIN && *deger <= INT_MAX ? int(*deger) : 0;
}

// Each image run gives an entry, even when its data is missing or not valid base64, so entries
// line up with the images in order.
QList<Gorsel> UdfBelge::gorselOgeleri(const Blok &blok) const
{
    QList<Gorsel> sonuc;
    for (const JetonRef &j : obekJetonlari(blok)) {
        if (j->ad() != u"image")
            continue;
        const Ozellikler oz = j->oz();
        Gorsel gorsel;
        if (const std::optional<QString> veri = ozellik(oz, u"imageData"))
            gorsel.veri = base64Coz(*veri);
        gorsel.boyut = {ondalik(ozellik(oz, u"width")), ondalik(ozellik(oz, u"height"))};
        sonuc.append(std::move(gorsel));
    }
    return sonuc;
}

// Only decoded images are kept, so this list can be shorter than gorselBoyutlari and its indexes
// need not match.
QList<QByteArray> UdfBelge::gorseller(const Blok &blok) const
{
    QList<QByteArray> sonuc;
    for (const Gorsel &g : gorselOgeleri(blok)) {
        if (g.veri)
            sonuc.append(*g.veri);
    }
    return sonuc;
}

QList<GorselBoyutu> UdfBelge::gorselBoyutlari(const Blok &blok) const
{
    QList<GorselBoyutu> sonuc;
    for (const Gorsel &g : gorselOgeleri(blok))
        sonuc.append(g.boyut);
    return sonuc;
}

namespace {

// Paper sizes by the names files give them, upright, in points. The editor
// writes "1" for A4 (also as "01" or "1.0"); what its other numbers mean is
// not known, so they keep A4. The rest are the print service's media names.
std::optional<std::pair<double, double>> kagitBoyutu(QString ad)
{
    // Points per millimetre: 72 points per inch over 25.4 mm per inch.
    constexpr double mm = 72 / 25.4;
    static const QHash<QString, std::pair<double, double>> boyutlar = {
        {u"1"_s, {210 * mm, 297 * mm}},
        {u"a3"_s, {297 * mm, 420 * mm}},
        {u"a4"_s, {210 * mm, 297 * mm}},
        {u"a5"_s, {148 * mm, 210 * mm}},
        {u"a6"_s, {105 * mm, 148 * mm}},
        {u"b4"_s, {250 * mm, 353 * mm}},
        {u"b5"_s, {176 * mm, 250 * mm}},
        // JIS B sizes are not ISO's.
        {u"jis-b4"_s, {257 * mm, 364 * mm}},
        {u"jis-b5"_s, {182 * mm, 257 * mm}},
        {u"letter"_s, {612, 792}},
        {u"legal"_s, {612, 1008}},
        {u"executive"_s, {522, 756}},
        {u"tabloid"_s, {792, 1224}},
        {u"ledger"_s, {792, 1224}},
    };
    ad = ad.trimmed().toLower();
    bool sayi = false;
    // Any name that reads as a number goes this way, so "01" and "1.0" both give A4 while every
    // other number gives nothing and the caller keeps its default.
    const double kod = ad.toDouble(&sayi);
    if (sayi)
        return kod == 1 ? boyutlar.value(u"1"_s) : std::optional<std::pair<double, double>>();
    if (const auto tam = boyutlar.constFind(ad); tam != boyutlar.cend())
        return *tam;
    // At most one prefix is stripped, so "iso-a4" finds "a4" and "na-letter" finds "letter";
    // "jis-b4" was already matched whole above.
    for (const QStringView onEk : {u"iso-", u"na-"}) {
        if (ad.startsWith(onEk)) {
            ad.remove(0, onEk.size());
            break;
        }
    }
    const auto bulunan = boyutlar.constFind(ad);
    if (bulunan == boyutlar.cend())
        return std::nullopt;
    return *bulunan;
}

} // namespace

// The first pageFormat tag is looked for in the middle part, then in the end part. Each value
// replaces the default only when it reads as a finite number, and the paper size changes only for
// a known name.
SayfaBicimi UdfBelge::sayfaBicimi() const
{
    // Usually between content and elements; some files put the properties
    // after elements.
    static const QRegularExpression sayfaRe(u"<pageFormat\\b[^>]*>"_s);
    SayfaBicimi bicim;
    QRegularExpressionMatch m = sayfaRe.match(m_xmlOrtasi);
    if (!m.hasMatch())
        m = sayfaRe.match(m_xmlSonu);
    if (!m.hasMatch())
        return bicim;
    const Ozellikler oz = ozellikler(m.capturedView());
    bicim.solKenar = ondalik(ozellik(oz, u"leftMargin")).value_or(bicim.solKenar);
    bicim.sagKenar = ondalik(ozellik(oz, u"rightMargin")).value_or(bicim.sagKenar);
    bicim.ustKenar = ondalik(ozellik(oz, u"topMargin")).value_or(bicim.ustKenar);
    bicim.altKenar = ondalik(ozellik(oz, u"bottomMargin")).value_or(bicim.altKenar);
    bicim.ustBilgiKonumu = ondalik(ozellik(oz, u"headerFOffset")).value_or(bicim.ustBilgiKonumu);
    bicim.altBilgiKonumu = ondalik(ozellik(oz, u"footerFOffset")).value_or(bicim.altBilgiKonumu);
    if (const auto ad = ozellik(oz, u"mediaSizeName")) {
        if (const auto boyut = kagitBoyutu(*ad)) {
            bicim.kagitGenislik = boyut->first;
            bicim.kagitYukseklik = boyut->second;
        }
    }
    // The editor writes Java's page orientation: 0 landscape, 1 portrait,
    // 2 reverse landscape.
    const std::optional<QString> yon = ozellik(oz, u"paperOrientation");
    // An absent attribute compares unequal to both strings, so the page stays portrait.
    bicim.yatay = yon == u"0" || yon == u"2";
    return bicim;
}

// Takes the first data element from the middle part, or from the end part if the middle yields no
// fields. It maps each direct child's name to its decoded text.
QHash<QString, QString> UdfBelge::formVerileri() const
{
    // <data><fieldName>value</fieldName>…</data>, the value as text or CDATA.
    QHash<QString, QString> veriler;
    for (const QString *parca : {&m_xmlOrtasi, &m_xmlSonu}) {
        const QString &x = *parca;
        qsizetype bas = x.indexOf(u"<data"_s);
        // Skips tags that only begin with "data", such as "<database", by requiring '>' or white
        // space right after the name.
        while (bas >= 0 && bas + 5 < x.size() && x[bas + 5] != u'>' && !x[bas + 5].isSpace())
            bas = x.indexOf(u"<data"_s, bas + 5);
        if (bas < 0)
            continue;
        const qsizetype ac = x.indexOf(u'>', bas);
        const qsizetype son = ac < 0 ? -1 : x.indexOf(u"</data>"_s, ac);
        // A self-closing data tag holds no fields; ac lies past bas here, so ac - 1 is inside the
        // string.
        if (son < 0 || x[ac - 1] == u'/')
            continue;
        for (qsizetype i = x.indexOf(u'<', ac + 1); i >= 0 && i < son;) {
            const qsizetype kapa = x.indexOf(u'>', i);
            if (kapa < 0 || kapa > son)
                break;
            const QStringView etiket = QStringView(x).mid(i, kapa - i + 1);
            qsizetype adSonu = 1;
            while (adSonu < etiket.size() && !etiket[adSonu].isSpace() && etiket[adSonu] != u'>' &&
                   etiket[adSonu] != u'/')
                ++adSonu;
            const QString ad = etiket.mid(1, adSonu - 1).toString();
            // Closing tags, comments and declarations are passed over.
            if (ad.isEmpty() || ad.startsWith(u'/') || ad.startsWith(u'!') || ad.startsWith(u'?')) {
                i = x.indexOf(u'<', kapa + 1);
                continue;
            }
            // A self-closing field such as <ad/> is stored with an empty value.
            if (etiket.endsWith(u"/>")) {
                veriler.insert(ad, QString());
                i = x.indexOf(u'<', kapa + 1);
                continue;
            }
            // The value ends at the first "</name" after the tag, so <ad>Ali</ad> gives ad →
            // "Ali".
            const qsizetype deger = x.indexOf(u"</"_s + ad, kapa + 1);
            if (deger < 0 || deger > son)
                break;
            QString metin;
            // Text outside CDATA sections is entity-decoded; text inside is kept as written, and
            // an unclosed section runs to the end of the value.
            for (qsizetype c = kapa + 1; c < deger;) {
                const qsizetype k = x.indexOf(u"<![CDATA["_s, c);
                if (k < 0 || k >= deger) {
                    metin += xmlCoz(x.mid(c, deger - c));
                    break;
                }
                metin += xmlCoz(x.mid(c, k - c));
                const qsizetype m = x.indexOf(u"]]>"_s, k + 9);
                if (m < 0 || m > deger) {
                    metin += x.mid(k + 9, deger - k - 9);
                    break;
                }
                metin += x.mid(k + 9, m - k - 9);
                c = m + 3;
            }
            // A repeated field name keeps the last value, since insert replaces.
            veriler.insert(ad, metin);
            const qsizetype bitis = x.indexOf(u'>', deger);
            i = bitis < 0 ? -1 : x.indexOf(u'<', bitis + 1);
        }
        if (!veriler.isEmpty())
            break;
    }
    return veriler;
}

} // namespace mirvane
