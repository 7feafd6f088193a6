// The directory readers: what they take from real-shaped entries and where
// a malformed buffer ends the list.
#include "imza/der.h"
#include "kart/kart_hatasi.h"
#include "kart/kart_pkcs15.h"
#include "ortak/test_veri.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

QByteArray h(QStringView s)
{
    return hexCoz(s);
}

QByteArray T(int etiket, const QList<QByteArray> &ic)
{
    return Der::tlv(etiket, birlestir(ic));
}

// A PIN entry of an AODF: flags (BIT STRING content), type, INTEGERs, reference, padChar.
QByteArray pinGirdisi(const QByteArray &bayrak, std::optional<int> tur, QList<int> tamsayilar,
                      std::optional<int> ref, std::optional<int> dolgu)
{
    // The flags always come first. Each optional attribute is appended only when given, in this
    // order, and the path 3F005015 always closes the list.
    QList<QByteArray> nitelik{Der::tlv(0x03, bayrak)};
    if (tur)
        nitelik.append(Der::tlv(0x0A, QByteArray(1, char(*tur))));
    for (const int t : tamsayilar)
        nitelik.append(Der::tlv(0x02, QByteArray(1, char(t))));
    if (ref)
        nitelik.append(Der::tlv(0x80, QByteArray(1, char(*ref))));
    if (dolgu)
        nitelik.append(Der::tlv(0x04, QByteArray(1, char(*dolgu))));
    nitelik.append(T(0x30, {Der::tlv(0x04, h(u"3F005015"))}));
    // Wrapped with the label "PIN", the auth id 01 and the PIN attributes under [1].
    return T(0x30, {T(0x30, {Der::tlv(0x0C, "PIN")}), T(0x30, {Der::tlv(0x04, h(u"01"))}),
                    T(0xA1, {T(0x30, nitelik)})});
}

} // namespace

TEST(Pkcs15, TlvBolme)
{
    // Padding between elements, a two-byte tag, long-form lengths.
    const QByteArray b =
        h(u"00FF 5F2003414243 FF 048181") + QByteArray(0x81, 'z') + h(u"9F7F0101 30820001AA 00");
    const QList<Tlv> t = Pkcs15::tlvler(b);
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t[0].etiket, 0x5F20u);
    EXPECT_EQ(t[0].deger, "ABC");
    EXPECT_FALSE(t[0].yapili);
    EXPECT_EQ(t[1].deger.size(), 0x81);
    EXPECT_EQ(t[2].etiket, 0x9F7Fu);
    EXPECT_EQ(t[3].etiket, 0x30u);
    EXPECT_TRUE(t[3].yapili);
    EXPECT_EQ(hex(t[3].deger), u"AA"_s);

    // Each malformed tail stops the parse, but elements read before it are kept, so the leading
    // 040101 still counts.
    const struct {
        QString girdi;
        int adet;
    } bozuklar[] = {
        {u"040101 048401000000AA"_s, 1}, // four length bytes end the parse
        {u"040101 0405AABB"_s, 1},       // value past the end
        {u"040101 5F81"_s, 1},           // tag that never ends
        {u"040101 5F20"_s, 1},           // tag without a length
        {u"040101 0480"_s, 1},           // indefinite length
        {u"04"_s, 0},
        {u""_s, 0},
    };
    for (const auto &d : bozuklar)
        EXPECT_EQ(Pkcs15::tlvler(h(d.girdi)).size(), d.adet) << d.girdi.toStdString();
}

TEST(Pkcs15, NesneDizini)
{
    // Two A4 entries, an A0 whose path is given directly, an A8 holding only a NULL, an A9 entry
    // and FF padding.
    const QByteArray odf = h(u"A406300404024401") + T(0xA0, {Der::tlv(0x04, h(u"3F0050154402"))}) +
                           h(u"A406300404024403") + h(u"A8 02 0500") +
                           T(0xA9, {T(0x30, {Der::tlv(0x04, h(u"9999"))})}) +
                           QByteArray(16, char(0xFF));
    // Keys are the tag minus A0, and each list keeps the order the entries appear in.
    const QMap<int, QList<QByteArray>> d = Pkcs15::odf(odf);
    EXPECT_EQ(d.value(4), (QList<QByteArray>{h(u"4401"), h(u"4403")}));
    EXPECT_EQ(d.value(0), QList<QByteArray>{h(u"3F0050154402")});
    EXPECT_FALSE(d.contains(8)); // an entry that gives no path
    EXPECT_FALSE(d.contains(9)); // tag outside A0..A8
}

TEST(Pkcs15, SertifikaDizini)
{
    // A complete certificate entry: the label, a BOOLEAN and id 45, and under [1] the Path 4345.
    const QByteArray tam = T(0x30, {T(0x30, {Der::tlv(0x0C, "İmza")}),
                                    T(0x30, {Der::tlv(0x01, h(u"FF")), Der::tlv(0x04, h(u"45"))}),
                                    T(0xA1, {T(0x30, {T(0x30, {Der::tlv(0x04, h(u"4345"))})})})});
    // typeAttributes whose first child is not a Path.
    const QByteArray yolsuz = T(0xA0, {T(0x30, {}), T(0x30, {Der::tlv(0x04, h(u"46"))}),
                                       T(0xA1, {T(0x30, {Der::tlv(0x04, h(u"4346"))})})});
    // The A0-tagged entry is still read, and the trailing zeros add nothing.
    const QList<SertifikaGirdisi> c = Pkcs15::cdf(tam + yolsuz + h(u"0000"));
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].kimlik, h(u"45"));
    EXPECT_EQ(c[0].yol, h(u"4345"));
    EXPECT_EQ(c[1].kimlik, h(u"46"));
    EXPECT_FALSE(c[1].yol);
}

// Each row gives an AODF entry and the reference, format, stored length and flag value the reader
// must report.
TEST(Pkcs15, PinDizini)
{
    const struct {
        QByteArray girdi;
        std::optional<int> ref;
        PinBicimi bicim;
        int uzunluk;
        quint32 bayraklar;
    } durumlar[] = {
        // local, initialized, needs-padding; padChar 00.
        {pinGirdisi(h(u"024C"), 1, {4, 8, 12}, 0x01, 0x00), 0x01, PinBicimi::ascii00, 8, 0x32},
        // needs-padding without padChar: FF.
        {pinGirdisi(h(u"024C"), 1, {4, 6}, 0x81, std::nullopt), 0x81, PinBicimi::asciiFF, 6, 0x32},
        {pinGirdisi(h(u"024C"), 1, {4, 6}, 0x81, 0x20), 0x81, PinBicimi::asciiFF, 6, 0x32},
        // BCD wins over padding; fewer than two INTEGERs give 8.
        {pinGirdisi(h(u"024C"), 0, {4}, 0x02, std::nullopt), 0x02, PinBicimi::bcd, 8, 0x32},
        // No pinType: ascii-numeric; no padding flag: plain ASCII.
        {pinGirdisi(h(u"0748"), std::nullopt, {}, 0x03, std::nullopt), 0x03, PinBicimi::ascii, 8,
         0x12},
        // SO PIN (flag 7) and unblocking PIN (flag 6) are kept with their flags.
        {pinGirdisi(h(u"0049"), 1, {4, 8}, 0x04, std::nullopt), 0x04, PinBicimi::ascii, 8, 0x92},
        {pinGirdisi(h(u"0052"), 1, {4, 8}, 0x05, std::nullopt), 0x05, PinBicimi::ascii, 8, 0x4A},
        // Without a reference the entry is skipped.
        {pinGirdisi(h(u"024C"), 1, {4, 8}, std::nullopt, std::nullopt), std::nullopt,
         PinBicimi::ascii, 0, 0},
    };
    for (const auto &d : durumlar) {
        const QList<PinGirdisi> p = Pkcs15::aodf(d.girdi);
        // An entry without a reference gives an empty list.
        if (!d.ref) {
            EXPECT_TRUE(p.isEmpty());
            continue;
        }
        ASSERT_EQ(p.size(), 1) << *d.ref;
        EXPECT_EQ(p[0].ref, *d.ref);
        EXPECT_EQ(p[0].bicim(), d.bicim) << *d.ref;
        EXPECT_EQ(p[0].saklananUzunluk, d.uzunluk) << *d.ref;
        EXPECT_EQ(p[0].bayraklar, d.bayraklar) << *d.ref;
    }
}

TEST(Pkcs15, AnahtarDizini)
{
    // Builds a private key entry: id, usage BIT STRING, a BOOLEAN, a second BIT STRING and an
    // optional reference. Under [1] come an INTEGER and the key's Path.
    const auto girdi = [](const QByteArray &kimlik, const QByteArray &kullanim,
                          std::optional<int> ref, const QByteArray &yol) {
        QList<QByteArray> ortak{Der::tlv(0x04, kimlik), Der::tlv(0x03, kullanim),
                                Der::tlv(0x01, h(u"00")), Der::tlv(0x03, h(u"03B8"))};
        if (ref)
            ortak.append(Der::tlv(0x02, QByteArray(1, char(*ref))));
        return T(
            0x30,
            {T(0x30, {Der::tlv(0x0C, "k")}), T(0x30, ortak),
             T(0xA1, {T(0x30, {Der::tlv(0x02, h(u"0800")), T(0x30, {Der::tlv(0x04, yol)})})})});
    };
    // The third element has no usable key attributes and the FF bytes are padding; neither adds an
    // entry.
    const QList<AnahtarGirdisi> a =
        Pkcs15::anahtarDf(girdi(h(u"01"), h(u"0640"), 0x03, h(u"3F0050154B01")) +
                          girdi(h(u"02"), h(u"062040"), std::nullopt, h(u"3F0050154B02")) +
                          h(u"3003 300100") + QByteArray(4, char(0xFF)));
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].kullanim, 0x02u);
    EXPECT_EQ(a[0].ref, 0x03);
    EXPECT_EQ(a[1].kimlik, h(u"02"));
    EXPECT_EQ(a[1].kullanim, 0x204u); // sign and nonRepudiation
    EXPECT_FALSE(a[1].ref);
    EXPECT_EQ(a[1].yol, h(u"3F0050154B02"));
    // The reference is the path's last byte, so 4B02 gives 02; an empty or absent path gives none.
    EXPECT_EQ(Pkcs15::yoldanRef(a[1].yol), 0x02);
    EXPECT_EQ(Pkcs15::yoldanRef(QByteArray()), std::nullopt);
    EXPECT_EQ(Pkcs15::yoldanRef(std::nullopt), std::nullopt);
}

TEST(Pkcs15, IdprimeDizinDosyasi)
{
    // A 21-byte entry: the FID, two zero bytes, an 8-byte name and a 9-byte directory.
    const auto girdi = [](quint16 fid, const QByteArray &ad, const QByteArray &dizin) {
        QByteArray g;
        g.append(char(fid >> 8));
        g.append(char(fid & 0xFF));
        g.append("\0\0", 2);
        g.append(ad.leftJustified(8, '\0', true));
        g.append(dizin.leftJustified(9, '\0', true));
        return g;
    };
    // n = 3 but only 50 bytes: two entries.
    const QByteArray dosya = char(3) + girdi(0x0211, "kxc01", "mscp") +
                             girdi(0x0212,
                                   "k\xC3"
                                   "c12",
                                   "mscp") +
                             QByteArray(7, 'x');
    // 1 + 21 + 21 + 7 = 50, so the third entry is cut short and dropped despite the count of 3.
    ASSERT_EQ(dosya.size(), 50);
    const QList<IdPrimeGirdi> d = Pkcs15::idprimeDizin(dosya);
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].fid, 0x0211);
    EXPECT_EQ(d[0].dosyaAdi, u"kxc01"_s);
    EXPECT_EQ(d[0].dizin, u"mscp"_s);
    EXPECT_EQ(d[0].no(), 1);
    // The lone C3 byte is not valid UTF-8 and becomes U+FFFD.
    EXPECT_EQ(d[1].dosyaAdi, u"k\uFFFDc12"_s);
    EXPECT_TRUE(Pkcs15::idprimeDizin({}).isEmpty());

    const struct {
        QString ad;
        int no;
    } numaralar[] = {{u"ksc12"_s, 12}, {u"kxc0"_s, 0}, {u"kxcab"_s, 0}, {u"kxc7x"_s, 0}};
    // no() reads the number after the three-letter prefix: ksc12 gives 12 and kxc01 gives 1, while
    // kxcab and kxc7x give 0.
    for (const auto &n : numaralar)
        EXPECT_EQ((IdPrimeGirdi{0, n.ad, {}}).no(), n.no) << n.ad.toStdString();
}

TEST(Pkcs15, ZlibAcma)
{
    const QByteArray veri = QByteArray("sertifika ").repeated(300);
    // compress needs room for compressBound bytes and then sets boy to the real length, which the
    // resize keeps.
    uLongf boy = compressBound(uLong(veri.size()));
    QByteArray z(qsizetype(boy), '\0');
    compress(reinterpret_cast<Bytef *>(z.data()), &boy,
             reinterpret_cast<const Bytef *>(veri.constData()), uLong(veri.size()));
    z.resize(qsizetype(boy));
    EXPECT_EQ(Pkcs15::zlibAc(z), veri);

    // Returns the KartHatasi message, or an empty string if nothing is thrown.
    const auto hata = [](const QByteArray &b) {
        try {
            Pkcs15::zlibAc(b);
        } catch (const KartHatasi &h) {
            return h.mesaj();
        }
        return QString();
    };
    // Half a stream and data that is not zlib at all both throw, each with its reason appended to
    // the same message.
    EXPECT_EQ(hata(z.left(z.size() / 2)),
              u"sıkıştırılmış sertifika açılamadı (zlib: akış eksik)"_s);
    EXPECT_EQ(hata("bozuk"), u"sıkıştırılmış sertifika açılamadı (zlib: incorrect header check)"_s);
}
