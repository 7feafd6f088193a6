// Text extractors for plain text, mail, HTML, XML references, RTF and old
// binary Office files. Tolerant: they pull readable text out, nothing more.
#include "altyapi/sinirlar.h"
#include "dosya_turu.h"
#include "dosya_turu_ic.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

using ic::Degistirici;

QString hepsiniDegistir(const QString &metin, const QRegularExpression &desen,
                        const Degistirici &yerine)
{
    return ic::degistir(metin, desen, {}, yerine);
}

// A code point above 0xFFFF, such as 0x1F600, becomes a surrogate pair through fromUcs4. The
// callers in this file reject values above 0x10FFFF before calling.
QString karakter(char32_t kod)
{
    // A lone surrogate stays one code unit, as the text that names it says.
    if (kod <= 0xFFFF)
        return QString(QChar(char16_t(kod)));
    return QString::fromUcs4(&kod, 1);
}

// Trims every line. With boslariAt, lines that are empty after trimming are dropped, so " a \n\n
// b" gives "a\nb"; without it the result is "a\n\nb".
QString satirlariKirp(const QString &metin, bool boslariAt)
{
    QStringList satirlar;
    for (QStringView satir : QStringView(metin).split(u'\n')) {
        const QStringView kirpik = satir.trimmed();
        if (!boslariAt || !kirpik.isEmpty())
            satirlar.append(kirpik.toString());
    }
    return satirlar.join(u'\n');
}

// Decoding is strict: any character outside the base64 alphabet, whitespace included, gives no
// result rather than partly decoded bytes.
std::optional<QByteArray> base64Coz(const QByteArray &metin)
{
    const auto sonuc = QByteArray::fromBase64Encoding(
        metin, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!sonuc)
        return std::nullopt;
    return *sonuc;
}

// Whitespace is removed first because the strict decoder rejects the line breaks that mail bodies
// carry. A failure throws, and onizle turns the message into the notice.
QString base64Govde(const QString &govde)
{
    static const QRegularExpression bosluk(u"\\s"_s);
    QString sade = govde;
    sade.remove(bosluk);
    const auto bayt = base64Coz(sade.toLatin1());
    if (!bayt)
        throw ic::OnizlemeHatasi(u"e-posta gövdesi geçerli base64 değil"_s);
    return ic::utf8(*bayt);
}

// Replaces each encoded word "=?charset?B?text?=" or "=?charset?Q?text?=" with its text. A B word
// that is not valid base64 stays as written.
QString mimeBaslik(const QString &deger)
{
    static const QRegularExpression kodluSozcuk(u"=\\?([^?]+)\\?([bBqQ])\\?([^?]*)\\?="_s);
    static const QRegularExpression onaltilik(u"=([0-9A-Fa-f]{2})"_s);
    return hepsiniDegistir(deger, kodluSozcuk, [](const QRegularExpressionMatch &m) {
        const QString kod = m.captured(3);
        // The declared character set is ignored: the bytes are read as UTF-8.
        if (m.capturedView(2).compare(u"b", Qt::CaseInsensitive) == 0) {
            const auto bayt = base64Coz(kod.toLatin1());
            return bayt ? ic::utf8(*bayt) : m.captured(0);
        }
        // In Q encoding "_" is a space and "=XX" is a byte. So "=C3=A7a" first becomes U+00C3,
        // U+00A7, "a", whose low bytes C3 A7 61 are then read as UTF-8 to give "ça".
        QString q = kod;
        q.replace(u'_', u' ');
        q = hepsiniDegistir(q, onaltilik, [](const QRegularExpressionMatch &h) {
            return QString(QChar(char16_t(h.capturedView(1).toUShort(nullptr, 16))));
        });
        QByteArray bayt;
        bayt.reserve(q.size());
        for (QChar c : std::as_const(q))
            bayt += char(c.unicode() & 0xFF);
        return ic::utf8(bayt);
    });
}

// The in-place removal of every group opened by "{" + acan, as RTF readers
// skip destinations they do not understand. One pass; after each removal the
// scan steps back far enough to see an opener that the removal brought about.
void gruplariSil(QString &metin, QStringView acan)
{
    const QString desen = u'{' + acan.toString();
    QChar *s = metin.data();
    const qsizetype n = metin.size();
    // Kept text is copied leftward in the same buffer: w is where the next kept character goes, r
    // is where reading resumes, and w never passes r.
    qsizetype w = 0, r = 0;
    for (;;) {
        const qsizetype j = QStringView(metin).indexOf(desen, r);
        if (j < 0) {
            std::copy(s + r, s + n, s + w);
            w += n - r;
            break;
        }
        std::copy(s + r, s + j, s + w);
        w += j - r;
        // The group ends at its matching "}"; an unclosed one runs to the end.
        qsizetype k = j, derinlik = 0;
        // Set before the scan, so a group without its closing brace removes everything up to the
        // end of the text.
        r = n;
        while (k < n) {
            const QChar c = s[k];
            // A backslash skips the next character, so the escaped braces "\{" and "\}" never
            // change the depth.
            if (c == u'\\') {
                k += 2;
                continue;
            }
            if (c == u'{') {
                ++derinlik;
            } else if (c == u'}') {
                if (derinlik == 1) {
                    r = k + 1;
                    break;
                }
                --derinlik;
            }
            ++k;
        }
        // Up to one fewer kept characters than the opener's length are moved back to just before r
        // and read again. For the opener "{\*", a kept "{" followed, after the removed group, by
        // "\*" forms a new opener, which the next indexOf from r finds.
        const qsizetype geri = std::min<qsizetype>(w, desen.size() - 1);
        std::copy_backward(s + w - geri, s + w, s + r);
        w -= geri;
        r -= geri;
    }
    metin.truncate(w);
}

// Run-ending rule of the binary text scan: a run counts when it holds a word.
struct Toplayici {
    QStringList kalanlar;
    QSet<QString> gorulen;
    // Counts every accepted run, repeats included, so repeated text also fills the preview limit;
    // kalanlar keeps one copy of each run in the order first seen.
    qsizetype karakterler = 0;

    // The preview shows no more than this; the rest of the file is not scanned.
    bool dolu() const { return karakterler > sinir::onizlemeMetni; }

    // Keeps a run only when, trimmed, it is longer than three characters and holds three letters
    // in a row. So "abc1" is kept, while "ab12" and "abc" are not.
    void bitir(const QString &ham)
    {
        static const QRegularExpression harfler(u"[A-Za-zÇĞİÖŞÜçğıöşü]{3}"_s);
        const QString run = ham.trimmed();
        if (run.size() <= 3 || !harfler.match(run).hasMatch())
            return;
        karakterler += run.size();
        if (!gorulen.contains(run)) {
            gorulen.insert(run);
            kalanlar.append(run);
        }
    }
};

} // namespace

QString metinCoz(const QByteArray &veri)
{
    if (veri.startsWith("\xEF\xBB\xBF"))
        return ic::utf8(QByteArrayView(veri).sliced(3));
    if (veri.startsWith("\xFF\xFE") || veri.startsWith("\xFE\xFF")) {
        const bool kucukSonlu = uchar(veri[0]) == 0xFF;
        // UTF-16 units are built by hand in the byte order the mark gives. FF FE 41 00 and FE FF
        // 00 41 both give "A", and an odd last byte is dropped.
        const qsizetype birim = (veri.size() - 2) / 2;
        QString sonuc(birim, Qt::Uninitialized);
        for (qsizetype i = 0; i < birim; ++i) {
            const uchar a = uchar(veri[2 + 2 * i]), b = uchar(veri[3 + 2 * i]);
            sonuc[i] = QChar(char16_t(kucukSonlu ? a | b << 8 : a << 8 | b));
        }
        return sonuc;
    }
    // Only data that is entirely valid UTF-8 is read as UTF-8; otherwise each byte becomes one
    // character through the Turkish code page.
    if (veri.isValidUtf8())
        return QString::fromUtf8(veri);
    return ic::cp1254(veri);
}

namespace ic {

QString utf8(QByteArrayView veri)
{
    return QString::fromUtf8(veri);
}

QString cp1254(QByteArrayView veri)
{
    // A byte not in the table keeps its own value as the code point, as in Latin-1, so only these
    // letters and punctuation marks differ.
    static const QHash<uchar, QChar> tablo = {
        {0xD0, u'Ğ'}, {0xDD, u'İ'}, {0xDE, u'Ş'}, {0xF0, u'ğ'}, {0xFD, u'ı'},
        {0xFE, u'ş'}, {0x80, u'€'}, {0x91, u'‘'}, {0x92, u'’'}, {0x93, u'“'},
        {0x94, u'”'}, {0x96, u'–'}, {0x97, u'—'},
    };
    QString sonuc(veri.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < veri.size(); ++i) {
        const uchar b = uchar(veri[i]);
        sonuc[i] = tablo.value(b, QChar(b));
    }
    return sonuc;
}

QString xmlMetin(const QString &metin)
{
    if (!metin.contains(u'&'))
        return metin;
    static const QRegularExpression onaltilik(u"&#[xX]([0-9a-fA-F]{1,6});"_s);
    static const QRegularExpression onluk(u"&#(\\d{1,7});"_s);
    // The patterns allow up to six hex or seven decimal digits, which can exceed 0x10FFFF; such a
    // value throws instead of becoming a character.
    auto sayisal = [](int taban) {
        return [taban](const QRegularExpressionMatch &m) {
            const uint kod = m.capturedView(1).toUInt(nullptr, taban);
            if (kod > 0x10FFFF)
                throw OnizlemeHatasi(u"geçersiz karakter başvurusu "_s + m.captured(0));
            return karakter(kod);
        };
    };
    QString sonuc = hepsiniDegistir(metin, onaltilik, sayisal(16));
    sonuc = hepsiniDegistir(sonuc, onluk, sayisal(10));
    // "&amp;" goes last, so "&amp;lt;" ends as the text "&lt;" rather than "<". Other named
    // entities are left as written.
    sonuc.replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&apos;"_s, u"'"_s)
        .replace(u"&amp;"_s, u"&"_s);
    return sonuc;
}

QString html(const QString &metin)
{
    using O = QRegularExpression;
    static const O blokSonu(u"<(br|/p|/div|/h\\d|/li|/tr|/title|/td|/th|/ul|/ol|/table|/section|"
                            u"/article|/header|/footer)\\b[^>]*>"_s,
                            O::CaseInsensitiveOption);
    static const O madde(u"<li\\b[^>]*>"_s, O::CaseInsensitiveOption);
    static const O etiket(u"<[^>]+>"_s);
    const auto bos = [](const QRegularExpressionMatch &) { return QString(); };

    // <(script|style)\b.*?</\1>, found by hand: a script of any length goes.
    QString t;
    qsizetype c = 0;
    // Script and style elements are dropped with their content. The text between them is copied,
    // and c marks where the last removed element ended.
    ogeleriGez(metin,
               {{u"<script", OzKurali::kelimeSonu, u"</script>", false, Qt::CaseInsensitive},
                {u"<style", OzKurali::kelimeSonu, u"</style>", false, Qt::CaseInsensitive}},
               [&](int, const Oge &o) {
                   t += QStringView(metin).sliced(c, o.bas - c);
                   c = o.son;
               });
    t += QStringView(metin).sliced(c);
    // Block-ending tags turn into line breaks and list items into bullets before the pass that
    // strips every remaining tag; in the other order those tags would already be gone. Each match
    // ends with ">", so the search stops at the last ">".
    t = degistir(t, blokSonu, {u">"}, [](const QRegularExpressionMatch &) { return u"\n"_s; });
    t = degistir(t, madde, {u">"}, [](const QRegularExpressionMatch &) { return u"• "_s; });
    t = degistir(t, etiket, {u">"}, bos);
    t.replace(u"&nbsp;"_s, u" "_s);
    // Entities are decoded only after the tags are gone, so an escaped "&lt;b&gt;" shows as text
    // instead of being removed as a tag.
    return satirlariKirp(xmlMetin(t), true);
}

QString eml(const QByteArray &veri)
{
    static const QRegularExpression baslikRe(u"^([A-Za-z-]+):\\s*(.*(?:\\n[ \\t].*)*)"_s,
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression katlama(u"\\n[ \\t]+"_s);
    static const QRegularExpression sinirRe(u"boundary=\"?([^\";]+)\"?"_s);

    QString metin = metinCoz(veri);
    // Line endings become "\n" first, so that the first "\n\n" separates the headers from the
    // body.
    metin.replace(u"\r\n"_s, u"\n"_s);
    const qsizetype bosSatir = metin.indexOf(u"\n\n");
    const QString basliklar = bosSatir < 0 ? metin : metin.left(bosSatir);
    QString govde = bosSatir < 0 ? QString() : metin.mid(bosSatir + 2);

    QHash<QString, QString> b;
    // Each header takes its indented continuation lines, unfolded into single spaces. Names are
    // lower-cased, and a later header of the same name replaces an earlier one.
    for (auto it = baslikRe.globalMatch(basliklar); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString deger = m.captured(2);
        deger.replace(katlama, u" "_s);
        b.insert(m.captured(1).toLower(), mimeBaslik(deger));
    }

    const QString turBasligi = b.value(u"content-type"_s);
    const QString sinir = sinirRe.match(turBasligi).captured(1);
    if (sinir.isEmpty()) {
        if (b.value(u"content-transfer-encoding"_s).toLower().contains(u"base64"))
            govde = base64Govde(govde);
        else if (turBasligi.contains(u"text/html"))
            govde = html(govde);
    } else {
        // The body is split at "--" plus the boundary. The first part mentioning "text/plain" is
        // chosen; failing that, the part after the preamble; failing that, the whole body.
        const QStringList parcalar = govde.split(u"--"_s + sinir);
        auto secilen = std::find_if(parcalar.cbegin(), parcalar.cend(), [](const QString &p) {
            return p.toLower().contains(u"text/plain");
        });
        const QString parca = secilen != parcalar.cend() ? *secilen
                              : parcalar.size() > 1      ? parcalar[1]
                                                         : govde;
        const qsizetype ayrim = parca.indexOf(u"\n\n");
        const QString parcaBasligi = ayrim < 0 ? QString() : parca.left(ayrim).toLower();
        govde = ayrim < 0 ? parca : parca.mid(ayrim + 2);
        // Both steps can apply: a base64 HTML part is first decoded, then flattened to text.
        if (parcaBasligi.contains(u"base64"))
            govde = base64Govde(govde);
        if (parcaBasligi.contains(u"text/html"))
            govde = html(govde);
    }

    // The summary lists these headers in this fixed order, skipping any that are absent, then a
    // blank line and the body.
    static const std::pair<QStringView, QStringView> etiketler[] = {
        {u"from", u"Kimden"}, {u"to", u"Kime"},      {u"cc", u"Bilgi"},
        {u"date", u"Tarih"},  {u"subject", u"Konu"},
    };
    QStringList satirlar;
    for (const auto &[anahtar, etiket] : etiketler) {
        const auto it = b.constFind(anahtar.toString());
        if (it != b.cend())
            satirlar.append(etiket.toString() + u": "_s + *it);
    }
    satirlar.append(QString());
    satirlar.append(govde.trimmed());
    return satirlar.join(u'\n');
}

QString rtf(const QByteArray &veri)
{
    // Latin-1 keeps one character per byte, so the "\'XX" escapes can be turned into letters later
    // through the code page.
    QString t = QString::fromLatin1(veri);
    for (QStringView acan :
         {u"\\fonttbl", u"\\colortbl", u"\\stylesheet", u"\\info", u"\\pict", u"\\*"})
        gruplariSil(t, acan);

    // Raw line breaks are not text; one right after a control word ends it,
    // as a space does, and one right after a lone backslash is a paragraph.
    static const QRegularExpression kelimeSonuSatir(u"(\\\\[a-zA-Z]+-?\\d*)(?:\\r\\n|\\r|\\n)"_s);
    static const QRegularExpression kaciksizSatir(
        u"(?<!\\\\)((?:\\\\\\\\)*)\\\\(?:\\r\\n|\\r|\\n)"_s);
    t.replace(kelimeSonuSatir, u"\\1 "_s);
    // A backslash right before a line break, after an even number of escaped backslashes, becomes
    // "\par". So "x\" followed by a break gives a paragraph, while "x\\" followed by a break keeps
    // the escaped backslash and only drops the break.
    t.replace(kaciksizSatir, u"\\1\\par "_s);
    t.remove(u'\r').remove(u'\n');

    // Writers follow each \uN with a fallback for old readers; a hex escape
    // there is that fallback, not a second letter.
    static const QRegularExpression yedekOnaltilik(u"(\\\\u-?\\d+)\\\\'[0-9a-fA-F]{2}"_s);
    t.replace(yedekOnaltilik, u"\\1"_s);

    static const QRegularExpression onaltilik(u"\\\\'([0-9a-fA-F]{2})"_s);
    // Each "\'XX" is one byte of the Turkish code page, so "\'fd" becomes "ı".
    t = hepsiniDegistir(t, onaltilik, [](const QRegularExpressionMatch &m) {
        const char bayt = char(m.capturedView(1).toUShort(nullptr, 16));
        return ic::cp1254(QByteArrayView(&bayt, 1));
    });
    static const QRegularExpression unicode(u"\\\\u(-?\\d+)\\??"_s);
    // Values above 32767 are written as negatives, so -3 becomes 65533. A "?" fallback right after
    // the escape is consumed with it.
    t = hepsiniDegistir(t, unicode, [](const QRegularExpressionMatch &m) {
        bool tamam = false;
        qlonglong kod = m.capturedView(1).toLongLong(&tamam);
        if (tamam && kod < 0)
            kod += 65536;
        if (!tamam || kod < 0 || kod > 0x10FFFF)
            throw OnizlemeHatasi(u"geçersiz RTF Unicode kaçışı "_s + m.captured(0));
        return karakter(char32_t(kod));
    });

    static const QRegularExpression satirSonu(u"\\\\(par|line|row|nestrow)\\b ?"_s);
    static const QRegularExpression sekme(u"\\\\(tab|cell|nestcell)\\b ?"_s);
    static const QRegularExpression kontrol(u"\\\\[a-zA-Z]+-?\\d* ?"_s);
    static const QRegularExpression kacis(u"\\\\[{}\\\\]"_s);
    static const QRegularExpression parantez(u"[{}]"_s);
    static const QRegularExpression cokSatir(u"\\n{3,}"_s);
    // Paragraph and cell controls become breaks and tabs before the general control-word removal,
    // which would otherwise delete them too.
    t.replace(satirSonu, u"\n"_s);
    t.replace(sekme, u"\t"_s);
    t.remove(kontrol).remove(kacis).remove(parantez);
    // Lines are trimmed but kept; three or more breaks then shrink to one blank line.
    t = satirlariKirp(t, false);
    t.replace(cokSatir, u"\n\n"_s);
    return t.trimmed();
}

QString oleMetin(const QByteArray &veri)
{
    static const QString ekHarfler = u"ÇĞİÖŞÜçğıöşüâîû’“”–"_s;
    Toplayici t;
    QString run;
    const qsizetype n = std::min<qsizetype>(veri.size(), sinir::cikarilanMetin);
    // The bytes are read as UTF-16LE units up to the extraction limit, so an odd last byte is
    // skipped. Printable ASCII, tab and the listed letters extend a run, a carriage return adds a
    // line break, and any other unit ends the run.
    for (qsizetype i = 0; i + 1 < n && !t.dolu(); i += 2) {
        const char16_t u = char16_t(uchar(veri[i]) | uchar(veri[i + 1]) << 8);
        if ((u >= 32 && u <= 126) || u == 9 || ekHarfler.contains(QChar(u))) {
            run += QChar(u);
        } else if (u == 13) {
            run += u'\n';
        } else {
            t.bitir(run);
            run.clear();
        }
    }
    t.bitir(run);

    // When the UTF-16 pass yields fewer than 20 characters, the bytes are scanned again in runs of
    // tab, line-break and 32-and-up bytes. Each run is decoded on its own, as UTF-8 when valid,
    // otherwise through the Turkish code page.
    if (t.karakterler < 20) {
        auto metinBayti = [](uchar b) { return b == 9 || b == 10 || b == 13 || b >= 32; };
        qsizetype i = 0;
        while (i < n && !t.dolu()) {
            if (!metinBayti(uchar(veri[i]))) {
                ++i;
                continue;
            }
            const qsizetype bas = i;
            while (i < n && metinBayti(uchar(veri[i])))
                ++i;
            const QByteArrayView parca = QByteArrayView(veri).sliced(bas, i - bas);
            QString metin = parca.isValidUtf8() ? QString::fromUtf8(parca) : cp1254(parca);
            metin.replace(u'\r', u'\n');
            t.bitir(metin);
        }
    }
    return t.kalanlar.join(u'\n');
}

} // namespace ic
} // namespace mirvane
