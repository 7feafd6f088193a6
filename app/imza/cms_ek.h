#pragma once

#include <QByteArray>
#include <QString>

namespace mirvane {

// Extra signed attributes for CMS signatures.
namespace CmsEk {

// The policy site's host, a setting (default www.eimza.gov.tr).
QString politikaSunucusu();

// One signature-policy-identifier Attribute naming the Turkish P4
// policy, its SHA-256 and the policy document's (plain HTTP) address.
QByteArray p4_1Politika(const QString &sunucu = politikaSunucusu());

} // namespace CmsEk

} // namespace mirvane
