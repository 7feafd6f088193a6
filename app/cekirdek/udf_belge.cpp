/*
 * Opens a UDF document, either a zip or bare XML, and cuts its XML into parts that can be written
 * back. oku checks size and kind and takes content.xml through udfKabi. xmldenKur then splits the
 * XML into a head, the text section (kept raw and decoded), a middle part, the tokens of the
 * elements body, and a tail, and builds the structure. jetonla cuts the elements body into text
 * and tag tokens, pools repeated short strings and checks each tag, so reading and rewriting see
 * the same attributes. The attribute helpers decode entity references and keep one value per name.
 */
#include "udf_belge.h"

#include "altyapi/sinirlar.h"
#include "imza/udf_kabi.h"
#include "udf_belge_ic.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

using udf_ic::adBasi;
using udf_ic::adKarakteri;
using udf_ic::xmlBoslugu;

// The element name after "<" or "</" and optional white space; empty when
// none follows. Scanned by hand: it runs once for every token of a document
// and a pattern match per tag is the slowest part of reading.
QStringView etiketAdiYeri(QStringView ham)
{
    // Index 1 skips the "<"; "</ paragraph>" gives "paragraph".
    qsizetype i = 1;
    const qsizetype n = ham.size();
    if (i < n && ham[i] == u'/')
        ++i;
    while (i < n && xmlBoslugu(ham[i]))
        ++i;
    // "<>" or "</>" yield an empty view, which etiketDenetle turns into an error.
    if (i >= n || !adBasi(ham[i]))
        return {};
    const qsizetype bas = i;
    while (i < n && adKarakteri(ham[i]))
        ++i;
    return ham.mid(bas, i - bas);
}

// Index of the ">" that ends the tag opened at i, quotes respected; -1 if none.
qsizetype etiketSonu(QStringView metin, qsizetype i)
{
    // A null tirnak means outside quotes, so in <a b="x>y"> only the last ">" ends the tag.
    QChar tirnak;
    for (qsizetype k = i + 1; k < metin.size(); ++k) {
        const QChar c = metin[k];
        if (!tirnak.isNull()) {
            if (c == tirnak)
                tirnak = QChar();
        } else if (c == u'"' || c == u'\'') {
            tirnak = c;
        } else if (c == u'>') {
            return k;
        }
    }
    // An unclosed quote swallows the rest of the text and also ends here.
    return -1;
}

// A tag as a message quotes it: at most 40 characters.
QString etiketAlintisi(QStringView ham)
{
    // Long tags are cut to 40 characters followed by an ellipsis.
    return ham.size() <= 40 ? ham.toString() : ham.left(40).toString() + u'…';
}

// A tag of the elements section must be well-formed: the element name, then
// attributes each after white space as NAME="value" or NAME='value', then
// ">" or "/>". The writer rewrites attributes where the reader finds them;
// in a well-formed tag both see exactly the same ones, whatever is added or
// removed, and other programs read what is written.
void etiketDenetle(const Jeton &j)
{
    const QString &ham = j.ham;
    // A tag whose name etiketAdiYeri could not find is refused before its attributes are looked
    // at.
    if (j.ad().isEmpty())
        throw UdfHatasi(u"XML bozuk: etiketin adı geçersiz: "_s + etiketAlintisi(ham) + u'.');
    auto bozuk = [&](const QString &neden) {
        return UdfHatasi(u"XML bozuk: <"_s + j.ad() + u"> etiketinde "_s + neden + u'.');
    };
    // Step past "<", the "/" of a closing tag, the white space and the name; the white-space loop
    // needs no bound because a non-empty name follows it.
    qsizetype i = 1;
    if (j.tur == JTur::kapa)
        ++i;
    while (xmlBoslugu(ham[i]))
        ++i;
    i += j.ad().size();
    // son excludes the final ">" or, for a self-closing tag, the "/>"; in <a/> it is the index of
    // "/".
    const qsizetype son = ham.size() - (j.tur == JTur::tek ? 2 : 1);
    for (;;) {
        // bosluk marks where white space began, so an attribute glued to the value before it, as
        // in a="1"b="2", is refused.
        const qsizetype bosluk = i;
        while (i < son && xmlBoslugu(ham[i]))
            ++i;
        // Only white space left before the end: the tag is well-formed.
        if (i >= son)
            return;
        // A closing tag may hold nothing after its name but white space.
        if (j.tur == JTur::kapa)
            throw UdfHatasi(u"XML bozuk: kapanış etiketi bozuk: "_s + etiketAlintisi(ham) + u'.');
        if (!adBasi(ham[i]) && ham[i] != u':')
            throw bozuk(u"öznitelikler okunamıyor"_s);
        if (i == bosluk)
            throw bozuk(u"öznitelikler boşlukla ayrılmamış"_s);
        while (i < son && adKarakteri(ham[i]))
            ++i;
        while (i < son && xmlBoslugu(ham[i]))
            ++i;
        if (i >= son || ham[i] != u'=')
            throw bozuk(u"öznitelikler okunamıyor"_s);
        ++i;
        while (i < son && xmlBoslugu(ham[i]))
            ++i;
        if (i >= son || (ham[i] != u'"' && ham[i] != u'\''))
            throw bozuk(u"öznitelikler okunamıyor"_s);
        // The value ends at the next quote of the same kind, so the other kind may appear inside
        // it; a quote that lies in the tag's end does not count.
        const qsizetype kapanis = ham.indexOf(ham[i], i + 1);
        if (kapanis < 0 || kapanis >= son)
            throw bozuk(u"öznitelikler okunamıyor"_s);
        i = kapanis + 1;
    }
}

// One message shared by the early count check in jetonla.
UdfHatasi cokEtiket()
{
    return UdfHatasi(
        u"Belgede çok fazla öğe var (sınır %1 etiket)."_s.arg(udf_ic::sayiMetni(sinir::udfEtiket)));
}

// Element names, closing tags and the white space between tags repeat
// thousands of times in a document: each distinct short text is kept once and
// shared (the texts are copied on write, so an edit never touches the others).
class OrtakMetinler {
public:
    QString al(QStringView metin)
    {
        // Texts over 32 characters are copied without pooling; short ones are looked up by view
        // and stored once.
        if (metin.size() > 32)
            return metin.toString();
        auto bulunan = m_metinler.constFind(metin);
        if (bulunan == m_metinler.cend())
            bulunan = m_metinler.insert(metin, metin.toString());
        return *bulunan;
    }

private:
    // Keyed by views of the body, so a pool must not outlive the text it cuts; jetonla keeps its
    // pool local.
    QHash<QStringView, QString> m_metinler; // keys view the body being cut
};

QList<JetonRef> jetonla(QStringView govde)
{
    // Every tag starts with "<": a document of too many is refused before any
    // token is made.
    const qsizetype etiketSayisi = govde.count(u'<');
    // Every "<" counts, including those inside comments, so the count is an upper bound on tags.
    if (etiketSayisi > sinir::udfEtiket)
        throw cokEtiket();
    QList<JetonRef> jetonlar;
    // At most one text token before each tag and one after the last: 2n+1.
    jetonlar.reserve(2 * etiketSayisi + 1);
    OrtakMetinler ortak;
    auto ekle = [&](QStringView ham, JTur tur) {
        // Text tokens carry no name; tags get a pooled name and are checked as soon as they are
        // appended.
        if (tur == JTur::metin) {
            jetonlar.append(std::make_shared<Jeton>(ortak.al(ham), tur));
            return;
        }
        const QString ad = ortak.al(etiketAdiYeri(ham));
        jetonlar.append(std::make_shared<Jeton>(ortak.al(ham), tur, ad));
        etiketDenetle(*jetonlar.last());
    };
    qsizetype c = 0;
    while (c < govde.size()) {
        const qsizetype k = govde.indexOf(u'<', c);
        if (k < 0) {
            ekle(govde.mid(c), JTur::metin);
            break;
        }
        if (k > c)
            ekle(govde.mid(c, k - c), JTur::metin);
        // A comment is kept whole as one text token, so any "<" or ">" inside it splits nothing.
        if (govde.mid(k).startsWith(u"<!--")) {
            const qsizetype son = govde.indexOf(u"-->", k);
            if (son < 0)
                throw UdfHatasi(u"XML bozuk: yorum kapanmamış."_s);
            ekle(govde.mid(k, son + 3 - k), JTur::metin);
            c = son + 3;
            continue;
        }
        const qsizetype e = etiketSonu(govde, k);
        if (e < 0)
            throw UdfHatasi(u"XML bozuk: kapanmamış etiket."_s);
        const QStringView etiket = govde.mid(k, e + 1 - k);
        // "</" closes, "<?" and "<!" are kept as text and skip etiketDenetle, a trailing "/>"
        // marks an empty element, and anything else opens.
        JTur tur = JTur::ac;
        if (etiket.startsWith(u"</"))
            tur = JTur::kapa;
        else if (etiket.startsWith(u"<?") || etiket.startsWith(u"<!"))
            tur = JTur::metin;
        else if (etiket.endsWith(u"/>"))
            tur = JTur::tek;
        ekle(etiket, tur);
        c = e + 1;
    }
    return jetonlar;
}

constexpr QStringView cdataBasi = u"<![CDATA[";

// Index of the "</content>" that ends the text section from p: the first one
// outside CDATA sections, where the plain text may hold those very characters.
qsizetype icerikSonu(QStringView xml, qsizetype p)
{
    // In <![CDATA[a</content>b]]></content>, the first match lies inside the CDATA, so the search
    // resumes after "]]>" and finds the real end.
    static constexpr QStringView kapanis = u"</content>";
    qsizetype son = xml.indexOf(kapanis, p);
    qsizetype c = p;
    for (;;) {
        if (son < 0)
            return -1;
        const qsizetype k = xml.indexOf(cdataBasi, c);
        // No CDATA starts before the current candidate, so the candidate stands.
        if (k < 0 || k > son)
            return son;
        const qsizetype m = xml.indexOf(u"]]>", k + cdataBasi.size());
        if (m < 0)
            throw UdfHatasi(u"XML bozuk: CDATA kapanmamış."_s);
        c = m + 3;
        // The candidate fell inside the skipped CDATA and is searched for again past it.
        if (son < c)
            son = xml.indexOf(kapanis, c);
    }
}

QString metinCoz(QStringView ham)
{
    // Entity references are decoded outside CDATA sections; their contents are taken verbatim.
    QString sonuc;
    sonuc.reserve(ham.size());
    qsizetype c = 0;
    for (;;) {
        const qsizetype k = ham.indexOf(cdataBasi, c);
        if (k < 0) {
            sonuc += UdfBelge::xmlCoz(ham.mid(c).toString());
            return sonuc;
        }
        sonuc += UdfBelge::xmlCoz(ham.mid(c, k - c).toString());
        const qsizetype m = ham.indexOf(u"]]>", k + cdataBasi.size());
        if (m < 0)
            throw UdfHatasi(u"XML bozuk: CDATA kapanmamış."_s);
        sonuc += ham.mid(k + cdataBasi.size(), m - k - cdataBasi.size());
        c = m + 3;
    }
}

// A numeric reference as text; absent when it names no code point, so that the
// reference stays in the text unchanged.
std::optional<QString> sayisalReferans(QStringView govde)
{
    // govde still has its "#": "#x41" is read as hex, "#65" as decimal; a number too big for uint
    // fails the parse.
    bool tamam = false;
    const uint kod =
        govde.startsWith(u"#x") ? govde.mid(2).toUInt(&tamam, 16) : govde.mid(1).toUInt(&tamam, 10);
    // A surrogate alone is no character: it could not be written back.
    if (!tamam || kod > 0x10FFFF || (kod >= 0xD800 && kod <= 0xDFFF))
        return std::nullopt;
    const char32_t karakter = kod;
    return QString::fromUcs4(&karakter, 1);
}

UdfHatasi zipHatasi(const QString &neden)
{
    return UdfHatasi(u"Zip arşivi bozuk ya da yarım: "_s + neden);
}

QList<ZipGirdisi> zipGirdileri(const QByteArray &dosya)
{
    QList<ZipGirdisi> okunan;
    try {
        // A ZipHatasi from the reader becomes a UdfHatasi with the same reason.
        okunan = ZipArsivi::oku(dosya, sinir::udfAcilmis);
    } catch (const ZipHatasi &h) {
        throw zipHatasi(h.mesaj());
    }
    // A repeated name is one entry of the map: first place, last bytes.
    return ZipArsivi::tekAdli(std::move(okunan));
}

// Skips a byte-order mark and ASCII white space before the kind of file is judged.
QStringView bastakiBosluguAt(QStringView metin)
{
    qsizetype i = 0;
    while (i < metin.size() && (metin[i] == QChar(0xFEFF) || metin[i] == u' ' ||
                                metin[i] == u'\n' || metin[i] == u'\r' || metin[i] == u'\t'))
        ++i;
    return metin.mid(i);
}

} // namespace

// Linear search returning the first match; callers that append style attributes after an element's
// own rely on the first one winning.
std::optional<QString> ozellik(const Ozellikler &oz, QStringView ad)
{
    for (const auto &[anahtar, deger] : oz) {
        if (anahtar == ad)
            return deger;
    }
    return std::nullopt;
}

// The name is taken from the raw tag; the other constructor receives a name already pooled.
Jeton::Jeton(QString ham_, JTur tur_) : ham(std::move(ham_)), tur(tur_)
{
    if (tur != JTur::metin)
        m_ad = etiketAdiYeri(ham).toString();
}

Jeton::Jeton(QString ham_, JTur tur_, QString ad)
    : ham(std::move(ham_)), tur(tur_), m_ad(std::move(ad))
{}

Ozellikler Jeton::oz() const
{
    return UdfBelge::ozellikler(ham);
}

bool Jeton::obekMi() const
{
    // A run is an opening or self-closing tag whose raw text contains "startOffset".
    return (tur == JTur::ac || tur == JTur::tek) && ham.contains(u"startOffset");
}

QString UdfBelge::xmlCoz(const QString &metin)
{
    // Text without "&" comes back unchanged, with no regular expression run.
    if (!metin.contains(u'&'))
        return metin;
    // Only the five named entities and numeric references are decoded; others such as "&nbsp;" and
    // numeric ones sayisalReferans rejects stay as written.
    static const QRegularExpression referans(u"&(#x[0-9A-Fa-f]+|#\\d+|amp|lt|gt|quot|apos);"_s);
    QString sonuc;
    sonuc.reserve(metin.size());
    qsizetype c = 0;
    for (auto it = referans.globalMatch(metin); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sonuc += QStringView(metin).mid(c, m.capturedStart() - c);
        const QStringView govde = m.capturedView(1);
        if (govde == u"amp")
            sonuc += u'&';
        else if (govde == u"lt")
            sonuc += u'<';
        else if (govde == u"gt")
            sonuc += u'>';
        else if (govde == u"quot")
            sonuc += u'"';
        else if (govde == u"apos")
            sonuc += u'\'';
        else if (const auto karakter = sayisalReferans(govde))
            sonuc += *karakter;
        else
            sonuc += m.capturedView(0);
        c = m.capturedEnd();
    }
    sonuc += QStringView(metin).mid(c);
    return sonuc;
}

// A repeated attribute keeps its first position with its last value.
Ozellikler UdfBelge::ozellikler(QStringView etiket)
{
    Ozellikler sonuc;
    udf_ic::ozellikleriTara(etiket, [&](const udf_ic::OzellikYeri &y) {
        const QStringView ad = y.ad;
        QString deger = y.ham.toString();
        if (deger.contains(u'&'))
            deger = xmlCoz(deger);
        auto ayni = std::find_if(sonuc.begin(), sonuc.end(),
                                 [&](const auto &oz) { return oz.first == ad; });
        if (ayni != sonuc.end())
            ayni->second = std::move(deger);
        else
            sonuc.append({ad.toString(), std::move(deger)});
    });
    return sonuc;
}

namespace udf_ic {

// Like ozellikler, the last occurrence of the name wins.
std::optional<QString> ozellikDegeri(QStringView etiket, QStringView ad)
{
    std::optional<QStringView> bulunan;
    ozellikleriTara(etiket, [&](const OzellikYeri &y) {
        if (y.ad == ad)
            bulunan = y.ham;
    });
    if (!bulunan)
        return std::nullopt;
    QString deger = bulunan->toString();
    return deger.contains(u'&') ? UdfBelge::xmlCoz(deger) : deger;
}

std::optional<qint64> tamSayi(const std::optional<QString> &deger)
{
    if (!deger)
        return std::nullopt;
    bool tamam = false;
    const qint64 sayi = deger->toLongLong(&tamam);
    return tamam ? std::optional(sayi) : std::nullopt;
}

// Unlike tamSayi, infinite and NaN results count as absent.
std::optional<double> ondalik(const std::optional<QString> &deger)
{
    if (!deger)
        return std::nullopt;
    bool tamam = false;
    const double sayi = deger->toDouble(&tamam);
    return tamam && std::isfinite(sayi) ? std::optional(sayi) : std::nullopt;
}

} // namespace udf_ic

// Both accessors work the container out again from the entries on each call.
std::optional<QByteArray> UdfBelge::imzaDosyasi() const
{
    return udfKabi(m_girdiler).imza;
}

QString UdfBelge::kapUyarisi() const
{
    return udfKabi(m_girdiler).uyari();
}

UdfBelge UdfBelge::ac(const QByteArray &dosya)
{
    try {
        return oku(dosya);
    } catch (const std::bad_alloc &) {
        // One file too big for the memory left is that file's failure.
        throw UdfHatasi(u"Belgeyi açmaya bellek yetmedi."_s);
    }
}

UdfBelge UdfBelge::oku(const QByteArray &dosya)
{
    const qsizetype n = dosya.size();
    if (n == 0)
        throw UdfHatasi(u"Dosya boş."_s);
    if (n > enBuyukBoyut)
        throw UdfHatasi(u"Dosya çok büyük (sınır 25 MB)."_s);

    QList<ZipGirdisi> girdiler;
    // Zip archives start with "PK"; a file of four bytes or fewer is judged as text.
    if (n > 4 && dosya.startsWith("PK")) {
        girdiler = zipGirdileri(dosya);
        if (girdiler.isEmpty())
            throw UdfHatasi(u"Zip arşivi boş ya da okunamadı."_s);
        if (!udfKabi(girdiler).icerik) {
            // Entries under "word/" give a more precise message for a Word file.
            const bool word = std::any_of(girdiler.cbegin(), girdiler.cend(),
                                          [](const auto &g) { return g.ad.startsWith(u"word/"); });
            throw UdfHatasi(word ? u"Bu bir Word dosyası; UDF değil."_s
                                 : u"Bu zip bir UDF değil (içinde content.xml yok)."_s);
        }
    } else {
        const QString bas = QString::fromUtf8(dosya.left(200));
        const QStringView kirpik = bastakiBosluguAt(bas);
        if (kirpik.startsWith(u"%PDF"))
            throw UdfHatasi(u"Bu bir PDF dosyası; UDF değil."_s);
        if (!kirpik.startsWith(u'<'))
            throw UdfHatasi(u"Bu dosya UDF değil (zip de XML de değil)."_s);
        // Bare XML becomes a single "content.xml" entry, so the same udfKabi lookup serves both
        // kinds.
        girdiler.append({u"content.xml"_s, dosya});
    }
    const QString xml = QString::fromUtf8(*udfKabi(girdiler).icerik);
    return xmldenKur(xml, std::move(girdiler), dosya);
}

UdfBelge UdfBelge::xmldenKur(const QString &xml, QList<ZipGirdisi> girdiler,
                             std::optional<QByteArray> dosya)
{
    static const QRegularExpression templateRe(u"<template\\b"_s);
    static const QRegularExpression contentRe(u"<content\\s*>"_s);
    static const QRegularExpression elementsRe(u"<elements\\b"_s);

    const QRegularExpressionMatch t = templateRe.match(xml);
    if (!t.hasMatch())
        throw UdfHatasi(u"UDF içeriği tanınmadı: kök öğe 'template' değil."_s);
    // The text section is searched only from the template element onwards.
    const QRegularExpressionMatch icerikAcilis = contentRe.match(xml, t.capturedStart());
    if (!icerikAcilis.hasMatch())
        throw UdfHatasi(u"UDF içeriğinde metin bölümü (content) yok."_s);
    const qsizetype p = icerikAcilis.capturedEnd();
    // q is the start of "</content>", outside any CDATA.
    const qsizetype q = icerikSonu(xml, p);
    if (q < 0)
        throw UdfHatasi(u"XML bozuk: metin bölümü kapanmamış."_s);

    UdfBelge belge;
    belge.m_hamIcerik = xml.mid(p, q - p);
    belge.m_duzMetin = metinCoz(belge.m_hamIcerik);
    belge.m_vekilVar = vekilIcerir(belge.m_duzMetin);

    // Searching from q means an "<elements" inside the text section cannot match.
    const QRegularExpressionMatch elementsAcilis = elementsRe.match(xml, q);
    if (!elementsAcilis.hasMatch())
        throw UdfHatasi(u"UDF içeriğinde 'elements' bölümü yok."_s);
    const qsizetype r = elementsAcilis.capturedStart();
    const qsizetype e = etiketSonu(xml, r);
    if (e < 0)
        throw UdfHatasi(u"XML bozuk: elements etiketi kapanmamış."_s);
    // The last "</elements>" in the file; one before the end of the opening tag means a
    // self-closing elements tag (no paragraphs) or an unclosed one.
    const qsizetype s = xml.lastIndexOf(u"</elements>");
    if (s < e + 1) {
        const QStringView acilis = QStringView(xml).mid(r, e + 1 - r).trimmed();
        throw UdfHatasi(acilis.endsWith(u"/>") ? u"Belgede hiç paragraf yok (boş elements)."_s
                                               : u"XML bozuk: elements kapanmamış."_s);
    }

    belge.m_jetonlar = jetonla(QStringView(xml).mid(e + 1, s - e - 1));
    // Head, raw content, middle, token body and tail are contiguous: [0,p), [p,q), [q,e+1),
    // [e+1,s) and [s,end) rebuild the whole XML.
    belge.m_xmlBasi = xml.left(p);
    belge.m_xmlOrtasi = xml.mid(q, e + 1 - q);
    belge.m_xmlSonu = xml.mid(s);
    belge.m_girdiler = std::move(girdiler);
    belge.m_hamDosya = std::move(dosya);
    // A read document is complete: its structure built and its runs tied to
    // the text (or marked view-only).
    belge.yapiKur();
    // Offsets are checked only after yapiKur has built the structure they refer to.
    belge.ofsetDenetle();
    return belge;
}

} // namespace mirvane
