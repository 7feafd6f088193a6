/*
 * Sorts a UDF's ZIP entries in one pass, in archive order, into the signed text, the signature and
 * the entries that make the pairing ambiguous.
 */
#include "imza/udf_kabi.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString icerikAdi = u"content.xml"_s;
const QString imzaAdi = u"sign.sgn"_s;

} // namespace

QString sonBilesen(const QString &ad)
{
    // lastIndexOf gives -1 when neither separator occurs, so the whole name is kept;
    // "Belge\Sign.SGN" gives "sign.sgn".
    const qsizetype i = std::max(ad.lastIndexOf(u'/'), ad.lastIndexOf(u'\\'));
    return ad.mid(i + 1).toLower();
}

UdfKabi udfKabi(const QList<ZipGirdisi> &girdiler)
{
    UdfKabi kap;
    QSet<QString> gorulen;
    gorulen.reserve(girdiler.size());
    for (const ZipGirdisi &g : girdiler) {
        const bool tekrar = gorulen.contains(g.ad);
        gorulen.insert(g.ad);
        const QString son = sonBilesen(g.ad);
        const bool aday = son == icerikAdi || son == imzaAdi;
        // A repeated exact name or a candidate not at the top level is ambiguous. A second
        // top-level content.xml is listed once, while kap.icerik keeps the first copy's bytes.
        if (tekrar || (aday && g.ad != icerikAdi && g.ad != imzaAdi)) {
            if (!kap.belirsizAdlar.contains(g.ad))
                kap.belirsizAdlar.append(g.ad);
            continue;
        }
        if (g.ad == icerikAdi)
            kap.icerik = g.veri;
        else if (g.ad == imzaAdi)
            kap.imza = g.veri;
    }
    return kap;
}

QString UdfKabi::uyari() const
{
    if (belirsizAdlar.isEmpty())
        return {};
    return u"Belgede imzalı metinle karışabilecek başka girdiler var (%1); imza geçerli sayılmaz."_s
        .arg(belirsizAdlar.join(u", "_s));
}

} // namespace mirvane
