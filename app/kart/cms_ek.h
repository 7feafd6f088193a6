#pragma once

#include <QByteArray>
#include <QString>

namespace mirvane {

// Extra signed attributes for CMS signatures.
class CmsEk {
public:
    // The host of the policy document's address when nothing overrides it.
    static const QString varsayilanPolitikaSunucusu;

    // The policy site's host: MIRVANE_POLITIKA_SUNUCUSU, else the default.
    static QString politikaSunucusu();

    // One signature-policy-identifier Attribute naming the Turkish P4
    // policy, its SHA-256 and the policy document's (plain HTTP) address.
    static QByteArray p4_1Politika(const QString &sunucu = politikaSunucusu());
};

} // namespace mirvane
