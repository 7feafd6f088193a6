// Who signed a container, for display, read with the signature area's strict
// reader; containers written as BER by other programs are brought to DER.
#include "imza_bilgi.h"

#include "imza/sertifika.h"
#include "imza/signeddata.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString oidSigningTime = u"2A864886F70D010905"_s;

// signingTime of the signer, or absent.
std::optional<QDateTime> imzaZamani(const QByteArray &si)
{
    // Tag 0xA0 is the SignerInfo's [0] field. Each of its children is split into an OID and a
    // value set, and only the first value is read. If several attributes match, the last one wins.
    // With no match, the time is absent.
    std::optional<QDateTime> zaman;
    for (const DerOge &alan : Der::cocuklar(si, Der::tek(si))) {
        if (alan.etiket != 0xA0)
            continue;
        for (const DerOge &nitelik : Der::cocuklar(si, alan)) {
            const QList<DerOge> parca = Der::cocuklar(si, nitelik);
            // The OID is compared as the hex text that Der::oidHex returns, which is the form
            // oidSigningTime is written in.
            if (parca.size() == 2 && Der::oidHex(si, parca[0]) == oidSigningTime)
                zaman = derZamani(si, sirada(Der::cocuklar(si, parca[1]), 0));
        }
    }
    return zaman;
}

// Only the first SignerInfo is read. When no certificate matches its sid, the names stay empty,
// but the time is still read.
ImzaBilgisi bilgiOku(const SignedData &sd)
{
    ImzaBilgisi bilgi;
    if (sd.imzacilar.isEmpty())
        return bilgi;
    // The signer is the certificate its sid names, not merely the first one.
    const std::optional<qsizetype> k = sd.imzaciSertifikasi(0);
    if (k) {
        const Sertifika s = Sertifika::coz(sd.sertifikalar[*k]);
        bilgi.imzaci = s.ad;
        bilgi.yayinci = s.yayinciSonAdi;
    }
    bilgi.zaman = imzaZamani(sd.imzacilar[0]);
    return bilgi;
}

std::optional<SignedData> oku(const QByteArray &veri)
{
    try {
        // BER input is converted to DER before the parse. Any Hata from either step gives absence.
        return SignedData::coz(berdenDer(veri));
    } catch (const Hata &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<ImzaBilgisi> imzaBilgisi(const std::optional<QByteArray> &veri)
{
    // Short inputs are rejected before parsing. A container without certificates is absent here
    // even if it has signers.
    if (!veri || veri->size() < 16)
        return std::nullopt;
    const std::optional<SignedData> sd = oku(*veri);
    if (!sd || sd->sertifikalar.isEmpty())
        return std::nullopt;
    try {
        return bilgiOku(*sd);
    } catch (const Hata &) {
        return std::nullopt;
    }
}

std::optional<ImzIcerik> imzCoz(const QByteArray &veri)
{
    const std::optional<SignedData> sd = oku(veri);
    if (!sd)
        return std::nullopt;
    try {
        ImzIcerik sonuc;
        // Unlike imzaBilgisi, this accepts a container without certificates: the names stay empty
        // and the content is still returned.
        if (!sd->sertifikalar.isEmpty()) {
            const ImzaBilgisi bilgi = bilgiOku(*sd);
            sonuc.imzaci = bilgi.imzaci;
            sonuc.zaman = bilgi.zaman;
        }
        sonuc.icerik = sd->gomuluIcerik();
        return sonuc;
    } catch (const Hata &) {
        return std::nullopt;
    }
}

QString imzaKabiSorunu(const QByteArray &veri)
{
    try {
        // The parse result is discarded. Only whether the parse throws, and with which message,
        // matters.
        SignedData::coz(berdenDer(veri));
        return {};
    } catch (const Hata &h) {
        return h.mesaj();
    }
}

} // namespace mirvane
