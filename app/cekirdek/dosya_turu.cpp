// File kind detection: magic numbers first, then containers, then the text.
#include "dosya_turu.h"

#include "altyapi/sinirlar.h"
#include "altyapi/zip_arsivi.h"
#include "dosya_turu_ic.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// One row of the kind table: a short lowercase code, which turKodu reads as Latin-1, and the
// Turkish name that turAdi shows.
struct TurTanimi {
    const char *kod;
    QStringView ad;
};

// In the order of DosyaTuru.
constexpr TurTanimi turTablosu[] = {
    {"udf", u"UDF (UYAP belgesi)"},
    {"pdf", u"PDF"},
    {"docx", u"Word (DOCX)"},
    {"doc", u"Word 97-2003 (DOC)"},
    {"xlsx", u"Excel (XLSX)"},
    {"xls", u"Excel 97-2003 (XLS)"},
    {"pptx", u"PowerPoint (PPTX)"},
    {"ppt", u"PowerPoint 97-2003 (PPT)"},
    {"odt", u"OpenDocument metin (ODT)"},
    {"rtf", u"Zengin metin (RTF)"},
    {"txt", u"Düz metin (TXT)"},
    {"csv", u"CSV tablo"},
    {"xml", u"XML"},
    {"html", u"Web sayfası (HTML)"},
    {"jpg", u"JPEG görsel"},
    {"png", u"PNG görsel"},
    {"gif", u"GIF görsel"},
    {"bmp", u"BMP görsel"},
    {"webp", u"WebP görsel"},
    {"tif", u"TIFF görsel"},
    {"heic", u"HEIC fotoğraf (iPhone)"},
    {"zip", u"ZIP arşivi"},
    {"eyp", u"e-Yazışma paketi (EYP)"},
    {"json", u"JSON veri"},
    {"eml", u"E-posta (EML)"},
    {"imz", u"e-İmzalı dosya (.imz)"},
    {"bilinmeyen", u"Bilinmeyen tür"},
};
// Checks only the count: each DosyaTuru value up to bilinmeyen has a row, so indexing by int(tur)
// stays in range. The order must still match by hand.
static_assert(std::size(turTablosu) == size_t(DosyaTuru::bilinmeyen) + 1);

// Data too short for the pattern at that offset gives false, so short or empty input is never read
// past its end.
bool bas(QByteArrayView veri, std::initializer_list<uchar> imza, qsizetype ofset = 0)
{
    if (veri.size() < ofset + qsizetype(imza.size()))
        return false;
    return std::equal(imza.begin(), imza.end(), veri.begin() + ofset,
                      [](uchar a, char b) { return a == uchar(b); });
}

bool cmsMi(QByteArrayView veri)
{
    // Only the first 32 bytes are searched; 11 is the pattern's length without the terminating
    // zero the string literal adds.
    static constexpr char signedData[] = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02";
    return veri.first(std::min<qsizetype>(veri.size(), 32))
               .indexOf(QByteArrayView(signedData, 11)) >= 0;
}

bool jsonMu(const QByteArray &veri)
{
    // Beyond the limit the preview shows JSON as raw text anyway, and a
    // detection that reads hundreds of megabytes would hold up every caller.
    if (veri.size() > sinir::json)
        return false;
    // Strict UTF-8, and a byte-order mark is no JSON white space.
    if (!veri.isValidUtf8() || veri.startsWith("\xEF\xBB\xBF"))
        return false;
    // Validation only: no tree is built, and nesting depth costs no stack.
    return nlohmann::json::accept(veri.begin(), veri.end());
}

// The UTF-16LE form of a stream name as a compound file's directory holds it.
QByteArray oleAdi(QLatin1StringView ad)
{
    // Puts a zero byte between characters but none after the last: "Book" becomes 7 bytes,
    // B\0o\0o\0k. The name thus matches in the directory whatever follows it.
    QByteArray sonuc;
    for (qsizetype i = 0; i < ad.size(); ++i) {
        if (i > 0)
            sonuc += '\0';
        sonuc += ad[i].toLatin1();
    }
    return sonuc;
}

// Stream names are looked for only in the first 64 KiB. Word wins over Excel, and Excel over
// PowerPoint. With no stream name found, the extension picks xls or ppt, and anything else counts
// as doc.
DosyaTuru eskiOffice(QByteArrayView veri, const QString &uz)
{
    const QByteArrayView on = veri.first(std::min<qsizetype>(veri.size(), 65536));
    static const QByteArray word = oleAdi("WordDocument"_L1);
    static const QByteArray workbook = oleAdi("Workbook"_L1);
    static const QByteArray book = oleAdi("Book"_L1);
    static const QByteArray powerPoint = oleAdi("PowerPoint Document"_L1);
    if (on.indexOf(word) >= 0)
        return DosyaTuru::doc;
    if (on.indexOf(workbook) >= 0 || on.indexOf(book) >= 0)
        return DosyaTuru::xls;
    if (on.indexOf(powerPoint) >= 0)
        return DosyaTuru::ppt;
    if (uz == u"xls")
        return DosyaTuru::xls;
    if (uz == u"ppt")
        return DosyaTuru::ppt;
    return DosyaTuru::doc;
}

// An archive whose listing throws is still reported as a plain ZIP. Past that, the eyp extension
// or its folders come first, then content.xml (with mimetype it is ODT, without it UDF), then the
// OOXML folder prefixes.
DosyaTuru zipPaketi(const QByteArray &veri, const QString &uz)
{
    QSet<QString> adlar;
    try {
        for (const ZipListeOgesi &oge : ZipArsivi::listele(veri))
            adlar.insert(oge.ad);
    } catch (...) {
        return DosyaTuru::zip;
    }
    auto herhangi = [&](QStringView onek) {
        return std::any_of(adlar.cbegin(), adlar.cend(),
                           [&](const QString &ad) { return ad.startsWith(onek); });
    };
    if (uz == u"eyp" || herhangi(u"UstYazi/") || herhangi(u"UstVeri/"))
        return DosyaTuru::eyp;
    if (adlar.contains(u"content.xml"_s))
        return adlar.contains(u"mimetype"_s) ? DosyaTuru::odt : DosyaTuru::udf;
    if (herhangi(u"word/"))
        return DosyaTuru::docx;
    if (herhangi(u"xl/"))
        return DosyaTuru::xlsx;
    if (herhangi(u"ppt/"))
        return DosyaTuru::pptx;
    return DosyaTuru::zip;
}

QString bastakiBosluksuz(const QString &metin)
{
    qsizetype i = 0;
    // Skips white space and U+FEFF, so a leading byte-order mark does not hide "<html" or "{".
    while (i < metin.size() && (metin[i].isSpace() || metin[i] == QChar(0xFEFF)))
        ++i;
    return metin.mid(i);
}

DosyaTuru metinTuru(const QByteArray &veri, const QString &uz)
{
    // Only the first 2048 bytes are decoded and lowercased; every prefix and header test below
    // sees just that part.
    const QString t =
        bastakiBosluksuz(
            ic::utf8(QByteArrayView(veri).first(std::min<qsizetype>(veri.size(), 2048))))
            .toLower();
    if (t.startsWith(u"<!doctype html") || t.startsWith(u"<html") || uz == u"html" || uz == u"htm")
        return DosyaTuru::html;
    if (t.startsWith(u"<?xml") || uz == u"xml")
        return uz == u"udf" ? DosyaTuru::udf : DosyaTuru::xml;

    static const QRegularExpression postaBasligi(
        u"^(from|received|return-path|message-id|mime-version|to|subject|date):"_s,
        QRegularExpression::MultilineOption);
    // Mail is assumed from the eml extension, or from a header name at the start of any line
    // together with a blank line. Without that extension, the text must also contain "subject:".
    const bool posta = uz == u"eml" || (postaBasligi.match(t).hasMatch() && t.contains(u"\n\n"));
    if (posta && (uz == u"eml" || t.contains(u"subject:")))
        return DosyaTuru::eml;

    if (uz == u"csv")
        return DosyaTuru::csv;
    if (uz == u"udf")
        return DosyaTuru::udf;
    if (uz == u"json")
        return DosyaTuru::json;
    // The full bytes, not the 2048-byte sample, are validated as JSON.
    if ((t.startsWith(u'{') || t.startsWith(u'[')) && jsonMu(veri))
        return DosyaTuru::json;
    // Text that opens with none of the markers above is TXT only when metinMi accepts it;
    // otherwise the kind is unknown.
    if (!ic::metinMi(veri))
        return DosyaTuru::bilinmeyen;
    return DosyaTuru::txt;
}

} // namespace

QString turAdi(DosyaTuru tur)
{
    return turTablosu[int(tur)].ad.toString();
}

QString turKodu(DosyaTuru tur)
{
    return QString::fromLatin1(turTablosu[int(tur)].kod);
}

// The lowercased text after the last dot: "Dilekce.PDF" gives "pdf", "a.tar.gz" gives "gz", and a
// name without a dot gives an empty string.
QString uzanti(const QString &ad)
{
    const qsizetype nokta = ad.lastIndexOf(u'.');
    return nokta < 0 ? QString() : ad.mid(nokta + 1).toLower();
}

DosyaTuru turBul(const QByteArray &veri, const QString &ad)
{
    const QString uz = uzanti(ad);
    const qsizetype n = veri.size();
    // Content signatures are checked before any extension, so a renamed file is still found by its
    // bytes.
    if (bas(veri, {0x25, 0x50, 0x44, 0x46}))
        return DosyaTuru::pdf;
    if (bas(veri, {0xFF, 0xD8, 0xFF}))
        return DosyaTuru::jpg;
    if (bas(veri, {0x89, 0x50, 0x4E, 0x47}))
        return DosyaTuru::png;
    if (bas(veri, {0x47, 0x49, 0x46, 0x38}))
        return DosyaTuru::gif;
    // "BM" alone is too common at the start of a short text to mean a bitmap.
    if (bas(veri, {0x42, 0x4D}) && (uz == u"bmp" || n > 26))
        return DosyaTuru::bmp;
    if (bas(veri, {0x52, 0x49, 0x46, 0x46}) && bas(veri, {0x57, 0x45, 0x42, 0x50}, 8))
        return DosyaTuru::webp;
    if (bas(veri, {0x49, 0x49, 0x2A, 0x00}) || bas(veri, {0x4D, 0x4D, 0x00, 0x2A}))
        return DosyaTuru::tif;
    // The brand is read from bytes 8 to 11; n > 12 guarantees that all four exist.
    if (n > 12 && bas(veri, {0x66, 0x74, 0x79, 0x70}, 4)) {
        static const QSet<QByteArray> heif = {"heic", "heix", "mif1", "msf1",
                                              "hevc", "heim", "heis"};
        if (heif.contains(veri.mid(8, 4)))
            return DosyaTuru::heic;
    }
    if (bas(veri, {0x7B, 0x5C, 0x72, 0x74, 0x66}))
        return DosyaTuru::rtf;
    if (bas(veri, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
        return eskiOffice(veri, uz);
    if (bas(veri, {0x50, 0x4B, 0x03, 0x04}) || bas(veri, {0x50, 0x4B, 0x05, 0x06}))
        return zipPaketi(veri, uz);
    const bool imzUzantisi = uz == u"imz" || uz == u"p7s" || uz == u"p7m";
    if (n >= 1 && uchar(veri[0]) == 0x30 && (imzUzantisi || cmsMi(veri)))
        return DosyaTuru::imz;
    // With one of these extensions, the kind is imz whatever the first byte is.
    if (imzUzantisi)
        return DosyaTuru::imz;
    return metinTuru(veri, uz);
}

// A rough class of the bytes: "metin", "zip" or "ole" from two or four leading bytes, and
// otherwise "ikili:" followed by the first four bytes as eight hex digits.
QString kabaSinif(const QByteArray &veri)
{
    if (ic::metinMi(veri))
        return u"metin"_s;
    if (bas(veri, {0x50, 0x4B}))
        return u"zip"_s;
    if (bas(veri, {0xD0, 0xCF, 0x11, 0xE0}))
        return u"ole"_s;
    return u"ikili:"_s + QString::fromLatin1(veri.left(4).toHex());
}

namespace ic {

bool metinMi(const QByteArray &veri)
{
    // Only the first 4096 bytes are examined, and empty data is never text. Any zero byte rejects
    // the data at once. Control bytes below 9 or between 14 and 31 must stay under one in twenty
    // of the sample: in 4096 bytes, 204 of them still pass (4080 < 4096) and 205 fail (4100).
    const qsizetype m = std::min<qsizetype>(veri.size(), 4096);
    if (m == 0)
        return false;
    qsizetype denetim = 0;
    for (qsizetype i = 0; i < m; ++i) {
        const uchar b = uchar(veri[i]);
        if (b == 0)
            return false;
        if (b < 9 || (b > 13 && b < 32))
            ++denetim;
    }
    return 20 * denetim < m;
}

} // namespace ic
} // namespace mirvane
