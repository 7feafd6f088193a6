/*
 * Checks and merges the signers of CMS SignedData signatures, whether they sit in a UDF document
 * or in a standalone container. dosyaDogrula sends a ZIP through udfAc and girdileriDogrula, which
 * pick content.xml and sign.sgn by udfKabi's rules. It sends a DER or BER container through
 * cmsDogrula, which checks it against the content it carries. Both paths end in dogrula, which
 * decodes the SignedData, refuses oversized files and runs imzaciDenetle on each SignerInfo,
 * sharing one IcerikOzetleri so each digest kind is computed once. birlestir appends a new file's
 * signer to an existing file, and udfYaz puts the resulting sign.sgn back into the archive.
 */
#include "imza/udf_imza.h"

#include "imza/cms.h"
#include "imza/signeddata.h"
#include "imza/udf_kabi.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// These strings are compared with what Der::oidHex returns for an attribute's type.
const QString oidMessageDigest = u"2A864886F70D010904"_s;
const QString oidSigningTime = u"2A864886F70D010905"_s;

// The signer identity for duplicate detection: the first eleven digits in a
// row (the TC identity number), else the whole serialNumber, else empty.
QString seri(const Sertifika &s)
{
    // With no serialNumber the identity is empty, and birlestir then skips its duplicate check. A
    // serialNumber "TC12345678901" gives "12345678901"; one without eleven digits in a row is
    // returned whole.
    if (!s.kimlikNo)
        return {};
    static const QRegularExpression onBirRakam(u"[0-9]{11}"_s);
    const QRegularExpressionMatch m = onBirRakam.match(*s.kimlikNo);
    return m.hasMatch() ? m.captured() : *s.kimlikNo;
}

// Digests of the content, each kind computed once however many signers name it.
class IcerikOzetleri {
public:
    // Only a reference to the content is kept, so the content must outlive this object; in dogrula
    // both live in the same scope.
    explicit IcerikOzetleri(const QByteArray &icerik) : m_icerik(icerik) {}
    const QByteArray &al(OzetTuru tur)
    {
        // The first request for an OzetTuru computes the digest with ozet, and later requests
        // return the stored bytes. The returned reference stays valid because std::map nodes do
        // not move when others are inserted.
        auto it = m_ozetler.find(tur);
        if (it == m_ozetler.end())
            it = m_ozetler.emplace(tur, ozet(tur, m_icerik)).first;
        return it->second;
    }

private:
    const QByteArray &m_icerik;
    std::map<OzetTuru, QByteArray> m_ozetler;
};

// Reads SignerInfo `sira` by position: 0 version, 1 sid, 2 digestAlgorithm, 3 either [0] signed
// attributes or signatureAlgorithm, then the signature. Structural faults throw ImzaHatasi and end
// the whole check. A broken attribute set is recorded in kusur, and a missing algorithm,
// certificate or key support in denetlenemedi. The digest and signature are checked only when
// neither is set.
ImzaciSonucu imzaciDenetle(const SignedData &sd, qsizetype sira, IcerikOzetleri &ozetler,
                           const QByteArray &icerik)
{
    ImzaciSonucu sonuc;
    const QByteArray &si = sd.imzacilar[sira];
    const QList<DerOge> ic = Der::cocuklar(si, Der::tek(si));
    Der::tamsayiOku(si, sirada(ic, 0));
    // A certificate that fails to parse leaves sertifika empty, so the signer later reports "no
    // certificate in the file" instead of aborting every signer.
    if (const std::optional<qsizetype> k = sd.imzaciSertifikasi(sira)) {
        try {
            sonuc.sertifika = Sertifika::coz(sd.sertifikalar[*k]);
        } catch (const ImzaHatasi &) {
            // A broken certificate: its signer has none.
        }
    }

    const QList<DerOge> ozetAlgoritmasi = Der::cocuklar(si, sirada(ic, 2));
    // An unsupported digest OID gives no tur, but parsing goes on, so structural errors still
    // throw before the "unsupported" result is returned.
    const std::optional<OzetTuru> tur = ozetTuruBul(Der::oidHex(si, sirada(ozetAlgoritmasi, 0)));

    std::optional<QByteArray> imzali;
    std::optional<QByteArray> ozetDegeri;
    // Without signed attributes, signatureAlgorithm sits at index 3 and the signature at 4. A [0]
    // at index 3 shifts them to 4 and 5.
    qsizetype imzaSirasi = 4;
    const DerOge &dorduncu = sirada(ic, 3);
    if (dorduncu.etiket == 0xA0) {
        // What was signed is the attributes as a SET, not as [0].
        imzali = Der::ham(si, dorduncu);
        (*imzali)[0] = char(0x31);
        const QList<DerOge> oznitelikler = Der::cocuklar(si, dorduncu);
        // The count is capped at 32 before any attribute is parsed.
        if (oznitelikler.size() > UdfImza::enFazlaOznitelik)
            throw ImzaHatasi(
                u"imzacının öznitelikleri çok fazla (en çok %1)"_s.arg(UdfImza::enFazlaOznitelik));
        for (const DerOge &oznitelik : oznitelikler) {
            const QList<DerOge> parca = Der::cocuklar(si, oznitelik);
            // Each Attribute must be a type followed by a SET of values; any other shape throws
            // instead of marking the signer.
            if (parca.size() != 2 || parca[1].etiket != 0x31)
                throw ImzaHatasi(u"imzalı öznitelik bozuk"_s);
            const QString oid = Der::oidHex(si, parca[0]);
            const QList<DerOge> degerler = Der::cocuklar(si, parca[1]);
            const DerOge deger = sirada(degerler, 0);
            if (oid == oidMessageDigest) {
                // One digest, one value: a second one is never hashed again.
                if (ozetDegeri || degerler.size() != 1 || deger.etiket != 0x04)
                    sonuc.kusur = u"messageDigest özniteliği birden fazla ya da bozuk"_s;
                else
                    ozetDegeri = Der::ic(si, deger);
            } else if (oid == oidSigningTime) {
                // Only the first value is read, and a later signingTime attribute overwrites an
                // earlier one.
                sonuc.zaman = derZamani(si, deger);
            }
        }
        // A messageDigest fault already recorded keeps its own message; "missing" is reported only
        // when nothing else was found.
        if (!ozetDegeri && sonuc.kusur.isEmpty())
            sonuc.kusur = u"messageDigest özniteliği yok"_s;
        imzaSirasi = 5;
    }
    const DerOge &imzaOgesi = sirada(ic, imzaSirasi);
    if (imzaOgesi.etiket != 0x04)
        throw ImzaHatasi(u"imza değeri bozuk"_s);
    const QByteArray imzaDegeri = Der::ic(si, imzaOgesi);

    // The order matters: reasons that prevent checking come before kusur, so a signer with an
    // unsupported digest reports denetlenemedi even when its attributes are broken, and durum()
    // checks denetlenemedi first.
    if (!tur) {
        sonuc.denetlenemedi = u"özet algoritması desteklenmiyor (yalnız SHA-256, SHA-384, "
                              u"SHA-512 denetlenir)"_s;
        return sonuc;
    }
    if (!sonuc.sertifika) {
        sonuc.denetlenemedi = u"imzacının sertifikası dosyada yok"_s;
        return sonuc;
    }
    if (!sonuc.sertifika->anahtarEngeli.isEmpty()) {
        sonuc.denetlenemedi = sonuc.sertifika->anahtarEngeli;
        return sonuc;
    }
    if (!sonuc.kusur.isEmpty())
        return sonuc;
    if (imzali) {
        // The two results are kept apart: a signature that verifies over attributes whose digest
        // differs from the content's becomes metinDegismis in durum().
        sonuc.ozetUyumlu = *ozetDegeri == ozetler.al(*tur);
        sonuc.imzaGecerli = sonuc.sertifika->dogrula(*imzali, imzaDegeri, *tur);
    } else {
        // Without signed attributes the content itself was signed.
        sonuc.imzaGecerli = sonuc.sertifika->dogrula(icerik, imzaDegeri, *tur);
        // Here a changed text cannot be told apart from a bad signature, so such a signer ends as
        // gecerli or gecersiz, never metinDegismis.
        sonuc.ozetUyumlu = sonuc.imzaGecerli;
    }
    return sonuc;
}

DosyaDogrulamasi cmsDogrula(const QByteArray &dosya)
{
    DosyaDogrulamasi d;
    // BER input is converted to DER first; dogrula decodes the converted bytes again.
    const QByteArray der = berdenDer(dosya);
    const std::optional<QByteArray> icerik = SignedData::coz(der).gomuluIcerik();
    // A detached signature leaves imzacilar empty but sets denetlenemedi, so imzali() is true
    // while gecerli() is false.
    if (!icerik) {
        d.denetlenemedi = u"imza kabı içeriği taşımıyor (ayrık imza); imzalanan dosya olmadan "
                          u"denetlenemez"_s;
        return d;
    }
    d.imzacilar = UdfImza::dogrula(der, *icerik);
    return d;
}

} // namespace

// Precedence: unchecked first, then a fault, a missing certificate or a failed signature as
// gecersiz, and only then the digest decides between gecerli and metinDegismis.
ImzaDurumu ImzaciSonucu::durum() const
{
    if (!denetlenemedi.isEmpty())
        return ImzaDurumu::denetlenemedi;
    if (!kusur.isEmpty() || !sertifika || !imzaGecerli)
        return ImzaDurumu::gecersiz;
    return ozetUyumlu ? ImzaDurumu::gecerli : ImzaDurumu::metinDegismis;
}

bool DosyaDogrulamasi::gecerli() const
{
    // An empty signer list never counts as valid, and a container warning makes the file invalid
    // even when every signer is valid.
    return kapUyarisi.isEmpty() && denetlenemedi.isEmpty() && !imzacilar.isEmpty() &&
           std::all_of(imzacilar.cbegin(), imzacilar.cend(),
                       [](const ImzaciSonucu &s) { return s.gecerli(); });
}

QList<ImzaciSonucu> UdfImza::dogrula(const QByteArray &imza, const QByteArray &icerik)
{
    const SignedData sd = SignedData::coz(imza);
    // Both limits are enforced before any signer is checked; certificates are capped by the same
    // number as signers.
    if (sd.imzacilar.size() > enFazlaImzaci)
        throw ImzaHatasi(u"imza dosyasında çok fazla imzacı var (en çok %1)"_s.arg(enFazlaImzaci));
    if (sd.sertifikalar.size() > enFazlaImzaci)
        throw ImzaHatasi(
            u"imza dosyasında çok fazla sertifika var (en çok %1)"_s.arg(enFazlaImzaci));
    IcerikOzetleri ozetler(icerik);
    QList<ImzaciSonucu> sonuclar;
    for (qsizetype i = 0; i < sd.imzacilar.size(); ++i)
        sonuclar.append(imzaciDenetle(sd, i, ozetler, icerik));
    return sonuclar;
}

// The identity comes from the new file's first certificate only, and a parse error there
// propagates. Existing certificates that fail to parse are skipped, not treated as matches.
BirlesimSonucu UdfImza::birlestir(const QByteArray &eski, const QByteArray &yeni)
{
    const SignedData e = SignedData::coz(eski);
    const SignedData n = SignedData::coz(yeni);
    if (n.sertifikalar.isEmpty())
        throw ImzaHatasi(u"yeni imzada sertifika yok"_s);
    const QString kimlik = seri(Sertifika::coz(n.sertifikalar[0]));
    if (!kimlik.isEmpty()) {
        for (const QByteArray &der : e.sertifikalar) {
            try {
                if (seri(Sertifika::coz(der)) == kimlik)
                    return {eski, false};
            } catch (const ImzaHatasi &) {
            }
        }
    }

    // eski's version, content and CRLs are kept. Digest algorithms and certificates are added only
    // when no byte-identical copy exists, and SignerInfos are appended as they are, old signers
    // first.
    SignedData birlesik = e;
    for (const QByteArray &a : n.ozetAlgoritmalari) {
        if (!birlesik.ozetAlgoritmalari.contains(a))
            birlesik.ozetAlgoritmalari.append(a);
    }
    for (const QByteArray &s : n.sertifikalar) {
        if (!birlesik.sertifikalar.contains(s))
            birlesik.sertifikalar.append(s);
    }
    birlesik.imzacilar += n.imzacilar;
    return {SignedData::yaz(birlesik), true};
}

DosyaDogrulamasi UdfImza::dosyaDogrula(const QByteArray &dosya)
{
    // "PK" opens a ZIP local header; otherwise the first byte must be 0x30, a DER SEQUENCE, and
    // empty input is refused.
    if (dosya.startsWith("PK"))
        return girdileriDogrula(Imza::udfAc(dosya));
    if (dosya.isEmpty() || quint8(dosya[0]) != 0x30)
        throw ImzaHatasi(u"dosya imzalı bir UDF ya da imza kabı değil"_s);
    return cmsDogrula(dosya);
}

DosyaDogrulamasi UdfImza::girdileriDogrula(const QList<ZipGirdisi> &girdiler)
{
    const UdfKabi kap = udfKabi(girdiler);
    // A missing content.xml throws. A missing sign.sgn leaves no signers and no denetlenemedi, so
    // imzali() is false. Signers are still checked when kapUyarisi is set, but gecerli() then
    // refuses the file.
    if (!kap.icerik)
        throw ImzaHatasi(u"UDF içinde content.xml yok"_s);
    DosyaDogrulamasi d;
    d.kapUyarisi = kap.uyari();
    if (kap.imza)
        d.imzacilar = dogrula(*kap.imza, *kap.icerik);
    return d;
}

QList<ZipGirdisi> Imza::udfAc(const QByteArray &udf)
{
    try {
        return ZipArsivi::oku(udf);
    } catch (const ZipHatasi &h) {
        // ZipHatasi is rethrown as ImzaHatasi so callers catch one kind.
        throw ImzaHatasi(u"UDF dosyası okunamadı: "_s + h.mesaj());
    }
}

QByteArray Imza::udfYaz(const QList<ZipGirdisi> &girdiler, const QByteArray &imza, bool imzaBasta,
                        const QByteArray &kaynak)
{
    QList<ZipGirdisi> yeni;
    yeni.reserve(girdiler.size() + 1);
    if (imzaBasta)
        yeni.append({u"sign.sgn"_s, imza});
    for (const ZipGirdisi &g : girdiler) {
        // Every entry whose lower-cased last path part is sign.sgn is dropped, wherever it sits or
        // however it is cased. One top-level sign.sgn is put first or last, so udfKabi finds no
        // second signature candidate in the output.
        if (sonBilesen(g.ad) != u"sign.sgn")
            yeni.append(g);
    }
    if (!imzaBasta)
        yeni.append({u"sign.sgn"_s, imza});
    try {
        return ZipArsivi::yaz(yeni, kaynak);
    } catch (const ZipHatasi &h) {
        throw ImzaHatasi(u"UDF dosyası yazılamadı: "_s + h.mesaj());
    }
}

} // namespace mirvane
