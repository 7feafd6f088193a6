#pragma once
// Shared by the udf_belge source files only.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace mirvane::udf_ic {

inline bool xmlBoslugu(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

inline bool adBasi(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

inline bool adKarakteri(QChar c)
{
    return adBasi(c) || (c >= u'0' && c <= u'9') || c == u':' || c == u'.' || c == u'-';
}

// A count as Turkish writes it: 1.000.000.
inline QString sayiMetni(qint64 sayi)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(sayi);
}

// Tags used when a document has no plain paragraph to copy from.
inline constexpr QStringView varsayilanParagraf =
    u"<paragraph Alignment=\"3\" SpaceAbove=\"1.0\" SpaceBelow=\"1.0\">";
inline constexpr QStringView varsayilanObek =
    u"<content family=\"Times New Roman\" size=\"12\" startOffset=\"0\" length=\"1\" />";
inline constexpr QStringView paragrafKapanisi = u"</paragraph>";

// One attribute as the scanner finds it, by positions in the tag.
struct OzellikYeri {
    qsizetype adBasi;    // the name's first character
    qsizetype adSonu;    // one past the name
    qsizetype degerBasi; // the first character inside the quotes
    qsizetype degerSonu; // the closing quote
    QStringView ad;
    QStringView ham; // the raw text between the quotes
};

// Every attribute of a tag in order: from the first white space, each
// `NAME\s*=\s*("…"|'…')` with NAME as in [A-Za-z_:][\w:.-]*. The reader and the
// writer both go through this one scanner, so they always agree on which
// text is which attribute. Scanned by hand: it runs for every run of every
// document read and written.
template <typename F> void ozellikleriTara(QStringView etiket, F &&bulundu)
{
    const qsizetype n = etiket.size();
    qsizetype i = 0;
    while (i < n && !xmlBoslugu(etiket[i]))
        ++i;
    while (i < n) {
        const QChar c = etiket[i];
        if (!adBasi(c) && c != u':') {
            ++i;
            continue;
        }
        qsizetype k = i + 1;
        while (k < n && adKarakteri(etiket[k]))
            ++k;
        const qsizetype adSonu = k;
        while (k < n && xmlBoslugu(etiket[k]))
            ++k;
        if (k < n && etiket[k] == u'=') {
            ++k;
            while (k < n && xmlBoslugu(etiket[k]))
                ++k;
            if (k < n && (etiket[k] == u'"' || etiket[k] == u'\'')) {
                const qsizetype son = etiket.indexOf(etiket[k], k + 1);
                if (son >= 0) {
                    bulundu(OzellikYeri{i, adSonu, k + 1, son, etiket.mid(i, adSonu - i),
                                        etiket.mid(k + 1, son - k - 1)});
                    i = son + 1;
                    continue;
                }
            }
        }
        // No match can start anywhere inside this name either.
        i = adSonu;
    }
}

// The value of one attribute as ozellikler() would give it, without building
// the whole map: it runs for every run of every document read and written.
std::optional<QString> ozellikDegeri(QStringView etiket, QStringView ad);

// An attribute read as a whole number; absent when missing or unreadable.
std::optional<qint64> tamSayi(const std::optional<QString> &deger);
// An attribute read as a finite decimal; absent when missing or unreadable.
std::optional<double> ondalik(const std::optional<QString> &deger);

} // namespace mirvane::udf_ic
