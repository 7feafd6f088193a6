// New documents and writing: content.xml from the tokens, the container.
#include "udf_belge.h"
#include "udf_belge_ic.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The span a rewrite removes; it includes the white space before the name so that dropping an
// attribute leaves no doubled space.
struct Eslesme {
    qsizetype bas;   // the white-space character before the name, else the name
    qsizetype adBas; // the name
    qsizetype son;   // one past the closing quote
};

// Every occurrence of the attribute, found as the reader finds attributes.
QList<Eslesme> ozellikYerleri(QStringView etiket, QStringView ad)
{
    QList<Eslesme> yerler;
    udf_ic::ozellikleriTara(etiket, [&](const udf_ic::OzellikYeri &y) {
        if (y.ad != ad)
            return;
        // The scanner only starts names past the tag's first white space, so y.adBasi - 1 is
        // always a valid index.
        const bool bosluklu = udf_ic::xmlBoslugu(etiket[y.adBasi - 1]);
        yerler.append({bosluklu ? y.adBasi - 1 : y.adBasi, y.adBasi, y.degerSonu + 1});
    });
    return yerler;
}

// Index just past the element name of a tag ("<" and optional white space
// before it); -1 when the tag names no element.
qsizetype adSonu(QStringView etiket)
{
    if (!etiket.startsWith(u'<'))
        return -1;
    qsizetype i = 1;
    while (i < etiket.size() && udf_ic::xmlBoslugu(etiket[i]))
        ++i;
    if (i >= etiket.size() || !udf_ic::adBasi(etiket[i]))
        return -1;
    while (i < etiket.size() && udf_ic::adKarakteri(etiket[i]))
        ++i;
    return i;
}

} // namespace

// Sets, replaces or removes an attribute. When absent, a value goes in right after the element
// name, so <content length="3"/> given startOffset 5 becomes <content startOffset="5"
// length="3"/>; a nullopt leaves the tag as it is. When present, every occurrence is rewritten in
// double quotes, or dropped with its leading space on nullopt.
QString UdfBelge::ozYaz(const QString &etiket, QStringView ad, const std::optional<QString> &deger)
{
    const QList<Eslesme> yerler = ozellikYerleri(etiket, ad);
    if (yerler.isEmpty()) {
        const qsizetype i = deger ? adSonu(etiket) : -1;
        if (i < 0)
            return etiket;
        return etiket.left(i) + u' ' + ad.toString() + u"=\""_s + *deger + u'"' + etiket.mid(i);
    }
    QString sonuc;
    sonuc.reserve(etiket.size() + 16);
    qsizetype c = 0;
    for (const Eslesme &e : yerler) {
        sonuc += QStringView(etiket).mid(c, e.bas - c);
        if (deger) {
            sonuc += QStringView(etiket).mid(e.bas, e.adBas - e.bas);
            sonuc += ad;
            sonuc += u"=\""_s + *deger + u'"';
        }
        c = e.son;
    }
    sonuc += QStringView(etiket).mid(c);
    return sonuc;
}

// A "]]>" in the text would end the section early, so it is split across two sections: "a]]>b"
// becomes <![CDATA[a]]]]><![CDATA[>b]]>.
QString UdfBelge::metinYaz(const QString &metin)
{
    QString govde = metin;
    govde.replace(u"]]>"_s, u"]]]]><![CDATA[>"_s);
    return u"<![CDATA["_s + govde + u"]]>"_s;
}

UdfBelge UdfBelge::yeni()
{
    const QString xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n\n<template format_id=\"1.8\" >\n<content>"_s +
        metinYaz(u"\n"_s) +
        u"</content><properties><pageFormat mediaSizeName=\"1\" leftMargin=\"70.875\" "
        u"rightMargin=\"42.525\" topMargin=\"42.525\" bottomMargin=\"42.525\" "
        u"paperOrientation=\"1\" headerFOffset=\"20.0\" footerFOffset=\"20.0\" /></properties>\n"
        u"<elements resolver=\"hvl-default\" >\n"_s +
        udf_ic::varsayilanParagraf.toString() + udf_ic::varsayilanObek.toString() +
        udf_ic::paragrafKapanisi.toString() +
        u"\n</elements>\n<styles><style name=\"default\" description=\"Geçerli\" "
        u"family=\"Dialog\" size=\"12\" bold=\"false\" italic=\"false\" foreground=\"-13421773\" "
        u"FONT_ATTRIBUTE_KEY=\"javax.swing.plaf.FontUIResource[family=Dialog,name=Dialog,"
        u"style=plain,size=12]\" /><style name=\"hvl-default\" family=\"Times New Roman\" "
        u"size=\"12\" description=\"Gövde\" /></styles>\n</template>\n"_s;
    // Marked changed so that yaz builds the archive instead of returning raw bytes.
    UdfBelge belge = xmldenKur(xml, {{u"content.xml"_s, xml.toUtf8()}}, std::nullopt);
    belge.m_degisti = true;
    return belge;
}

// Rebuilds the plain text from each run's gap and text, recounting offsets as it goes. A run's
// attributes are rewritten only when its position or length has moved: if an earlier run grows by
// 2, each later run's startOffset rises by 2.
QString UdfBelge::contentXml()
{
    QString metin;
    metin.reserve(m_duzMetin.size() + 64);
    QString govde;
    qsizetype toplam = 0;
    for (const JetonRef &j : std::as_const(m_jetonlar))
        toplam += j->ham.size();
    govde.reserve(toplam + 1024);

    qsizetype p = 0;
    for (const JetonRef &j : std::as_const(m_jetonlar)) {
        if (j->obekMi()) {
            metin += j->araMetin;
            p += j->araMetin.size();
            metin += j->obekMetni;
            const qsizetype uzunluk = j->obekMetni.size();
            if (p != j->konum)
                j->ham = ozYaz(j->ham, u"startOffset", QString::number(p));
            if (uzunluk != j->uzunluk)
                j->ham = ozYaz(j->ham, u"length", QString::number(uzunluk));
            j->konum = p;
            j->uzunluk = uzunluk;
            p += uzunluk;
        }
        govde += j->ham;
    }
    metin += m_kuyruk;

    // When the rebuilt text is identical, the original content section is reused byte for byte.
    const QString icerik = metin == m_duzMetin ? m_hamIcerik : metinYaz(metin);
    return m_xmlBasi + icerik + m_xmlOrtasi + govde + m_xmlSonu;
}

QByteArray UdfBelge::yaz()
{
    // An unchanged document read from a file is returned exactly as read.
    if (!m_degisti && m_hamDosya)
        return *m_hamDosya;
    const QByteArray xml = contentXml().toUtf8();
    // The signature covers the old content.xml, so a changed document loses it.
    QList<ZipGirdisi> girdiler;
    for (const ZipGirdisi &g : std::as_const(m_girdiler)) {
        if (g.ad == u"sign.sgn")
            continue;
        // Every other entry keeps its bytes; only content.xml is replaced.
        girdiler.append({g.ad, g.ad == u"content.xml" ? xml : g.veri});
    }
    try {
        return ZipArsivi::yaz(girdiler);
    } catch (const ZipHatasi &h) {
        throw UdfHatasi(u"Belge yazılamadı: "_s + h.mesaj());
    }
}

} // namespace mirvane
