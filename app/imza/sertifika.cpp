/*
 * Parses an X.509 certificate into a Sertifika. coz walks the outer SEQUENCE and the
 * TBSCertificate fields by position, reading issuer and subject names, validity times and the
 * public key. When only the key is unusable, it records why in anahtarEngeli instead of failing.
 * Name attributes are flattened into (OID hex, text) pairs; each reader scans these and keeps the
 * first or the last commonName as it needs. The remaining members answer about the parsed result:
 * validity at a moment, a short key description, and an RSA block opened for the log.
 */
#include "imza/sertifika.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// OID contents in the form Der::oidHex produces, compared against attribute and algorithm
// identifiers.
const QString oidCommonName = u"550403"_s;
const QString oidSerialNumber = u"550405"_s;
const QString oidRsa = u"2A864886F70D010101"_s;
const QString oidEc = u"2A8648CE3D0201"_s;
const QString oidP256 = u"2A8648CE3D030107"_s;
const QString oidP384 = u"2B81040022"_s;

// Decimal digits at [bas, bas + uzunluk), or -1.
int rakamlar(const QByteArray &metin, qsizetype bas, qsizetype uzunluk)
{
    // Returns -1 when the range runs past the text or holds a non-digit; callers read only 2 or 4
    // digits.
    if (bas + uzunluk > metin.size())
        return -1;
    int deger = 0;
    for (qsizetype i = bas; i < bas + uzunluk; ++i) {
        const char c = metin[i];
        if (c < '0' || c > '9')
            return -1;
        deger = deger * 10 + (c - '0');
    }
    return deger;
}

// The attributes of a Name in order: (type OID as hex, value as text).
QList<std::pair<QString, QString>> adOgeleri(const QByteArray &b, const DerOge &ad)
{
    // An RDN may hold several attributes. All of them are kept in the order they appear, so a
    // repeated type appears once for each occurrence.
    QList<std::pair<QString, QString>> ogeler;
    for (const DerOge &rdn : Der::cocuklar(b, ad)) {
        for (const DerOge &atv : Der::cocuklar(b, rdn)) {
            const QList<DerOge> ic = Der::cocuklar(b, atv);
            if (ic.size() != 2)
                throw ImzaHatasi(u"sertifikadaki ad bozuk"_s);
            ogeler.append({Der::oidHex(b, ic[0]), derMetni(b, ic[1])});
        }
    }
    return ogeler;
}

void konuOku(Sertifika &s, const QByteArray &b, const DerOge &konu)
{
    // Later attributes overwrite earlier ones, so the last commonName and the last serialNumber
    // win.
    for (const auto &[tur, deger] : adOgeleri(b, konu)) {
        if (tur == oidCommonName)
            s.ad = deger;
        else if (tur == oidSerialNumber)
            s.kimlikNo = deger;
    }
    // An empty serialNumber counts as none, so kimlikNo is either absent or non-empty.
    if (s.kimlikNo && s.kimlikNo->isEmpty())
        s.kimlikNo.reset();
}

// The first commonName, or an empty string when the Name has none.
QString ilkOrtakAd(const QByteArray &b, const DerOge &ad)
{
    for (const auto &[tur, deger] : adOgeleri(b, ad)) {
        if (tur == oidCommonName)
            return deger;
    }
    return {};
}

// The algorithm OID chooses RSA or EC, and the BIT STRING's bytes after its unused-bits byte are
// the key. An unsupported or unusable key only sets anahtarEngeli. Structural faults throw, and
// coz catches those as well.
void anahtarOku(Sertifika &s, const QByteArray &b, const DerOge &spki)
{
    const QList<DerOge> ic = Der::cocuklar(b, spki);
    const QList<DerOge> algoritma = Der::cocuklar(b, sirada(ic, 0));
    const QString tur = Der::oidHex(b, sirada(algoritma, 0));
    const DerOge &bitDizisi = sirada(ic, 1);
    if (ic.size() != 2 || bitDizisi.etiket != 0x03)
        throw ImzaHatasi(u"sertifikanın açık anahtar alanı bozuk"_s);
    // The BIT STRING's first content byte counts unused bits; the key follows.
    const QByteArray bitler = Der::ic(b, bitDizisi);
    // A key is whole bytes, so the unused-bit count must be 0.
    if (bitler.isEmpty() || bitler[0] != 0)
        throw ImzaHatasi(u"sertifikanın açık anahtar alanı bozuk"_s);
    const QByteArray anahtar = bitler.mid(1);
    if (tur == oidRsa) {
        // The RSA key is itself a DER SEQUENCE of modulus and exponent inside the BIT STRING, and
        // it must fill the bytes exactly.
        const QList<DerOge> sayilar = Der::cocuklar(anahtar, Der::tek(anahtar));
        if (sayilar.size() != 2)
            throw ImzaHatasi(u"sertifikadaki RSA anahtarı bozuk"_s);
        mpz_class modul = Der::dogalSayi(anahtar, sayilar[0]);
        mpz_class us = Der::dogalSayi(anahtar, sayilar[1]);
        const size_t bit = mpz_sizeinbase(modul.get_mpz_t(), 2);
        // A key above the limit is not kept. For example, an 8192-bit modulus sets a message
        // naming both 8192 and the limit.
        if (bit > Sertifika::enBuyukRsaBiti) {
            s.anahtarEngeli =
                u"RSA anahtarı %1 bit; en çok %2 bitlik anahtarlar denetlenir"_s.arg(bit).arg(
                    Sertifika::enBuyukRsaBiti);
        } else if (modul <= 1 || us <= 1 || mpz_sizeinbase(us.get_mpz_t(), 2) > bit) {
            s.anahtarEngeli = u"sertifikadaki RSA anahtarı geçersiz"_s;
        } else {
            s.modul = std::move(modul);
            s.us = std::move(us);
        }
    } else if (tur == oidEc) {
        int alan = 0;
        // The curve comes from an OID parameter after the algorithm; any other parameter form
        // leaves the curve unknown.
        if (algoritma.size() > 1 && algoritma[1].etiket == 0x06) {
            const QString egri = Der::oidHex(b, algoritma[1]);
            if (egri == oidP256) {
                s.egri = u"P-256"_s;
                alan = 32;
            } else if (egri == oidP384) {
                s.egri = u"P-384"_s;
                alan = 48;
            }
        }
        // Only the uncompressed form 04 ‖ x ‖ y carries both coordinates.
        if (!anahtar.isEmpty() && anahtar[0] == 0x04 &&
            (alan == 0 || anahtar.size() == 1 + 2 * alan)) {
            const qsizetype n = (anahtar.size() - 1) / 2;
            s.noktaX = bigint(anahtar.mid(1, n));
            s.noktaY = bigint(anahtar.mid(1 + n));
        }
        // egri is checked first, so an unknown curve is reported even when a point was read.
        if (!s.egri)
            s.anahtarEngeli = u"sertifikanın eğrisi desteklenmiyor"_s;
        else if (!s.noktaX)
            s.anahtarEngeli = u"sertifikadaki EC anahtarı okunamadı"_s;
    } else {
        s.anahtarEngeli = u"sertifikanın anahtar türü desteklenmiyor"_s;
    }
}

} // namespace

// Reads YYMMDDhhmmss for tag 0x17, otherwise YYYYMMDDhhmmss. A UTCTime year of 49 gives 2049 and
// 50 gives 1950. Characters after the seconds are not read.
std::optional<QDateTime> derZamani(const QByteArray &tampon, const DerOge &oge)
{
    const QByteArray metin = Der::ic(tampon, oge);
    int yil;
    qsizetype p;
    if (oge.etiket == 0x17) {
        yil = rakamlar(metin, 0, 2);
        if (yil < 0)
            return std::nullopt;
        yil += yil > 49 ? 1900 : 2000;
        p = 2;
    } else {
        yil = rakamlar(metin, 0, 4);
        p = 4;
    }
    const int ay = rakamlar(metin, p, 2), gun = rakamlar(metin, p + 2, 2);
    const int saat = rakamlar(metin, p + 4, 2), dakika = rakamlar(metin, p + 6, 2);
    const int saniye = rakamlar(metin, p + 8, 2);
    if (yil < 0 || ay < 0 || gun < 0 || saat < 0 || dakika < 0 || saniye < 0)
        return std::nullopt;
    // QDate and QTime reject impossible values, such as month 13 or second 60, and the result is
    // then absent.
    const QDate tarih(yil, ay, gun);
    const QTime vakit(saat, dakika, saniye);
    if (!tarih.isValid() || !vakit.isValid())
        return std::nullopt;
    return QDateTime(tarih, vakit, QTimeZone::utc());
}

// Field positions count from k: serial at k, issuer at k+2, validity at k+3, subject at k+4, key
// at k+5. sirada throws when a field is missing.
Sertifika Sertifika::coz(const QByteArray &der)
{
    Sertifika s;
    s.der = der;
    // tek refuses trailing bytes, and the outer SEQUENCE must hold exactly three elements with a
    // SEQUENCE first.
    const QList<DerOge> dis = Der::cocuklar(der, Der::tek(der));
    if (dis.size() != 3 || dis[0].etiket != 0x30)
        throw ImzaHatasi(u"sertifika yapısı bozuk"_s);
    const QList<DerOge> alanlar = Der::cocuklar(der, dis[0]);
    // Version 1 certificates have no explicit [0] version in front.
    const qsizetype k = !alanlar.isEmpty() && alanlar[0].etiket == 0xA0 ? 1 : 0;

    s.yayinciAdi = ilkOrtakAd(der, sirada(alanlar, k + 2));
    for (const auto &[tur, deger] : adOgeleri(der, sirada(alanlar, k + 2))) {
        if (tur == oidCommonName)
            s.yayinciSonAdi = deger;
    }
    konuOku(s, der, sirada(alanlar, k + 4));
    // The serial number is compared as written; it must still be an INTEGER.
    Der::tamsayiOku(der, sirada(alanlar, k));
    const QList<DerOge> sure = Der::cocuklar(der, sirada(alanlar, k + 3));
    // An unreadable or missing time leaves that bound absent, and gecerli treats an absent bound
    // as no limit.
    if (!sure.isEmpty())
        s.baslangic = derZamani(der, sure[0]);
    if (sure.size() > 1)
        s.bitis = derZamani(der, sure[1]);
    try {
        anahtarOku(s, der, sirada(alanlar, k + 5));
    } catch (const ImzaHatasi &h) {
        // Who it is stays readable; only its key cannot check anything.
        s.anahtarEngeli = h.mesaj();
    }
    return s;
}

bool Sertifika::gecerli(const QDateTime &an) const
{
    if (baslangic && an < *baslangic)
        return false;
    // A moment equal to bitis is still valid; only a later moment fails.
    return !bitis || !(an > *bitis);
}

QString Sertifika::anahtarTanimi() const
{
    if (modul)
        return u"RSA "_s + QString::number(mpz_sizeinbase(modul->get_mpz_t(), 2));
    if (egri)
        return u"ECC "_s + *egri;
    return u"bilinmeyen anahtar"_s;
}

// Returns "EC" when the key has no modulus. Otherwise it raises the block to the public exponent
// and shows, in hex, the first 8 and the last 56 bytes of the k-byte result.
QString Sertifika::blokCoz(const QByteArray &blok) const
{
    if (!modul)
        return u"EC"_s;
    if (!us || *modul <= 0)
        return u"çözülemedi"_s;
    mpz_class m;
    mpz_powm(m.get_mpz_t(), bigint(blok).get_mpz_t(), us->get_mpz_t(), modul->get_mpz_t());
    // k is computed as in signature verification, and baytlar keeps leading zero bytes, so the
    // block's start is shown in full.
    const qsizetype k = qsizetype(mpz_sizeinbase(modul->get_mpz_t(), 2) + 7) / 8;
    const QByteArray acik = baytlar(m, k);
    return hex(acik.left(8)) + u"…"_s + hex(acik.right(56));
}

} // namespace mirvane
