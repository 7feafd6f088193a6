#pragma once

#include <gmpxx.h>
#include <optional>
#include <utility>

namespace mirvane {

// A point in Jacobian coordinates: (x / z², y / z³); z = 0 is infinity.
struct JNokta {
    mpz_class x = 1;
    mpz_class y = 1;
    mpz_class z = 0;

    bool sonsuz() const { return z == 0; }
};

// A short Weierstrass curve y² = x³ − 3x + b over a prime field, only as
// much as ECDSA verification needs: b is not held since points are never
// validated. Plain arithmetic: only public data goes through it.
class Egri {
public:
    mpz_class p;  // field prime
    mpz_class n;  // order of the base point
    mpz_class gx; // base point
    mpz_class gy;

    static const Egri &p256();
    static const Egri &p384();

    // Whether (r, s) is an ECDSA signature of the digest e on this curve with
    // public point (x, y). `ozetBitleri` is the digest's length in bits; a
    // longer digest is cut to the bit length of n from the left.
    bool dogrula(const mpz_class &e, const mpz_class &r, const mpz_class &s, const mpz_class &x,
                 const mpz_class &y, unsigned ozetBitleri = 256) const;

    JNokta carp(const mpz_class &k, const JNokta &nokta) const;
    JNokta topla(const JNokta &a, const JNokta &b) const;
    JNokta ikile(const JNokta &a) const;
    // Affine (x, y); absent at infinity.
    std::optional<std::pair<mpz_class, mpz_class>> afin(const JNokta &a) const;
};

} // namespace mirvane
