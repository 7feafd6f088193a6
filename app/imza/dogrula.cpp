/*
 * Verifies signatures with a certificate's public key: RSA PKCS#1 v1.5 by modular exponentiation
 * and a byte-by-byte comparison against the expected padded block, and ECDSA on P-256 and P-384
 * with Jacobian point arithmetic on GMP integers. Sertifika::dogrula and kartImzasiDogrula both go
 * through sertifikaIleDogrula. That function hashes the signed bytes and uses RSA when a modulus
 * is set; otherwise it picks the curve by name and decodes (r, s) from DER or from a card's raw
 * form. Each curve is built once, on first use, and then shared. Any exception during verification
 * becomes false.
 */
#include "imza/cms.h"
#include "imza/egri.h"
#include "imza/sertifika.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// The non-negative residue, also of negative intermediate values.
mpz_class mod(const mpz_class &a, const mpz_class &m)
{
    // mpz_mod's result takes the sign of the divisor, so with a positive m it lies in [0, m); e.g.
    // a = −5, m = 7 gives 2.
    mpz_class r;
    mpz_mod(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    return r;
}

// The inverse of a modulo m. It is absent when mpz_invert returns 0, that is when gcd(a, m) ≠ 1,
// for example when a = 0.
std::optional<mpz_class> ters(const mpz_class &a, const mpz_class &m)
{
    mpz_class r;
    if (mpz_invert(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) == 0)
        return std::nullopt;
    return r;
}

Egri egriKur(const char *p, const char *n, const char *gx, const char *gy)
{
    // Each parameter is parsed as base-16 text, in the order p, n, gx, gy of Egri's fields.
    return Egri{mpz_class(p, 16), mpz_class(n, 16), mpz_class(gx, 16), mpz_class(gy, 16)};
}

// Raises the signature to the public exponent and writes the result back as exactly k bytes. It
// then compares that with the block 00 01 FF…FF 00 ‖ DigestInfo built from the digest h of type
// tur.
bool rsaDogrula(const mpz_class &modul, const mpz_class &us, const QByteArray &h, OzetTuru tur,
                const QByteArray &imza)
{
    if (modul <= 1)
        return false;
    // k is the modulus length in bytes, rounded up: a 2048-bit modulus gives k = 256. The
    // signature must have exactly k bytes, leading zeros included.
    const qsizetype k = qsizetype(mpz_sizeinbase(modul.get_mpz_t(), 2) + 7) / 8;
    if (imza.size() != k)
        return false;
    const mpz_class s = bigint(imza);
    // A representative at or above the modulus is no signature (RSAVP1), even
    // when it reduces to a good block.
    if (s >= modul)
        return false;
    const QByteArray bilgi = Imza::digestInfo(h, tur);
    // The 11 is 3 fixed bytes plus at least 8 FF padding bytes; e.g. k = 256 with a 51-byte
    // DigestInfo leaves 256 − 3 − 51 = 202 FF bytes.
    if (k < bilgi.size() + 11)
        return false;
    mpz_class m;
    mpz_powm(m.get_mpz_t(), s.get_mpz_t(), us.get_mpz_t(), modul.get_mpz_t());
    // baytlar pads m with leading zeros to k bytes, so the block's leading 00 takes part in the
    // comparison.
    const QByteArray acik = baytlar(m, k);
    const QByteArray beklenen =
        birlestir({QByteArray("\x00\x01", 2), QByteArray(k - 3 - bilgi.size(), char(0xFF)),
                   QByteArray(1, '\0'), bilgi});
    // Every byte is compared; no early exit on the first difference.
    unsigned fark = 0;
    for (qsizetype i = 0; i < k; ++i)
        fark |= quint8(acik[i]) ^ quint8(beklenen[i]);
    return fark == 0;
}

// (r, s) of a signature value as CMS and X.509 carry it: the DER SEQUENCE of
// two non-negative INTEGERs and nothing else.
std::optional<std::pair<mpz_class, mpz_class>> ecDerCoz(const QByteArray &imza)
{
    // tek throws when bytes follow the SEQUENCE, and dogalSayi throws on a negative INTEGER; the
    // caller turns both into false.
    const DerOge dizi = Der::tek(imza);
    const QList<DerOge> sayilar = Der::cocuklar(imza, dizi);
    if (dizi.etiket != 0x30 || sayilar.size() != 2)
        return std::nullopt;
    return std::pair{Der::dogalSayi(imza, sayilar[0]), Der::dogalSayi(imza, sayilar[1])};
}

// (r, s) of a card's answer: r ‖ s, each exactly the field size.
std::optional<std::pair<mpz_class, mpz_class>> ecHamCoz(const QByteArray &imza, qsizetype alan)
{
    // For P-256 the answer must be exactly 64 bytes: the first 32 are r and the last 32 are s,
    // both unsigned big-endian.
    if (imza.size() != 2 * alan)
        return std::nullopt;
    return std::pair{bigint(imza.left(alan)), bigint(imza.mid(alan))};
}

} // namespace

// A function-local static, built on the first call and kept afterwards; C++ initializes it once
// even when callers are concurrent.
const Egri &Egri::p256()
{
    static const Egri egri =
        egriKur("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF",
                "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551",
                "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296",
                "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5");
    return egri;
}

const Egri &Egri::p384()
{
    static const Egri egri =
        egriKur("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE"
                "FFFFFFFF0000000000000000FFFFFFFF",
                "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC7634D81F4372DDF"
                "581A0DB248B0A77AECEC196ACCC52973",
                "AA87CA22BE8B05378EB1C71EF320AD746E1D3B628BA79B9859F741E082542A38"
                "5502F25DBF55296C3A545E3872760AB7",
                "3617DE4A96262C6F5D9E98BF9292DC29F8F41DBD289A147CE9DA3113B5F0B8C0"
                "0A60B1CE1D7E819D7A431D7C90EA0E5F");
    return egri;
}

// Standard ECDSA check: with w = s⁻¹ mod n, it computes u1·G + u2·Q with u1 = z·w and u2 = r·w.
// The signature is accepted when that point's x, reduced mod n, equals r.
bool Egri::dogrula(const mpz_class &e, const mpz_class &r, const mpz_class &s, const mpz_class &x,
                   const mpz_class &y, unsigned ozetBitleri) const
{
    // r and s must lie in [1, n−1]. Zero has no inverse, and values of n or more are not accepted.
    if (r <= 0 || r >= n || s <= 0 || s >= n)
        return false;
    // The leftmost bits of the digest, as many as n has.
    mpz_class z = e;
    // d is the declared digest length, or e's own bit length when that is longer. E.g. a SHA-512
    // digest on P-384 gives d = 512 and nBitleri = 384, so z is shifted right by 128 bits; a
    // SHA-256 digest on P-384 is used whole.
    const unsigned d = std::max<unsigned>(ozetBitleri, unsigned(mpz_sizeinbase(e.get_mpz_t(), 2)));
    const unsigned nBitleri = unsigned(mpz_sizeinbase(n.get_mpz_t(), 2));
    if (nBitleri < d)
        z >>= d - nBitleri;
    const std::optional<mpz_class> w = ters(s, n);
    if (!w)
        return false;
    const mpz_class u1 = mod(z * *w, n);
    const mpz_class u2 = mod(r * *w, n);
    const JNokta sonuc = topla(carp(u1, JNokta{gx, gy, 1}), carp(u2, JNokta{x, y, 1}));
    const auto af = afin(sonuc);
    // A sum at infinity has no affine form, so the check fails.
    return af && mod(af->first, n) == r;
}

// Double-and-add from the highest bit of k down: k = 5 (binary 101) goes P, 2P, 4P, 4P + P = 5P.
// Any k ≤ 0 gives infinity.
JNokta Egri::carp(const mpz_class &k, const JNokta &nokta) const
{
    JNokta sonuc;
    if (k <= 0)
        return sonuc;
    for (long i = long(mpz_sizeinbase(k.get_mpz_t(), 2)) - 1; i >= 0; --i) {
        sonuc = ikile(sonuc);
        if (mpz_tstbit(k.get_mpz_t(), mp_bitcnt_t(i)))
            sonuc = topla(sonuc, nokta);
    }
    return sonuc;
}

JNokta Egri::ikile(const JNokta &a) const
{
    // Doubling infinity, or a point with y = 0, gives infinity.
    if (a.z == 0 || a.y == 0)
        return {};
    // a = −3: M = 3(X − Z²)(X + Z²).
    const mpz_class zz = mod(a.z * a.z, p);
    const mpz_class m = mod(3 * (a.x - zz) * (a.x + zz), p);
    const mpz_class yy = mod(a.y * a.y, p);
    const mpz_class s = mod(4 * a.x * yy, p);
    JNokta r;
    // X3 = M² − 2S, Y3 = M(S − X3) − 8Y⁴, Z3 = 2YZ. mod brings the negative intermediate values
    // back into [0, p).
    r.x = mod(m * m - 2 * s, p);
    r.y = mod(m * (s - r.x) - 8 * yy * yy, p);
    r.z = mod(2 * a.y * a.z, p);
    return r;
}

// U and S bring both points to common denominators. Equal U means equal x, so the points are
// either equal (then doubled) or opposite (sum at infinity).
JNokta Egri::topla(const JNokta &a, const JNokta &b) const
{
    if (a.z == 0)
        return b;
    if (b.z == 0)
        return a;
    const mpz_class z1z1 = mod(a.z * a.z, p);
    const mpz_class z2z2 = mod(b.z * b.z, p);
    const mpz_class u1 = mod(a.x * z2z2, p);
    const mpz_class u2 = mod(b.x * z1z1, p);
    const mpz_class s1 = mod(a.y * b.z * z2z2, p);
    const mpz_class s2 = mod(b.y * a.z * z1z1, p);
    if (u1 == u2)
        return s1 == s2 ? ikile(a) : JNokta{};
    const mpz_class h = mod(u2 - u1, p);
    const mpz_class r = mod(s2 - s1, p);
    const mpz_class hh = mod(h * h, p);
    const mpz_class hhh = mod(hh * h, p);
    JNokta t;
    t.x = mod(r * r - hhh - 2 * u1 * hh, p);
    t.y = mod(r * (u1 * hh - t.x) - s1 * hhh, p);
    t.z = mod(h * a.z * b.z, p);
    return t;
}

// Divides out z: x = X/z² and y = Y/z³ modulo p, using one inverse and its square.
std::optional<std::pair<mpz_class, mpz_class>> Egri::afin(const JNokta &a) const
{
    if (a.z == 0)
        return std::nullopt;
    const std::optional<mpz_class> zt = ters(a.z, p);
    if (!zt)
        return std::nullopt;
    const mpz_class zt2 = mod(*zt * *zt, p);
    return std::pair{mod(a.x * zt2, p), mod(a.y * zt2 * *zt, p)};
}

namespace {

// RSA is used when a modulus is set, and it then also needs the exponent. Otherwise ECDSA needs a
// named curve and both point coordinates. alan is the field size that fixes the raw form's length:
// 32 for P-256, 48 for P-384.
bool sertifikaIleDogrula(const Sertifika &s, const QByteArray &imzali, const QByteArray &imza,
                         OzetTuru ozetTuru, bool kart)
{
    try {
        const QByteArray h = ozet(ozetTuru, imzali);
        if (s.modul)
            return s.us && rsaDogrula(*s.modul, *s.us, h, ozetTuru, imza);
        const Egri *e = nullptr;
        qsizetype alan = 0;
        if (s.egri && *s.egri == u"P-256"_s) {
            e = &Egri::p256();
            alan = 32;
        } else if (s.egri && *s.egri == u"P-384"_s) {
            e = &Egri::p384();
            alan = 48;
        }
        if (!e || !s.noktaX || !s.noktaY)
            return false;
        const auto rs = kart ? ecHamCoz(imza, alan) : ecDerCoz(imza);
        // The digest's full bit length is passed, so Egri::dogrula cuts a longer digest from the
        // left to n's length.
        return rs && e->dogrula(bigint(h), rs->first, rs->second, *s.noktaX, *s.noktaY,
                                unsigned(h.size()) * 8);
    } catch (...) {
        // Malformed signatures and keys are simply not valid.
        return false;
    }
}

} // namespace

bool Sertifika::dogrula(const QByteArray &imzali, const QByteArray &imza, OzetTuru ozetTuru) const
{
    return sertifikaIleDogrula(*this, imzali, imza, ozetTuru, false);
}

bool Sertifika::kartImzasiDogrula(const QByteArray &imzali, const QByteArray &imza,
                                  OzetTuru ozetTuru) const
{
    return sertifikaIleDogrula(*this, imzali, imza, ozetTuru, true);
}

} // namespace mirvane
