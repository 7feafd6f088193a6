#pragma once
// The fixture documents whose pages the PDF, the screen and the printer must
// agree on: real forms, header and footer, tables, landscape, A5, a 1.7 form.

#include "udf_ornek.h"

#include <QList>
#include <QSizeF>

namespace mirvane::test {

using namespace Qt::StringLiterals;

// Paragraphs of the given lines under the given page format and paragraph tag.
inline QByteArray paragraflar(const QStringList &satirlar, const QString &sayfa,
                              const QString &acilis = u"<paragraph>"_s, const QString &on = {},
                              const QString &onMetin = {})
{
    QString metin = onMetin;
    QString govde = on;
    for (const QString &satir : satirlar) {
        govde += acilis + obekEtiketi(int(metin.size()), int(satir.size() + 1)) + u"</paragraph>"_s;
        metin += satir + u'\n';
    }
    return udfXml(metin, govde, sayfa);
}

inline QByteArray tablo(const QString &tabloAcilisi)
{
    QString govde = tabloAcilisi;
    QString metin;
    for (int s = 0; s < 2; ++s) {
        govde += u"<row>"_s;
        for (int h = 0; h < 2; ++h) {
            const QString hucre = u"Hücre%1%2"_s.arg(s).arg(h);
            govde += u"<cell><paragraph>"_s +
                     obekEtiketi(int(metin.size()), int(hucre.size() + 1)) +
                     u"</paragraph></cell>"_s;
            metin += hucre + u'\n';
        }
        govde += u"</row>"_s;
    }
    govde += u"</table>"_s;
    return udfXml(metin, govde, u"<pageFormat />"_s);
}

// A form as the older editor writes it: no XML declaration, the field names
// in the text and their values in a data block after the styles.
inline QByteArray form17()
{
    const QString metin = u"Adı Soyadı\t: adSoyad\nDosya No\t: dosya No\n"_s;
    auto obek = [](int bas, int uzunluk, const QString &ek = {}) {
        return obekEtiketi(bas, uzunluk, ek);
    };
    const QString alan = u"fieldName=\"adSoyad\""_s;
    const QString alan2 = u"fieldName=\"dosyaNo\""_s;
    const QString govde =
        u"<paragraph TabSet=\"100.0:0:0\">"_s + obek(0, 13) + obekEtiketi(13, 7, alan, u"field"_s) +
        obek(20, 1) + u"</paragraph><paragraph TabSet=\"100.0:0:0\">"_s + obek(21, 11) +
        obekEtiketi(32, 5, alan2, u"field"_s) + obekEtiketi(37, 1, alan2, u"space"_s) +
        obekEtiketi(38, 2, alan2, u"field"_s) + obek(40, 1) + u"</paragraph>"_s;
    return (u"<template format_id=\"1.7\">\n<content><![CDATA["_s + metin +
            u"]]></content><properties><pageFormat mediaSizeName=\"1\" leftMargin=\"42.525\" "
            u"rightMargin=\"42.525\" topMargin=\"42.525\" bottomMargin=\"42.525\" "
            u"paperOrientation=\"1\" headerFOffset=\"20.0\" footerFOffset=\"20.0\" "
            u"/></properties>\n<elements>\n"_s +
            govde +
            u"\n</elements>\n<styles/>\n<data><adSoyad><![CDATA[AHMET YILMAZ]]></adSoyad>"
            u"<dosyaNo>2026/17 &amp; Esas</dosyaNo></data>\n</template>"_s)
        .toUtf8();
}

// Lines enough to fill half a page, then a table whose second row is taller
// than a page: its long cell goes on over the next page, then a paragraph.
inline QByteArray bolunenSatirliTablo()
{
    QString metin;
    QString govde;
    const auto paragraf = [&](const QString &satir) {
        const QString p = u"<paragraph>"_s + obekEtiketi(int(metin.size()), int(satir.size() + 1)) +
                          u"</paragraph>"_s;
        metin += satir + u'\n';
        return p;
    };
    for (int i = 1; i <= 30; ++i)
        govde += paragraf(u"Giriş %1"_s.arg(i));
    govde += u"<table><row><cell>"_s + paragraf(u"Başlık"_s) + u"</cell><cell>"_s +
             paragraf(u"Açıklama"_s) + u"</cell></row><row><cell>"_s + paragraf(u"Kısa hücre"_s) +
             u"</cell><cell>"_s;
    for (int i = 1; i <= 60; ++i)
        govde += paragraf(u"Devam%1"_s.arg(i));
    govde += u"</cell></row></table>"_s + paragraf(u"Sonraki paragraf"_s);
    return udfXml(metin, govde, u"<pageFormat />"_s);
}

struct SayfaOrnegi {
    const char *ad;
    QByteArray dosya;
    QSizeF kagit; // points, as the page lies
    int sayfa;
};

inline QList<SayfaOrnegi> sayfaOrnekleri()
{
    // The footer of the editor's documents, asking for "N/M" in bold Arial 9.
    const QString sayfaNumarali =
        u"<footer pageNumber-spec=\"BSP32_2088\" pageNumber-seperator=\"/\" "
        u"pageNumber-fontBold=\"true\" pageNumber-fontItalic=\"false\" "
        u"pageNumber-fontFace=\"Arial\" pageNumber-fontSize=\"9\" "
        u"pageNumber-foreStr=\"\" pageNumber-pageStartNumStr=\"\">"_s;
    QStringList uzun;
    for (int i = 1; i <= 90; ++i)
        uzun.append(u"Satır %1 ile sayfalar dolsun diye biraz uzun yazı."_s.arg(i));
    const QString ustAlt =
        u"<header><paragraph>"_s + obekEtiketi(0, 6) + u"</paragraph></header>"_s + sayfaNumarali +
        u"<paragraph Alignment=\"2\">"_s + obekEtiketi(6, 4) + u"</paragraph></footer>"_s;
    return {
        {"sekmeli ve tablolu gerçek form",
         test::veri(u"udf/arabuluculuk-formu-tablolu.udf"_s),
         {595.28, 841.89},
         1},
        {"üst ve alt bilgili gerçek başvuru",
         test::veri(u"udf/arabuluculuk-basvurusu.udf"_s),
         {595.28, 841.89},
         1},
        {"çerçevesiz tablo", tablo(u"<table border=\"borderNone\">"_s), {595.28, 841.89}, 1},
        {"üst ve alt bilgi, iki sayfa",
         paragraflar(uzun, u"<pageFormat headerFOffset=\"30\" footerFOffset=\"25\" />"_s,
                     u"<paragraph LineSpacing=\"0.5\">"_s, ustAlt, u"Üstte\nAlt\n"_s),
         {595.28, 841.89},
         3},
        {"yatay",
         paragraflar(uzun, u"<pageFormat paperOrientation=\"2\" />"_s),
         {841.89, 595.28},
         3},
        {"A5",
         paragraflar(uzun, u"<pageFormat mediaSizeName=\"iso-a5\" />"_s),
         {419.53, 595.28},
         3},
        {"1.7 form", form17(), {595.28, 841.89}, 1},
        {"sayfaya sığmayan tablo satırı", bolunenSatirliTablo(), {595.28, 841.89}, 2},
    };
}

} // namespace mirvane::test
