// Text of the ZIP-based office formats: ODT, DOCX, XLSX and PPTX.
#include "altyapi/zip_arsivi.h"
#include "dosya_turu_ic.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane::ic {
namespace {

using O = QRegularExpression;

QString girdiMetni(const QMap<QString, QByteArray> &girdiler, const QString &ad)
{
    return utf8(girdiler.value(ad));
}

QString etiketsiz(const QString &metin)
{
    static const O etiket(u"<[^>]+>"_s);
    QString sonuc;
    qsizetype c = 0;
    for (const QRegularExpressionMatch &m : eslesmeler(etiket, metin, {u">"})) {
        sonuc += QStringView(metin).mid(c, m.capturedStart() - c);
        c = m.capturedEnd();
    }
    sonuc += QStringView(metin).mid(c);
    return sonuc;
}

// Concatenated text of every <t> element (shared strings, inline strings).
QString tMetinleri(QStringView xml)
{
    static const O t(u"<t(?: [^>]*)?>(.*?)</t>"_s, O::DotMatchesEverythingOption);
    QString sonuc;
    for (const QRegularExpressionMatch &m : eslesmeler(t, xml, {u"</t>"}))
        sonuc += xmlMetin(m.captured(1));
    return sonuc;
}

// The number of the last digit run in an entry name, as digits without
// leading zeros so that numbers of any length compare correctly.
QString sonSayi(const QString &ad)
{
    static const O rakamlar(u"\\d+"_s);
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
    try {
        for (ZipGirdisi &g : ZipArsivi::oku(veri))
            girdiler.insert(g.ad, std::move(g.veri));
    } catch (const ZipHatasi &h) {
        throw OnizlemeHatasi(u"Zip arşivi bozuk ya da yarım: "_s + h.mesaj());
    }
    return girdiler;
}

QString odt(const QByteArray &veri)
{
    // The pattern <text:(p|h)\b[^>]*?(?:/>|>(.*?)</text:\1>), one element at a time.
    static const O paragraf(u"<text:p\\b[^>]*?(?:/>|>(.*?)</text:p>)"_s,
                            O::DotMatchesEverythingOption);
    static const O baslik(u"<text:h\\b[^>]*?(?:/>|>(.*?)</text:h>)"_s,
                          O::DotMatchesEverythingOption);
    const QString xml = girdiMetni(zip(veri), u"content.xml"_s);
    QStringList satirlar;
    for (const QRegularExpressionMatch &m :
         eslesmeler(xml, {{paragraf, {u"/>", u"</text:p>"}}, {baslik, {u"/>", u"</text:h>"}}})) {
        QString ic = m.captured(1);
        ic.replace(u"<text:tab/>"_s, u"\t"_s).replace(u"<text:line-break/>"_s, u"\n"_s);
        satirlar.append(xmlMetin(etiketsiz(ic)));
    }
    return satirlar.join(u'\n');
}

QString docx(const QByteArray &veri)
{
    static const O paragraf(u"<w:p[ >].*?</w:p>|<w:p/>"_s, O::DotMatchesEverythingOption);
    static const O parca(u"<w:t(?: [^>]*)?>(.*?)</w:t>|<w:tab/>|<w:br/>"_s,
                         O::DotMatchesEverythingOption);
    const QString xml = girdiMetni(zip(veri), u"word/document.xml"_s);
    QStringList satirlar;
    for (const QRegularExpressionMatch &p : eslesmeler(paragraf, xml, {u"</w:p>", u"<w:p/>"})) {
        QString satir;
        for (const QRegularExpressionMatch &m :
             eslesmeler(parca, p.capturedView(0), {u"</w:t>", u"<w:tab/>", u"<w:br/>"})) {
            const QStringView butun = m.capturedView(0);
            if (butun == u"<w:tab/>")
                satir += u'\t';
            else if (butun == u"<w:br/>")
                satir += u'\n';
            else
                satir += xmlMetin(m.captured(1));
        }
        satirlar.append(satir);
    }
    return satirlar.join(u'\n');
}

QString xlsx(const QByteArray &veri)
{
    static const O si(u"<si>(.*?)</si>"_s, O::DotMatchesEverythingOption);
    static const O sayfaAdi(u"^xl/worksheets/sheet\\d+\\.xml$"_s);
    static const O satirRe(u"<row[^>]*>(.*?)</row>"_s, O::DotMatchesEverythingOption);
    static const O hucre(u"<c([^>]*?)(?:/>|>(.*?)</c>)"_s, O::DotMatchesEverythingOption);
    static const O deger(u"<v>(.*?)</v>"_s, O::DotMatchesEverythingOption);

    const QMap<QString, QByteArray> girdiler = zip(veri);
    const QString paylasilan = girdiMetni(girdiler, u"xl/sharedStrings.xml"_s);
    QStringList dizgiler;
    for (const QRegularExpressionMatch &m : eslesmeler(si, paylasilan, {u"</si>"}))
        dizgiler.append(tMetinleri(m.capturedView(1)));

    QStringList sayfalar; // QMap keys are already in text order
    for (auto it = girdiler.keyBegin(); it != girdiler.keyEnd(); ++it) {
        if (sayfaAdi.match(*it).hasMatch())
            sayfalar.append(*it);
    }

    QString sonuc;
    for (const QString &ad : std::as_const(sayfalar)) {
        if (sayfalar.size() > 1) {
            QString baslik = ad.mid(ad.lastIndexOf(u'/') + 1);
            baslik.chop(4);
            sonuc += u"── "_s + baslik + u" ──\n"_s;
        }
        const QString xml = girdiMetni(girdiler, ad);
        for (const QRegularExpressionMatch &r : eslesmeler(satirRe, xml, {u"</row>"})) {
            QStringList degerler;
            for (const QRegularExpressionMatch &c :
                 eslesmeler(hucre, r.capturedView(1), {u"/>", u"</c>"})) {
                const QStringView oz = c.capturedView(1);
                const QStringView icerik = c.capturedView(2);
                const QRegularExpressionMatch v = deger.match(icerik);
                if (oz.contains(u"t=\"s\"") && v.hasMatch()) {
                    bool tamam = false;
                    const qlonglong i = v.capturedView(1).toLongLong(&tamam);
                    degerler.append(tamam && i >= 0 && i < dizgiler.size() ? dizgiler[i]
                                                                           : QString());
                } else if (oz.contains(u"t=\"inlineStr\"")) {
                    degerler.append(tMetinleri(icerik));
                } else {
                    degerler.append(v.hasMatch() ? xmlMetin(v.captured(1)) : QString());
                }
            }
            sonuc += degerler.join(u'\t') + u'\n';
        }
    }
    qsizetype son = sonuc.size();
    while (son > 0 && sonuc[son - 1].isSpace())
        --son;
    sonuc.truncate(son);
    return sonuc;
}

QString pptx(const QByteArray &veri)
{
    static const O slaytAdi(u"^ppt/slides/slide\\d+\\.xml$"_s);
    static const O paragraf(u"<a:p>(.*?)</a:p>"_s, O::DotMatchesEverythingOption);
    static const O metin(u"<a:t>(.*?)</a:t>"_s, O::DotMatchesEverythingOption);

    const QMap<QString, QByteArray> girdiler = zip(veri);
    QList<std::pair<QString, QString>> slaytlar; // number, name
    for (auto it = girdiler.keyBegin(); it != girdiler.keyEnd(); ++it) {
        if (slaytAdi.match(*it).hasMatch())
            slaytlar.append({sonSayi(*it), *it});
    }
    std::stable_sort(slaytlar.begin(), slaytlar.end(), [](const auto &a, const auto &b) {
        if (a.first.size() != b.first.size())
            return a.first.size() < b.first.size();
        return a.first < b.first;
    });

    QStringList bloklar;
    int k = 0;
    for (const auto &[sayi, ad] : std::as_const(slaytlar)) {
        const QString xml = girdiMetni(girdiler, ad);
        QStringList paragraflar;
        for (const QRegularExpressionMatch &p : eslesmeler(paragraf, xml, {u"</a:p>"})) {
            QString satir;
            for (const QRegularExpressionMatch &t :
                 eslesmeler(metin, p.capturedView(1), {u"</a:t>"}))
                satir += xmlMetin(t.captured(1));
            if (!satir.isEmpty())
                paragraflar.append(satir);
        }
        bloklar.append(u"── Slayt %1 ──\n"_s.arg(++k) + paragraflar.join(u'\n'));
    }
    return bloklar.join(u"\n\n"_s);
}

} // namespace mirvane::ic
