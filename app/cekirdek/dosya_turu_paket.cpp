// Text of the ZIP-based office formats: ODT, DOCX, XLSX and PPTX. Each reads
// only the members it needs, one at a time, and finds elements by hand.
#include "altyapi/zip_arsivi.h"
#include "dosya_turu_ic.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane::ic {
namespace {

using O = QRegularExpression;

// Runs the callable and turns a ZipHatasi into an OnizlemeHatasi carrying the archive's message,
// so every ZIP read in this file reports one error type; the result is whatever the callable
// returns.
template <typename F> auto zipIle(F &&is)
{
    try {
        return is();
    } catch (const ZipHatasi &h) {
        throw OnizlemeHatasi(u"Zip arşivi bozuk ya da yarım: "_s + h.mesaj());
    }
}

// A member's text (empty when missing), inflated within the member limit.
QString girdiMetni(const QByteArray &paket, const QString &ad)
{
    // A missing member becomes an empty byte array and so an empty string, which yields no
    // elements: a package without content.xml gives empty text rather than an error.
    return zipIle([&] { return utf8(ZipArsivi::girdi(paket, ad).value_or(QByteArray())); });
}

// The file entries' names, in text order.
QStringList girdiAdlari(const QByteArray &paket)
{
    QStringList adlar;
    // Folder entries are dropped, since they hold no XML to read.
    for (const ZipListeOgesi &oge : zipIle([&] { return ZipArsivi::listele(paket); })) {
        if (!oge.klasor)
            adlar.append(oge.ad);
    }
    // Sorting comes before removeDuplicates, so a name listed twice in the archive is returned
    // once.
    adlar.sort();
    adlar.removeDuplicates();
    return adlar;
}

// Removes every tag by replacing each match of <[^>]+> with nothing, so "a<b>c</b>" becomes "ac".
// The ">" end lets the scan stop at the last '>', since no tag can end after it.
QString etiketsiz(QStringView metin)
{
    static const O etiket(u"<[^>]+>"_s);
    return degistir(metin.toString(), etiket, {u">"}, [](const auto &) { return QString(); });
}

// Concatenated text of every <t> element (shared strings, inline strings).
QString tMetinleri(QStringView xml)
{
    // The bosluklu rule accepts "<t>" and "<t …>" but not "<tc", so only t elements count. Their
    // unescaped contents are joined with no separator, so rich-text runs form one string.
    QString sonuc;
    ogeleriGez(xml, {u"<t", OzKurali::bosluklu, u"</t>"},
               [&](const Oge &t) { sonuc += xmlMetin(t.icerik.toString()); });
    return sonuc;
}

// The number of the last digit run in an entry name, as digits without
// leading zeros so that numbers of any length compare correctly.
QString sonSayi(const QString &ad)
{
    static const O rakamlar(u"\\d+"_s);
    // Only the last digit run is kept. Stripping zeros leaves at least one digit: "slide010.xml"
    // gives "10" and "slide0.xml" gives "0".
    QString sayi;
    for (auto it = rakamlar.globalMatch(ad); it.hasNext();)
        sayi = it.next().captured(0);
    while (sayi.size() > 1 && sayi.startsWith(u'0'))
        sayi.remove(0, 1);
    return sayi;
}

} // namespace

QMap<QString, QByteArray> zip(const QByteArray &veri)
{
    QMap<QString, QByteArray> girdiler;
    zipIle([&] {
        for (ZipGirdisi &g : ZipArsivi::oku(veri))
            girdiler.insert(g.ad, std::move(g.veri));
        return 0;
    });
    return girdiler;
}

QString odt(const QByteArray &veri)
{
    // <text:(p|h)\b[^>]*?(?:/>|>(.*?)</text:\1>), one element kind at a time.
    const QString xml = girdiMetni(veri, u"content.xml"_s);
    // Both kinds have the word-end flag set, so "<text:page…" is not read as a paragraph. A
    // self-closing <text:p/> adds an empty line.
    QStringList satirlar;
    ogeleriGez(xml,
               {{u"<text:p", OzKurali::kapanabilir, u"</text:p>", true},
                {u"<text:h", OzKurali::kapanabilir, u"</text:h>", true}},
               [&](int, const Oge &o) {
                   QString ic = o.icerik.toString();
                   // Only these exact forms become characters, and this happens before tags are
                   // stripped. Forms with attributes are removed as ordinary tags.
                   ic.replace(u"<text:tab/>"_s, u"\t"_s).replace(u"<text:line-break/>"_s, u"\n"_s);
                   // Tags are stripped before entities are decoded, so an escaped "&lt;" in the
                   // text is never taken for a tag.
                   satirlar.append(xmlMetin(etiketsiz(ic)));
               });
    return satirlar.join(u'\n');
}

QString docx(const QByteArray &veri)
{
    // <w:p[ >].*?</w:p>|<w:p/>, then <w:t(?: [^>]*)?>(.*?)</w:t>|<w:tab/>|<w:br/> in each.
    const QString xml = girdiMetni(veri, u"word/document.xml"_s);
    QStringList satirlar;
    // The ayrac rule needs a space or '>' after "<w:p", so "<w:pPr>" and "<w:proofErr" are
    // rejected. "<w:p/>" fails that rule, matches the second kind and adds an empty line.
    ogeleriGez(xml, {{u"<w:p", OzKurali::ayrac, u"</w:p>"}, {u"<w:p/>", OzKurali::tamMetin, {}}},
               [&](int, const Oge &p) {
                   QString satir;
                   // The scan covers the paragraph's whole span from bas to son. The kind index
                   // follows the list order: 0 is text, 1 is a tab, 2 is a break. "<w:tab/>" is
                   // not read as text because 'a' follows "<w:t".
                   ogeleriGez(QStringView(xml).sliced(p.bas, p.son - p.bas),
                              {{u"<w:t", OzKurali::bosluklu, u"</w:t>"},
                               {u"<w:tab/>", OzKurali::tamMetin, {}},
                               {u"<w:br/>", OzKurali::tamMetin, {}}},
                              [&](int tur, const Oge &m) {
                                  if (tur == 1)
                                      satir += u'\t';
                                  else if (tur == 2)
                                      satir += u'\n';
                                  else
                                      satir += xmlMetin(m.icerik.toString());
                              });
                   satirlar.append(satir);
               });
    return satirlar.join(u'\n');
}

QString xlsx(const QByteArray &veri)
{
    static const O sayfaAdi(u"^xl/worksheets/sheet\\d+\\.xml$"_s);

    QStringList dizgiler;
    {
        const QString paylasilan = girdiMetni(veri, u"xl/sharedStrings.xml"_s);
        // Each <si> adds one entry, even an empty one, so a list position equals the shared-string
        // index that cells give.
        ogeleriGez(paylasilan, {u"<si>", OzKurali::yok, u"</si>"},
                   [&](const Oge &si) { dizgiler.append(tMetinleri(si.icerik)); });
    }

    QStringList sayfalar;
    for (const QString &ad : girdiAdlari(veri)) {
        if (sayfaAdi.match(ad).hasMatch())
            sayfalar.append(ad);
    }

    QString sonuc;
    for (const QString &ad : std::as_const(sayfalar)) {
        if (sayfalar.size() > 1) {
            // The heading is added only when there are several sheets: "xl/worksheets/sheet3.xml"
            // becomes "sheet3.xml", and chop(4) leaves "sheet3".
            QString baslik = ad.mid(ad.lastIndexOf(u'/') + 1);
            baslik.chop(4);
            sonuc += u"── "_s + baslik + u" ──\n"_s;
        }
        const QString xml = girdiMetni(veri, ad);
        // <row[^>]*>(.*?)</row>, <c([^>]*?)(?:/>|>(.*?)</c>) and <v>(.*?)</v>.
        ogeleriGez(xml, {u"<row", OzKurali::serbest, u"</row>"}, [&](const Oge &r) {
            QStringList degerler;
            // A self-closing cell such as <c r="A1"/> has no content, so it adds an empty value.
            // Cells missing from the XML add nothing.
            ogeleriGez(r.icerik, {u"<c", OzKurali::kapanabilir, u"</c>"}, [&](const Oge &c) {
                const std::optional<Oge> v =
                    OgeTarayici(c.icerik, {u"<v>", OzKurali::yok, u"</v>"}).sonraki();
                // The type is found by searching the attribute text. A non-numeric or out-of-range
                // index gives an empty value: with 2 strings, <v>3</v> gives "".
                if (c.oz.contains(u"t=\"s\"") && v) {
                    bool tamam = false;
                    const qlonglong i = v->icerik.toLongLong(&tamam);
                    degerler.append(tamam && i >= 0 && i < dizgiler.size() ? dizgiler[i]
                                                                           : QString());
                } else if (c.oz.contains(u"t=\"inlineStr\"")) {
                    degerler.append(tMetinleri(c.icerik));
                } else {
                    // Numbers, booleans and formula results are the raw <v> text, unescaped.
                    degerler.append(v ? xmlMetin(v->icerik.toString()) : QString());
                }
            });
            sonuc += degerler.join(u'\t') + u'\n';
        });
    }
    // Trailing whitespace of the whole output is cut, including the last newline and any empty
    // final rows.
    qsizetype son = sonuc.size();
    while (son > 0 && sonuc[son - 1].isSpace())
        --son;
    sonuc.truncate(son);
    return sonuc;
}

QString pptx(const QByteArray &veri)
{
    static const O slaytAdi(u"^ppt/slides/slide\\d+\\.xml$"_s);

    QList<std::pair<QString, QString>> slaytlar; // number, name
    for (const QString &ad : girdiAdlari(veri)) {
        if (slaytAdi.match(ad).hasMatch())
            slaytlar.append({sonSayi(ad), ad});
    }
    // Comparing the digit count first, then the text, gives numeric order without parsing, so "2"
    // sorts before "10". The sort is stable, so equal numbers such as slide1 and slide01 keep
    // their name order.
    std::stable_sort(slaytlar.begin(), slaytlar.end(), [](const auto &a, const auto &b) {
        if (a.first.size() != b.first.size())
            return a.first.size() < b.first.size();
        return a.first < b.first;
    });

    QStringList bloklar;
    int k = 0;
    // k counts slides in order rather than using the file number, so a lone slide7.xml is headed
    // "Slayt 1".
    for (const auto &[sayi, ad] : std::as_const(slaytlar)) {
        const QString xml = girdiMetni(veri, ad);
        QStringList paragraflar;
        // <a:p>(.*?)</a:p> and <a:t>(.*?)</a:t> in each.
        ogeleriGez(xml, {u"<a:p>", OzKurali::yok, u"</a:p>"}, [&](const Oge &p) {
            QString satir;
            ogeleriGez(p.icerik, {u"<a:t>", OzKurali::yok, u"</a:t>"},
                       [&](const Oge &t) { satir += xmlMetin(t.icerik.toString()); });
            // Paragraphs without text are skipped, but a slide with no text still gets its heading
            // block.
            if (!satir.isEmpty())
                paragraflar.append(satir);
        });
        bloklar.append(u"── Slayt %1 ──\n"_s.arg(++k) + paragraflar.join(u'\n'));
    }
    return bloklar.join(u"\n\n"_s);
}

} // namespace mirvane::ic
