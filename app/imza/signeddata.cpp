#include "imza/signeddata.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString signedDataHex = u"2A864886F70D010702"_s;

} // namespace

SignedData SignedData::coz(const QByteArray &b)
{
    const QList<DerOge> dis = Der::cocuklar(b, Der::oku(b, 0));
    if (dis.isEmpty() || hex(Der::ic(b, dis[0])) != signedDataHex)
        throw ImzaHatasi(u"imza kabı SignedData değil"_s);
    const DerOge sarmal = sirada(dis, 1);
    const QList<DerOge> alanlar = Der::cocuklar(b, sirada(Der::cocuklar(b, sarmal), 0));

    SignedData sd;
    sd.versiyon = Der::ham(b, sirada(alanlar, 0));
    for (const DerOge &a : Der::cocuklar(b, sirada(alanlar, 1)))
        sd.ozetAlgoritmalari.append(Der::ham(b, a));
    sd.icerik = Der::ham(b, sirada(alanlar, 2));
    for (qsizetype i = 3; i < alanlar.size(); ++i) {
        const DerOge &a = alanlar[i];
        if (a.etiket == 0x31) {
            for (const DerOge &imzaci : Der::cocuklar(b, a))
                sd.imzacilar.append(Der::ham(b, imzaci));
            break;
        }
        if (a.etiket == 0xA0) {
            for (const DerOge &s : Der::cocuklar(b, a))
                sd.sertifikalar.append(Der::ham(b, s));
        } else if (a.etiket == 0xA1) {
            sd.iptalListeleri = Der::ham(b, a);
        }
    }
    return sd;
}

QByteArray SignedData::yaz(const SignedData &sd)
{
    QList<QByteArray> alanlar{sd.versiyon, Der::set(sd.ozetAlgoritmalari), sd.icerik};
    if (!sd.sertifikalar.isEmpty())
        alanlar.append(Der::tlv(0xA0, birlestir(sd.sertifikalar)));
    if (sd.iptalListeleri)
        alanlar.append(*sd.iptalListeleri);
    alanlar.append(Der::set(sd.imzacilar));
    return Der::seq({Der::oid(u"1.2.840.113549.1.7.2"_s), Der::tlv(0xA0, Der::seq(alanlar))});
}

std::optional<QByteArray> SignedData::gomuluIcerik() const
{
    // SEQUENCE { OID, [0] { OCTET STRING } } when attached.
    const QList<DerOge> ic = Der::cocuklar(icerik, Der::oku(icerik, 0));
    if (ic.size() < 2 || ic[1].etiket != 0xA0)
        return std::nullopt;
    const DerOge oktet = sirada(Der::cocuklar(icerik, ic[1]), 0);
    if (oktet.etiket != 0x04)
        return std::nullopt;
    return Der::ic(icerik, oktet);
}

} // namespace mirvane
