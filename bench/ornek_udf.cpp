/*
 * Builds a synthetic content.xml and zips it into a UDF. Yazici collects the plain text in metin
 * and the element markup in govde. Every element is written with startOffset set to metin's length
 * before its text is appended, so each offset and length matches the CDATA text. ornekContentXml
 * walks the paragraphs, puts in tables and images at even gaps, and then joins metin and govde
 * into one template.
 */
#include "ornek_udf.h"

#include "altyapi/zip_arsivi.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QString>

using namespace Qt::StringLiterals;

namespace mirvane::bench {
namespace {

// Chosen by run index i % 3, so neighbouring runs change font family.
const QString aileler[] = {u"Times New Roman"_s, u"Arial"_s, u"Courier New"_s};
// Each run takes three words in a row from here, wrapping past the end.
const QString sozcukler[] = {u"Davacı "_s,  u"vekili "_s,  u"tarafından "_s,
                             u"açılan "_s,  u"davada "_s,  u"mahkemenizce "_s,
                             u"verilen "_s, u"kararın "_s, u"kaldırılması "_s,
                             u"talep "_s,   u"olunur; "_s, u"ğüşıöç "_s};

// A small picture with a gradient, so that it does not compress to nothing.
QString gorselVerisi()
{
    QImage resim(240, 120, QImage::Format_RGB32);
    for (int y = 0; y < resim.height(); ++y) {
        for (int x = 0; x < resim.width(); ++x)
            resim.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    }
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    // The PNG bytes go into png through the buffer. They come back as Base64 so they can sit in an
    // XML attribute.
    resim.save(&tampon, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Invariant: govde's offsets always point into metin as it stands, so metin may only grow through
// these methods.
struct Yazici {
    QString metin;
    QString govde;
    int sayac = 0;

    // The words start at sayac, which moves on by one per run. With sayac 0 the run is "Davacı
    // vekili tarafından ", with sayac 1 it is "vekili tarafından açılan ". The size is 10 + i % 4
    // (10 to 13) and odd i are bold.
    void obek(int i)
    {
        QString parca;
        for (int k = 0; k < 3; ++k)
            parca += sozcukler[(sayac + k) % std::size(sozcukler)];
        ++sayac;
        govde += u"<content family=\"%1\" size=\"%2\"%3 startOffset=\"%4\" length=\"%5\" />"_s
                     .arg(aileler[i % 3])
                     .arg(10 + i % 4)
                     .arg(i % 2 ? u" bold=\"true\""_s : QString())
                     .arg(metin.size())
                     .arg(parca.size());
        metin += parca;
    }

    // A one-character element for the newline that ends the paragraph.
    void satirSonu()
    {
        govde += u"<content startOffset=\"%1\" length=\"1\" />"_s.arg(metin.size());
        metin += u'\n';
    }

    void paragraf(int obekSayisi)
    {
        govde += u"<paragraph Alignment=\"3\" LeftIndent=\"0.0\" SpaceAbove=\"2.0\">"_s;
        for (int i = 0; i < obekSayisi; ++i)
            obek(i);
        satirSonu();
        govde += u"</paragraph>\n"_s;
    }

    void gorsel()
    {
        // Encoded once per process and shared by every image.
        static const QString veri = gorselVerisi();
        // An image takes one space in metin plus a line break, so each one adds two characters.
        govde += u"<paragraph Alignment=\"1\"><image imageData=\"%1\" width=\"180\" "
                 u"height=\"90\" startOffset=\"%2\" length=\"1\" />"_s.arg(veri)
                     .arg(metin.size());
        metin += u' ';
        satirSonu();
        govde += u"</paragraph>\n"_s;
    }

    // Three rows of four cells, each holding one run and a line break.
    void tablo()
    {
        govde += u"<table tableName=\"Sabit\" columnCount=\"4\" columnSpans=\"100,100,100,100\">"_s;
        for (int r = 0; r < 3; ++r) {
            govde += u"<row rowName=\"row%1\" rowType=\"dataRow\">"_s.arg(r);
            for (int c = 0; c < 4; ++c) {
                govde += u"<cell><paragraph>"_s;
                obek(c);
                satirSonu();
                govde += u"</paragraph></cell>"_s;
            }
            govde += u"</row>"_s;
        }
        govde += u"</table>\n"_s;
    }
};

} // namespace

QByteArray ornekContentXml(const OrnekUdfAyari &ayar)
{
    Yazici y;
    // Example: 18000 paragraphs and 5 tables give a gap of 3000. Tables go before paragraphs 3000,
    // 6000 and so on up to 15000, which makes exactly 5. If there are more tables than paragraphs
    // the gap is 0 and no table is added.
    const int aralik = ayar.tabloSayisi > 0 ? ayar.paragraf / (ayar.tabloSayisi + 1) : 0;
    for (int p = 0; p < ayar.paragraf; ++p) {
        if (aralik > 0 && p > 0 && p % aralik == 0 && p / aralik <= ayar.tabloSayisi)
            y.tablo();
        y.paragraf(ayar.obekSayisi);
        // Example: 1650 paragraphs and 20 images give a gap of 82. An image follows paragraphs 41,
        // 123, … 1599, which makes 20.
        const int gorselAraligi = ayar.gorselSayisi > 0 ? ayar.paragraf / ayar.gorselSayisi : 0;
        if (gorselAraligi > 0 && p % gorselAraligi == gorselAraligi / 2)
            y.gorsel();
    }
    const QString xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\n<template format_id=\"1.8\" >\n"
        u"<content><![CDATA["_s +
        y.metin +
        u"]]></content><properties><pageFormat mediaSizeName=\"1\" leftMargin=\"70.875\" "
        u"rightMargin=\"42.525\" topMargin=\"42.525\" bottomMargin=\"42.525\" "
        u"paperOrientation=\"1\" headerFOffset=\"20.0\" footerFOffset=\"20.0\" /></properties>\n"
        u"<elements resolver=\"hvl-default\" >\n"_s +
        y.govde +
        u"</elements>\n<styles><style name=\"default\" description=\"Geçerli\" family=\"Dialog\" "
        u"size=\"12\" bold=\"false\" italic=\"false\" foreground=\"-13421773\" /></styles>\n"
        u"</template>\n"_s;
    return xml.toUtf8();
}

QByteArray ornekUdf(const OrnekUdfAyari &ayar)
{
    // The archive holds content.xml alone.
    return ZipArsivi::yaz({{u"content.xml"_s, ornekContentXml(ayar)}});
}

} // namespace mirvane::bench
