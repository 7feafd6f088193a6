#include "imza/udf_imza.h"

#include "imza/cms.h"
#include "imza/signeddata.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

const QString oidMessageDigest = u"2A864886F70D010904"_s;
const QString oidSigningTime = u"2A864886F70D010905"_s;

// The entry name's last path component, lower-cased: how content.xml and
// sign.sgn are found whatever folder or letter case a writer used.
QString sonBilesen(const QString &ad)
{
    const qsizetype i = std::max(ad.lastIndexOf(u'/'), ad.lastIndexOf(u'\\'));
    return ad.mid(i + 1).toLower();
}

// The signer identity for duplicate detection: the first eleven digits in a
// row (the TC identity number), else the whole serialNumber, else empty.
QString seri(const Sertifika &s)
{
    if (!s.kimlikNo)
        return {};
    static const QRegularExpression onBirRakam(u"[0-9]{11}"_s);
    const QRegularExpressionMatch m = onBirRakam.match(*s.kimlikNo);
    return m.hasMatch() ? m.captured() : *s.kimlikNo;
}

struct Aday {
    Sertifika sertifika;
    YayinciVeSeri ys;
};

QList<Aday> adaylar(const SignedData &sd)
{
    QList<Aday> sonuc;
    for (const QByteArray &der : sd.sertifikalar) {
        if (der.isEmpty() || quint8(der[0]) != 0x30)
            continue;
        try {
            sonuc.append({Sertifika::coz(der), Imza::yayinciVeSeri(der)});
        } catch (const ImzaHatasi &) {
            // A broken certificate is skipped; its signer then has none.
        }
    }
    return sonuc;
}

std::optional<Sertifika> imzaciSertifikasi(const QByteArray &si, const DerOge &sid,
                                           const QList<Aday> &liste)
{
    std::optional<Sertifika> bulunan;
    if (sid.etiket == 0x30) {
        const QList<DerOge> parca = Der::cocuklar(si, sid);
        if (parca.size() >= 2) {
            const QByteArray yayinci = Der::ham(si, parca[0]);
            const QByteArray seriNo = Der::ham(si, parca[1]);
            for (const Aday &a : liste) {
                if (a.ys.yayinci == yayinci && a.ys.seri == seriNo)
                    bulunan = a.sertifika;
            }
        }
    }
    if (!bulunan && liste.size() == 1)
        bulunan = liste[0].sertifika;
    return bulunan;
}

} // namespace

QList<ImzaciSonucu> Mirvane::dogrula(const QByteArray &imza, const QByteArray &icerik)
{
    const SignedData sd = SignedData::coz(imza);
    const QList<Aday> liste = adaylar(sd);

    QList<ImzaciSonucu> sonuclar;
    for (const QByteArray &si : sd.imzacilar) {
        ImzaciSonucu sonuc;
        const QList<DerOge> ic = Der::cocuklar(si, Der::oku(si, 0));
        sonuc.sertifika = imzaciSertifikasi(si, sirada(ic, 1), liste);

        // Each signer is checked with the digest it names; signers made with
        // SHA-384 on P-384 cards are common. Another digest cannot be checked.
        const QList<DerOge> ozetAlgoritmasi = Der::cocuklar(si, sirada(ic, 2));
        const std::optional<OzetTuru> tur =
            ozetTuruBul(hex(Der::ic(si, sirada(ozetAlgoritmasi, 0))));

        std::optional<QByteArray> imzali;
        qsizetype imzaSirasi = 4;
        const DerOge &dorduncu = sirada(ic, 3);
        if (dorduncu.etiket == 0xA0) {
            // What was signed is the attributes as a SET, not as [0].
            imzali = Der::ham(si, dorduncu);
            (*imzali)[0] = char(0x31);
            for (const DerOge &oznitelik : Der::cocuklar(si, dorduncu)) {
                const QList<DerOge> parca = Der::cocuklar(si, oznitelik);
                const QString oid = hex(Der::ic(si, sirada(parca, 0)));
                const DerOge deger = sirada(Der::cocuklar(si, sirada(parca, 1)), 0);
                if (oid == oidMessageDigest)
                    sonuc.ozetUyumlu = tur && Der::ic(si, deger) == ozet(*tur, icerik);
                else if (oid == oidSigningTime)
                    sonuc.zaman = derZamani(si, deger);
            }
            imzaSirasi = 5;
        }
        const QByteArray imzaDegeri = Der::ic(si, sirada(ic, imzaSirasi));
        sonuc.imzaGecerli =
            sonuc.sertifika && imzali && tur && sonuc.sertifika->dogrula(*imzali, imzaDegeri, *tur);
        sonuclar.append(std::move(sonuc));
    }
    return sonuclar;
}

BirlesimSonucu Mirvane::birlestir(const QByteArray &eski, const QByteArray &yeni)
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

QList<ImzaciSonucu> Mirvane::dosyaDogrula(const QByteArray &dosya)
{
    if (dosya.startsWith("PK")) {
        const QList<ZipGirdisi> girdiler = Imza::udfAc(dosya);
        const QByteArray *icerik = nullptr;
        const QByteArray *imza = nullptr;
        for (const ZipGirdisi &g : girdiler) {
            const QString ad = sonBilesen(g.ad);
            if (ad == u"content.xml")
                icerik = &g.veri;
            else if (ad == u"sign.sgn")
                imza = &g.veri;
        }
        if (!icerik)
            throw ImzaHatasi(u"UDF içinde content.xml yok"_s);
        if (!imza)
            return {};
        return dogrula(*imza, *icerik);
    }
    if (dosya.isEmpty() || quint8(dosya[0]) != 0x30)
        throw ImzaHatasi(u"dosya imzalı bir UDF ya da imza kabı değil"_s);
    const std::optional<QByteArray> icerik = SignedData::coz(dosya).gomuluIcerik();
    if (!icerik)
        throw ImzaHatasi(u"imza kabı içeriği taşımıyor (ayrık imza)"_s);
    return dogrula(dosya, *icerik);
}

QList<ZipGirdisi> Imza::udfAc(const QByteArray &udf)
{
    try {
        return ZipArsivi::oku(udf);
    } catch (const ZipHatasi &h) {
        throw ImzaHatasi(u"UDF dosyası okunamadı: "_s + h.mesaj());
    }
}

QByteArray Imza::udfYaz(const QList<ZipGirdisi> &girdiler, const QByteArray &imza, bool imzaBasta)
{
    QList<ZipGirdisi> yeni;
    yeni.reserve(girdiler.size() + 1);
    if (imzaBasta)
        yeni.append({u"sign.sgn"_s, imza});
    for (const ZipGirdisi &g : girdiler) {
        if (sonBilesen(g.ad) != u"sign.sgn")
            yeni.append(g);
    }
    if (!imzaBasta)
        yeni.append({u"sign.sgn"_s, imza});
    try {
        return ZipArsivi::yaz(yeni);
    } catch (const ZipHatasi &h) {
        throw ImzaHatasi(u"UDF dosyası yazılamadı: "_s + h.mesaj());
    }
}

} // namespace mirvane
