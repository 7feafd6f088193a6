/*
 * Builds the signature-policy signed attribute: a policy identifier, the policy document's
 * SHA-256, and its address as a qualifier. These are wrapped in the same Attribute shape the CMS
 * builder uses for its other attributes.
 */
#include "imza/cms_ek.h"

#include "altyapi/ayarlar.h"
#include "imza/der.h"

using namespace Qt::StringLiterals;

namespace mirvane {

QString CmsEk::politikaSunucusu()
{
    return ayar(Ayar::politikaSunucusu);
}

QByteArray CmsEk::p4_1Politika(const QString &sunucu)
{
    const QByteArray adres =
        u"http://%1/EimzaPolitikalari/216792161015070321.pdf"_s.arg(sunucu).toUtf8();
    const QByteArray politikaOzeti =
        hexCoz(u"FF39BD29463383F69B2052AC47439E06CE7C3B8646E888B6E5AE3E46BA08117A");
    const QByteArray signaturePolicyId = Der::seq({
        Der::oid(u"2.16.792.1.61.0.1.5070.3.3.1"_s),
        Der::seq({Der::seq({Der::oid(u"2.16.840.1.101.3.4.2.1"_s)}), Der::oktet(politikaOzeti)}),
        Der::seq({Der::seq({Der::oid(u"1.2.840.113549.1.9.16.5.1"_s), Der::tlv(0x16, adres)})}),
    });
    return Der::seq({Der::oid(u"1.2.840.113549.1.9.16.2.15"_s), Der::set({signaturePolicyId})});
}

} // namespace mirvane
