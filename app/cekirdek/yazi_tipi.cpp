#include "yazi_tipi.h"

using namespace Qt::StringLiterals;

namespace mirvane {

QString yaziTipiAilesi(const QString &aile)
{
    const QString kucuk = aile.toLower();
    auto icerir = [&](std::initializer_list<QStringView> parcalar) {
        return std::any_of(parcalar.begin(), parcalar.end(),
                           [&](QStringView p) { return kucuk.contains(p); });
    };
    // Monospaced first, so "Lucida Sans Typewriter" is not taken for a sans face.
    if (icerir({u"courier", u"mono", u"typewriter"}))
        return u"LiberationMono"_s;
    if (icerir({u"arial", u"helvetica", u"dialog", u"sans", u"verdana", u"tahoma", u"calibri"}))
        return u"LiberationSans"_s;
    return u"LiberationSerif"_s;
}

} // namespace mirvane
