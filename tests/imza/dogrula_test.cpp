#include "imza/imza.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using test::Anahtar;

namespace {

struct AnahtarTuru {
    const char *ad;
    Anahtar (*uret)();
    int hamGenislik; // bytes of r and of s; 0 for RSA
    const Egri *egri;
};

const AnahtarTuru turler[] = {
    {"RSA 2048", [] { return test::rsaAnahtari(2048); }, 0, nullptr},
    {"RSA 3072", [] { return test::rsaAnahtari(3072); }, 0, nullptr},
    {"P-256", [] { return test::ecAnahtari("P-256"); }, 32, &Egri::p256()},
    {"P-384", [] { return test::ecAnahtari("P-384"); }, 48, &Egri::p384()},
};

// Two keys per kind (the second is the wrong key), made once for all tests.
struct AnahtarCifti {
    Anahtar anahtar, baska;
    Sertifika sertifika, baskaSertifika;
};

const AnahtarCifti &cift(const AnahtarTuru &tur)
{
    static std::map<std::string, AnahtarCifti> onbellek;
    auto it = onbellek.find(tur.ad);
    if (it == onbellek.end()) {
        AnahtarCifti c;
        c.anahtar = tur.uret();
        c.baska = tur.uret();
        c.sertifika = Sertifika::coz(test::sertifika(c.anahtar));
        c.baskaSertifika = Sertifika::coz(test::sertifika(c.baska));
        it = onbellek.emplace(tur.ad, std::move(c)).first;
    }
    return it->second;
}

QByteArray rastgele(QRandomGenerator &rg, int enCok)
{
    QByteArray b(rg.bounded(enCok + 1), '\0');
    for (char &c : b)
        c = char(rg.bounded(256));
    return b;
}

QByteArray biriDegisik(QByteArray b, QRandomGenerator &rg)
{
    if (b.isEmpty())
        return QByteArray(1, 'x');
    b[rg.bounded(int(b.size()))] ^= char(1 << rg.bounded(8));
    return b;
}

QByteArray sayiBaytlari(const mpz_class &sayi)
{
    return baytlar(sayi, qsizetype(mpz_sizeinbase(sayi.get_mpz_t(), 2) + 7) / 8);
}

} // namespace

// OpenSSL is the independent judge: for every key kind, random messages and
// every kind of damage, both must give the same answer.
TEST(ImzaDogrulama, OpenSslIleAyniKarar)
{
    QRandomGenerator rg(20240305);
    for (const AnahtarTuru &tur : turler) {
        const AnahtarCifti &c = cift(tur);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::string(tur.ad) + " ileti " + std::to_string(i));
            const QByteArray ileti = rastgele(rg, 300);
            const QByteArray imza = test::imzala(c.anahtar, ileti, EVP_sha256());
            // The CMS form, and for EC the card's raw form by its own check.
            QList<QByteArray> bicimler{imza};
            if (tur.hamGenislik)
                bicimler.append(test::hamImza(imza, tur.hamGenislik));
            const auto denetle = [](const Sertifika &s, const QByteArray &m, const QByteArray &b,
                                    bool ham) {
                return ham ? s.kartImzasiDogrula(m, b) : s.dogrula(m, b);
            };

            ASSERT_TRUE(test::dogrula(c.anahtar, ileti, imza, EVP_sha256()));
            for (qsizetype k = 0; k < bicimler.size(); ++k)
                EXPECT_TRUE(denetle(c.sertifika, ileti, bicimler[k], k > 0))
                    << hex(bicimler[k]).toStdString();

            const QByteArray bozukIleti = biriDegisik(ileti, rg);
            EXPECT_FALSE(test::dogrula(c.anahtar, bozukIleti, imza, EVP_sha256()));
            const QByteArray bozukImza = biriDegisik(imza, rg);
            EXPECT_FALSE(test::dogrula(c.anahtar, ileti, bozukImza, EVP_sha256()));
            EXPECT_FALSE(test::dogrula(c.baska, ileti, imza, EVP_sha256()));
            for (qsizetype k = 0; k < bicimler.size(); ++k) {
                const QByteArray &b = bicimler[k];
                EXPECT_FALSE(denetle(c.sertifika, bozukIleti, b, k > 0));
                EXPECT_FALSE(denetle(c.sertifika, ileti, biriDegisik(b, rg), k > 0))
                    << hex(b).toStdString();
                EXPECT_FALSE(denetle(c.baskaSertifika, ileti, b, k > 0));
            }
            EXPECT_FALSE(c.sertifika.dogrula(ileti, bozukImza));

            // Signed with SHA-1: for RSA a well-framed block with the SHA-1 DigestInfo.
            const QByteArray sha1 = test::imzala(c.anahtar, ileti, EVP_sha1());
            EXPECT_FALSE(test::dogrula(c.anahtar, ileti, sha1, EVP_sha256()));
            EXPECT_FALSE(c.sertifika.dogrula(ileti, sha1));
        }
    }
}

TEST(ImzaDogrulama, AraliktakiOlmayanRVeS)
{
    QRandomGenerator rg(7);
    for (const AnahtarTuru &tur : turler) {
        if (!tur.egri)
            continue;
        const AnahtarCifti &c = cift(tur);
        const QByteArray ileti = rastgele(rg, 100);
        const QByteArray ham =
            test::hamImza(test::imzala(c.anahtar, ileti, EVP_sha256()), tur.hamGenislik);
        const QByteArray r = ham.left(tur.hamGenislik), s = ham.mid(tur.hamGenislik);
        const mpz_class &n = tur.egri->n;
        const QByteArray nB = sayiBaytlari(n);
        const struct {
            const char *durum;
            QByteArray r, s;
        } durumlar[] = {
            {"r = 0", QByteArray(1, '\0'), s},
            {"s = 0", r, QByteArray(1, '\0')},
            {"r = n", nB, s},
            {"s = n", r, nB},
            {"r + n", sayiBaytlari(bigint(r) + n), s},
            {"s + n", r, sayiBaytlari(bigint(s) + n)},
        };
        for (const auto &d : durumlar) {
            SCOPED_TRACE(std::string(tur.ad) + " " + d.durum);
            const QByteArray der = test::ecdsaDer(d.r, d.s);
            EXPECT_FALSE(test::dogrula(c.anahtar, ileti, der, EVP_sha256()));
            EXPECT_FALSE(c.sertifika.dogrula(ileti, der));
            if (d.r.size() == tur.hamGenislik && d.s.size() == tur.hamGenislik) {
                EXPECT_FALSE(c.sertifika.kartImzasiDogrula(ileti, d.r + d.s));
            }
        }
        // The untouched pair still verifies in both forms.
        EXPECT_TRUE(c.sertifika.dogrula(ileti, test::ecdsaDer(r, s)));
        EXPECT_TRUE(c.sertifika.kartImzasiDogrula(ileti, r + s));
    }
}

// Signers on real documents use SHA-384 and SHA-512 too; the digest is cut
// to the curve order's length from the left (P-256 with SHA-384 and SHA-512,
// P-384 with SHA-512), half of whose digests start with a zero bit.
TEST(ImzaDogrulama, UzunOzetler)
{
    QRandomGenerator rg(384);
    const struct {
        OzetTuru tur;
        const EVP_MD *(*md)();
    } ozetler[] = {{OzetTuru::sha384, EVP_sha384}, {OzetTuru::sha512, EVP_sha512}};
    for (const AnahtarTuru &tur : turler) {
        const AnahtarCifti &c = cift(tur);
        for (const auto &o : ozetler) {
            for (int i = 0; i < 6; ++i) {
                SCOPED_TRACE(std::string(tur.ad) + " " + EVP_MD_get0_name(o.md()));
                const QByteArray ileti = rastgele(rg, 200);
                const QByteArray imza = test::imzala(c.anahtar, ileti, o.md());
                EXPECT_TRUE(c.sertifika.dogrula(ileti, imza, o.tur));
                EXPECT_FALSE(c.sertifika.dogrula(ileti, imza));
                EXPECT_FALSE(c.sertifika.dogrula(biriDegisik(ileti, rg), imza, o.tur));
                if (tur.hamGenislik) {
                    EXPECT_TRUE(c.sertifika.kartImzasiDogrula(
                        ileti, test::hamImza(imza, tur.hamGenislik), o.tur));
                }
            }
        }
    }
}

TEST(ImzaDogrulama, RsaUzunlukVeModulDenetimi)
{
    const AnahtarCifti &c = cift(turler[0]);
    // A signature with a leading zero byte, given without it as some cards do.
    QRandomGenerator rg(1);
    QByteArray ileti, imza;
    do {
        ileti = rastgele(rg, 40);
        imza = test::imzala(c.anahtar, ileti, EVP_sha256());
    } while (imza[0] != 0);
    EXPECT_TRUE(c.sertifika.dogrula(ileti, imza));
    EXPECT_FALSE(c.sertifika.dogrula(ileti, imza.mid(1)));
    EXPECT_FALSE(test::dogrula(c.anahtar, ileti, imza.mid(1), EVP_sha256()));
    EXPECT_FALSE(c.sertifika.dogrula(ileti, imza + '\0'));

    // s + n opens to the same block but is no signature.
    const QByteArray arti = baytlar(bigint(imza) + *c.sertifika.modul, imza.size());
    EXPECT_FALSE(c.sertifika.dogrula(ileti, arti));
    EXPECT_FALSE(test::dogrula(c.anahtar, ileti, arti, EVP_sha256()));
}

TEST(ImzaDogrulama, DesteklenmeyenAnahtarlarHepYanlis)
{
    const Anahtar k1 = test::ecAnahtari("secp256k1");
    const Sertifika s = Sertifika::coz(test::sertifika(k1));
    const QByteArray imza = test::imzala(k1, "ileti", EVP_sha256());
    ASSERT_TRUE(test::dogrula(k1, "ileti", imza, EVP_sha256()));
    EXPECT_FALSE(s.dogrula("ileti", imza));

    const Sertifika sikistirilmis =
        Sertifika::coz(test::sertifika(test::ecAnahtari("P-256", true)));
    EXPECT_FALSE(sikistirilmis.dogrula("ileti", imza));

    Sertifika bozuk = cift(turler[0]).sertifika;
    bozuk.modul = 0;
    EXPECT_FALSE(bozuk.dogrula("ileti", QByteArray(1, '\0')));
    bozuk.us.reset();
    bozuk.modul = cift(turler[0]).sertifika.modul;
    EXPECT_FALSE(bozuk.dogrula("ileti", QByteArray(256, 'x')));

    const Sertifika &ec = cift(turler[2]).sertifika;
    for (const QByteArray &cop : {QByteArray(), hexCoz(u"3000"), hexCoz(u"300602010102"),
                                  hexCoz(u"3006040101040101"), hexCoz(u"30FF0201")})
        EXPECT_FALSE(ec.dogrula("ileti", cop)) << hex(cop).toStdString();
}

// An ECDSA value is read by where it comes from, never guessed from its
// bytes: CMS and X.509 carry exactly the DER SEQUENCE of two minimal
// non-negative INTEGERs; a card answers raw r ‖ s of twice the field size.
TEST(ImzaDogrulama, EcdsaBicimleriBaglamaGore)
{
    const AnahtarCifti &c = cift(turler[2]); // P-256
    const QByteArray ileti = "dilekçe";
    // A signature whose r has its top bit set, so that DER pads it with 00.
    QByteArray der, ham;
    do {
        der = test::imzala(c.anahtar, ileti, EVP_sha256());
        ham = test::hamImza(der, 32);
    } while (!(quint8(ham[0]) & 0x80) || quint8(ham[32]) & 0x80 || ham[32] == 0);
    const QByteArray r = ham.left(32), s = ham.mid(32);
    const QByteArray rPad = QByteArray(1, '\0') + r;
    const auto seq = [](const QByteArray &ic) { return Der::tlv(0x30, ic); };
    const auto tam = [](const QByteArray &ic) { return Der::tlv(0x02, ic); };
    const struct {
        const char *durum;
        QByteArray imza;
        bool cms;  // Sertifika::dogrula
        bool kart; // Sertifika::kartImzasiDogrula
    } durumlar[] = {
        {"DER", der, true, false},
        {"raw r ‖ s", ham, false, true},
        {"DER with a byte after it", der + '\0', false, false},
        {"DER with a third INTEGER", seq(tam(rPad) + tam(s) + tam("\1")), false, false},
        {"DER with r padded twice", seq(tam(QByteArray(1, '\0') + rPad) + tam(s)), false, false},
        {"DER with a negative r", seq(tam(r) + tam(s)), false, false},
        {"DER with a long-form length",
         QByteArray("\x30\x81", 2) + char(der.size() - 2) + der.mid(2), false, false},
        {"DER with OCTET STRING parts", seq(Der::oktet(rPad) + Der::oktet(s)), false, false},
        {"raw one byte short", ham.left(63), false, false},
        {"raw one byte long", ham + '\0', false, false},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        EXPECT_EQ(c.sertifika.dogrula(ileti, d.imza), d.cms);
        EXPECT_EQ(c.sertifika.kartImzasiDogrula(ileti, d.imza), d.kart);
        EXPECT_EQ(test::dogrula(c.anahtar, ileti, d.imza, EVP_sha256()), d.cms);
    }
}

// Short r and s are minimal INTEGERs of fewer bytes; raw answers beginning
// 30 3E are still raw. Both come from real signatures, searched for.
TEST(ImzaDogrulama, EcdsaKisaSayilarVe303EIleBaslayanHamImza)
{
    const AnahtarCifti &c = cift(turler[2]); // P-256
    const QByteArray ileti = "dilekçe";
    bool kisa = false, der303E = false;
    for (int i = 0; i < 400000 && !(kisa && der303E); ++i) {
        const QByteArray der = test::imzala(c.anahtar, ileti, EVP_sha256());
        const QByteArray ham = test::hamImza(der, 32);
        if (!kisa && ham[0] == 0) {
            kisa = true;
            EXPECT_TRUE(c.sertifika.dogrula(ileti, der));
            EXPECT_TRUE(c.sertifika.kartImzasiDogrula(ileti, ham));
        }
        if (!der303E && ham.startsWith("\x30\x3E")) {
            der303E = true;
            EXPECT_TRUE(c.sertifika.kartImzasiDogrula(ileti, ham));
            EXPECT_FALSE(c.sertifika.dogrula(ileti, ham));
        }
    }
    EXPECT_TRUE(kisa);
    EXPECT_TRUE(der303E);
}

TEST(Egri, NoktaIslemleri)
{
    for (const AnahtarTuru &tur : turler) {
        if (!tur.egri)
            continue;
        SCOPED_TRACE(tur.ad);
        const Egri &e = *tur.egri;
        const JNokta g{e.gx, e.gy, 1};
        // With Z = 1 and with a Z from an earlier doubling.
        for (const JNokta &p : {g, e.ikile(g)}) {
            EXPECT_EQ(e.afin(e.topla(p, p)), e.afin(e.ikile(p)));
            const auto a = e.afin(p);
            ASSERT_TRUE(a);
            EXPECT_TRUE(e.topla(p, JNokta{a->first, e.p - a->second, 1}).sonsuz());
            EXPECT_EQ(e.afin(e.topla(p, JNokta{})), a);
        }
        EXPECT_TRUE(e.carp(e.n, g).sonsuz());
        EXPECT_TRUE(e.carp(0, g).sonsuz());
        EXPECT_EQ(e.afin(e.carp(e.n + 1, g)), e.afin(g));
        EXPECT_EQ(e.afin(e.carp(3, g)), e.afin(e.topla(e.ikile(g), g)));

        // The private scalar times G is OpenSSL's public point.
        const Anahtar k = cift(tur).anahtar;
        BIGNUM *d = nullptr;
        ASSERT_TRUE(EVP_PKEY_get_bn_param(k.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d));
        char *dHex = BN_bn2hex(d);
        const auto q = e.afin(e.carp(mpz_class(dHex, 16), g));
        OPENSSL_free(dHex);
        BN_free(d);
        const Sertifika &s = cift(tur).sertifika;
        ASSERT_TRUE(q);
        EXPECT_EQ(q->first, *s.noktaX);
        EXPECT_EQ(q->second, *s.noktaY);
    }
}
