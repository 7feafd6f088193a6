#pragma once

#include <QByteArray>
#include <QString>

namespace mirvane {

// Extra signed attributes for CMS signatures.
class CmsEk {
public:
    // The policy site's host, a setting (default www.eimza.gov.tr).
    static QString politikaSunucusu();

    // One signature-policy-identifier Attribute naming the Turkish P4
    // policy, its SHA-256 and the policy document's (plain HTTP) address.
    static QByteArray p4_1Politika(const QString &sunucu = politikaSunucusu());
};

} // namespace mirvane
