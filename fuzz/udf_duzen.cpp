// A paragraph of three runs edited to any other text: the paragraph then holds
// exactly that text, written and read again it is the same, and putting the
// state before the edit back gives the document as it was.
#include "cekirdek/udf_belge.h"
#include "fuzz_ortak.h"

using namespace mirvane;

namespace {

// Bytes as text over a few letters, a Turkish one (two UTF-8 bytes, one
// UTF-16 unit), space and tab, so that regions and runs meet often.
QString metin(const uint8_t *veri, size_t boyut)
{
    static const char16_t harfler[] = u"abcğ ş\t";
    QString s;
    for (size_t k = 0; k < boyut && k < 3000; ++k)
        s += QChar(harfler[veri[k] % 7]);
    return s;
}

QString obek(qsizetype bas, qsizetype uzunluk, const char *ek)
{
    return QStringLiteral("<content %1startOffset=\"%2\" length=\"%3\" />")
        .arg(QString::fromLatin1(ek))
        .arg(bas)
        .arg(uzunluk);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtHazirla();
    if (boyut < 3)
        return 0;
    // Two cut points of the old text, then old and new text split at the first 0xFF.
    const uint8_t a = veri[0], b = veri[1];
    veri += 2;
    boyut -= 2;
    size_t ayrac = 0;
    while (ayrac < boyut && veri[ayrac] != 0xFF)
        ++ayrac;
    const QString eski = metin(veri, ayrac);
    const QString yeni = ayrac < boyut ? metin(veri + ayrac + 1, boyut - ayrac - 1) : QString();
    const qsizetype n = eski.size() + 1;
    const qsizetype x = std::min<qsizetype>(a % n, b % n), y = std::max<qsizetype>(a % n, b % n);
    const QString govde = QStringLiteral("<paragraph>") + obek(0, x, "") +
                          obek(x, y - x, "bold=\"true\" ") + obek(y, n - y, "italic=\"true\" ") +
                          QStringLiteral("</paragraph>");
    const QByteArray xml =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
                        "<content><![CDATA[") +
         eski +
         QStringLiteral("\n]]></content><properties><pageFormat /></properties>"
                        "<elements resolver=\"hvl-default\">") +
         govde + QStringLiteral("</elements><styles/></template>"))
            .toUtf8();

    UdfBelge belge = UdfBelge::ac(xml);
    FUZZ_DENETLE(belge.duzenlenebilir(), "kurulan belge düzenlenebilir değil");
    const QString once = belge.contentXml();
    const UdfBelge::DuzenDurumu durum = belge.duzenDurumu();
    belge.degistir(belge.bloklar().first(), yeni);
    FUZZ_DENETLE(belge.metin(belge.bloklar().first()) == yeni, "paragraf yeni metni tutmuyor");
    const UdfBelge okunan = UdfBelge::ac(belge.yaz());
    FUZZ_DENETLE(okunan.metin(okunan.bloklar().first()) == yeni, "yazılıp okunan metin farklı");
    FUZZ_DENETLE(okunan.duzenlenebilir(), "yazılan öbek konumları düzensiz");
    belge.duzenDurumunaDon(durum);
    FUZZ_DENETLE(belge.contentXml() == once, "geri alınan belge eskisi gibi değil");
    FUZZ_DENETLE(belge.yaz() == xml, "geri alınan belge okunan baytları yazmıyor");
    return 0;
}
