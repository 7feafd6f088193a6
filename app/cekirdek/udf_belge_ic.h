#pragma once
// Shared by the udf_belge source files only.

#include <QChar>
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

// Tags used when a document has no plain paragraph to copy from.
inline constexpr QStringView varsayilanParagraf =
    u"<paragraph Alignment=\"3\" SpaceAbove=\"1.0\" SpaceBelow=\"1.0\">";
inline constexpr QStringView varsayilanObek =
    u"<content family=\"Times New Roman\" size=\"12\" startOffset=\"0\" length=\"1\" />";
inline constexpr QStringView paragrafKapanisi = u"</paragraph>";

// The value of one attribute as ozellikler() would give it, without building
// the whole map: it runs for every run of every document read and written.
std::optional<QString> ozellikDegeri(QStringView etiket, QStringView ad);

// An attribute read as a whole number; absent when missing or unreadable.
std::optional<qint64> tamSayi(const std::optional<QString> &deger);
// An attribute read as a finite decimal; absent when missing or unreadable.
std::optional<double> ondalik(const std::optional<QString> &deger);

} // namespace mirvane::udf_ic
