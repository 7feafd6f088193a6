/*
 * Reads and writes a CMS ContentInfo of type signedData, keeping each field as its raw DER so a
 * container can be parsed, changed and written back. coz checks the outer type and the field
 * order, and yaz rebuilds the same layout from the stored pieces. gomuluIcerik opens the
 * encapsulated content when it is attached, and imzaciSertifikasi finds the certificate that a
 * SignerInfo names. Broken structure throws ImzaHatasi.
 */
#include "imza/signeddata.h"

#include "imza/cms.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString signedDataHex = u"2A864886F70D010702"_s;

// What a ContentInfo of another type is, for the message that refuses it.
QString turAdi(const QString &oidHex)
{
    if (oidHex == u"2A864886F70D010703")
        return u"şifreli bir kap (envelopedData)"_s;
    if (oidHex == u"2A864886F70D010701")
        return u"imzasız veri (data)"_s;
    if (oidHex == u"2A864886F70D010705")
        return u"özet kabı (digestedData)"_s;
    if (oidHex == u"2A864886F70D010706")
        return u"şifreli veri (encryptedData)"_s;
    if (oidHex == u"2A864886F70D0109100102")
        return u"doğrulamalı veri (authenticatedData)"_s;
    return {};
}

// The subjectKeyIdentifier extension's value, or empty.
QByteArray anahtarKimligi(const QByteArray &der)
{
    const QList<DerOge> alanlar = Der::cocuklar(der, sirada(Der::cocuklar(der, Der::tek(der)), 0));
    for (const DerOge &a : alanlar) {
        if (a.etiket != 0xA3)
            continue;
        for (const DerOge &uzanti : Der::cocuklar(der, sirada(Der::cocuklar(der, a), 0))) {
            const QList<DerOge> parca = Der::cocuklar(der, uzanti);
            if (Der::oidHex(der, sirada(parca, 0)) != u"551D0E")
                continue;
            const QByteArray deger = Der::ic(der, parca.last());
            const DerOge oktet = Der::tek(deger);
            return oktet.etiket == 0x04 ? Der::ic(deger, oktet) : QByteArray();
        }
    }
    return {};
}

} // namespace

SignedData SignedData::coz(const QByteArray &b)
{
    // The first byte is checked before parsing, so input that is not a SEQUENCE gets the
    // not-SignedData message instead of a DER error.
    if (b.isEmpty() || quint8(b[0]) != 0x30)
        throw ImzaHatasi(u"imza kabı SignedData değil"_s);
    const QList<DerOge> dis = Der::cocuklar(b, Der::tek(b));
    if (dis.isEmpty() || dis[0].etiket != 0x06)
        throw ImzaHatasi(u"imza kabı SignedData değil"_s);
    const QString tur = Der::oidHex(b, dis[0]);
    if (tur != signedDataHex) {
        const QString ad = turAdi(tur);
        throw ImzaHatasi(ad.isEmpty() ? u"imza kabı SignedData değil"_s
                                      : u"imza kabı SignedData değil: "_s + ad);
    }
    // After the OID there must be exactly one [0], holding exactly one SEQUENCE.
    if (dis.size() != 2 || dis[1].etiket != 0xA0)
        throw ImzaHatasi(u"imza kabı bozuk"_s);
    const QList<DerOge> sarmal = Der::cocuklar(b, dis[1]);
    if (sarmal.size() != 1 || sarmal[0].etiket != 0x30)
        throw ImzaHatasi(u"imza kabı bozuk"_s);
    const QList<DerOge> alanlar = Der::cocuklar(b, sarmal[0]);

    SignedData sd;
    // The version must be a valid INTEGER, but it is kept as raw bytes so that yaz writes it back
    // as read.
    Der::tamsayiOku(b, sirada(alanlar, 0));
    sd.versiyon = Der::ham(b, alanlar[0]);
    if (sirada(alanlar, 1).etiket != 0x31 || sirada(alanlar, 2).etiket != 0x30)
        throw ImzaHatasi(u"imza kabı bozuk"_s);
    for (const DerOge &a : Der::cocuklar(b, alanlar[1]))
        sd.ozetAlgoritmalari.append(Der::ham(b, a));
    sd.icerik = Der::ham(b, alanlar[2]);
    // [0] certificates, [1] crls, then the SignerInfos, which end the structure.
    qsizetype i = 3;
    if (i < alanlar.size() && alanlar[i].etiket == 0xA0) {
        for (const DerOge &s : Der::cocuklar(b, alanlar[i]))
            sd.sertifikalar.append(Der::ham(b, s));
        ++i;
    }
    if (i < alanlar.size() && alanlar[i].etiket == 0xA1)
        sd.iptalListeleri = Der::ham(b, alanlar[i++]);
    // After the optional [0] and [1], exactly one element must remain, and it must be a SET. E.g.
    // version, digests, content, [0], SET gives i = 4 and a size of 5.
    if (i + 1 != alanlar.size() || alanlar[i].etiket != 0x31)
        throw ImzaHatasi(u"imza kabında imzacı listesi yok"_s);
    for (const DerOge &imzaci : Der::cocuklar(b, alanlar[i]))
        sd.imzacilar.append(Der::ham(b, imzaci));
    return sd;
}

QByteArray SignedData::yaz(const SignedData &sd)
{
    // Fields are written in the order coz reads them. Both SETs keep list order, and the
    // certificates are wrapped in [0] again from their raw DER.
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
    const QList<DerOge> ic = Der::cocuklar(icerik, Der::tek(icerik));
    if (ic.isEmpty() || ic[0].etiket != 0x06)
        throw ImzaHatasi(u"imza kabının içerik bilgisi bozuk"_s);
    // A ContentInfo holding only the type OID means the content is detached.
    if (ic.size() == 1)
        return std::nullopt;
    const QList<DerOge> sarmal = Der::cocuklar(icerik, ic[1]);
    if (ic.size() != 2 || ic[1].etiket != 0xA0 || sarmal.size() != 1 || sarmal[0].etiket != 0x04)
        throw ImzaHatasi(u"imza kabının içerik bilgisi bozuk"_s);
    return Der::ic(icerik, sarmal[0]);
}

std::optional<qsizetype> SignedData::imzaciSertifikasi(qsizetype i) const
{
    // i must be a valid index into imzacilar. sid is the SignerInfo's second field: either a
    // SEQUENCE of issuer and serial, or a primitive [0] key identifier (tag 0x80).
    const QByteArray &si = imzacilar.at(i);
    const DerOge sid = sirada(Der::cocuklar(si, Der::tek(si)), 1);
    std::optional<qsizetype> bulunan;
    if (sid.etiket == 0x30) {
        const QList<DerOge> parca = Der::cocuklar(si, sid);
        if (parca.size() == 2) {
            const QByteArray yayinci = Der::ham(si, parca[0]);
            const QByteArray seri = Der::ham(si, parca[1]);
            // Every certificate is tried and the last match is kept; certificates that fail to
            // parse are skipped.
            for (qsizetype k = 0; k < sertifikalar.size(); ++k) {
                try {
                    const YayinciVeSeri ys = Imza::yayinciVeSeri(sertifikalar[k]);
                    if (ys.yayinci == yayinci && ys.seri == seri)
                        bulunan = k;
                } catch (const ImzaHatasi &) {
                }
            }
        }
    } else if (sid.etiket == 0x80 && sid.son > sid.icBas) {
        const QByteArray kimlik = Der::ic(si, sid);
        for (qsizetype k = 0; k < sertifikalar.size(); ++k) {
            try {
                if (anahtarKimligi(sertifikalar[k]) == kimlik)
                    bulunan = k;
            } catch (const ImzaHatasi &) {
            }
        }
    }
    // When nothing matched and the container holds exactly one certificate, that certificate is
    // taken.
    if (!bulunan && sertifikalar.size() == 1)
        bulunan = 0;
    return bulunan;
}

} // namespace mirvane
