/*
 * Reads and writes ASN.1 DER. oku, tek and cocuklar walk a buffer as DerOge offsets, checking
 * every length against the enclosing element, while tlv, seq, set, oid and their siblings build
 * encodings bottom-up as byte strings. berdenDer turns BER input, with indefinite lengths and
 * split OCTET STRINGs, into DER for those readers. Malformed or out-of-range input throws
 * ImzaHatasi through hata. The rest covers hex text, GMP big integers, string types and digests.
 */
#include "imza/der.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

[[noreturn]] void hata(const QString &metin)
{
    throw ImzaHatasi(metin);
}

[[noreturn]] void tasiyor()
{
    hata(u"DER uzunluğu taşıyor"_s);
}

// Header bytes are read through this bounds check, so a truncated header throws instead of reading
// past the buffer.
quint8 bayt(const QByteArray &tampon, qsizetype i)
{
    if (i < 0 || i >= tampon.size())
        tasiyor();
    return static_cast<quint8>(tampon[i]);
}

// Tag and length at `konum`: the content's start and length. Lengths that no
// buffer here can hold (more than four length bytes) are refused as overflow.
struct Baslik {
    int etiket = 0;
    qsizetype icBas = 0;
    qsizetype uzunluk = -1; // -1: indefinite
};

Baslik baslikOku(const QByteArray &tampon, qsizetype konum, bool belirsizOlur)
{
    Baslik b;
    b.etiket = bayt(tampon, konum);
    // Low five bits all set mark a multi-byte tag, which the one-byte etiket cannot hold.
    if ((b.etiket & 0x1F) == 0x1F)
        hata(u"DER çok baytlı etiketleri desteklenmiyor"_s);
    const quint8 l = bayt(tampon, konum + 1);
    b.icBas = konum + 2;
    // Short form: 05 means five content bytes starting right after the length byte.
    if (l < 0x80) {
        b.uzunluk = l;
        return b;
    }
    const int n = l & 0x7F;
    // 80 is the indefinite form, which leaves uzunluk at -1. Only BER reading allows it, and only
    // on constructed elements.
    if (n == 0) {
        if (!belirsizOlur)
            hata(u"DER belirsiz uzunluk kullanmaz"_s);
        if (!(b.etiket & 0x20))
            hata(u"BER belirsiz uzunluk yalnız yapılı öğelerde olur"_s);
        return b;
    }
    // At most four length bytes are allowed; more is reported as overflow.
    if (n > 4)
        tasiyor();
    qsizetype uzun = 0;
    for (int i = 0; i < n; ++i)
        uzun = (uzun << 8) | bayt(tampon, konum + 2 + i);
    // DER wants the shortest length. 81 05 and 82 00 85 are refused, while 81 85 is accepted.
    if (!belirsizOlur && (bayt(tampon, konum + 2) == 0 || uzun < 0x80))
        hata(u"DER uzunluğu en kısa biçimde yazılmamış"_s);
    b.icBas += n;
    b.uzunluk = uzun;
    return b;
}

QByteArray uzunluk(qsizetype n)
{
    QByteArray b;
    if (n < 0x80) {
        b.append(char(n));
        return b;
    }
    // Long form example: 300 is 01 2C, prefixed with 82 for two length bytes, giving 82 01 2C.
    for (qsizetype kalan = n; kalan > 0; kalan >>= 8)
        b.prepend(char(kalan & 0xFF));
    b.prepend(char(0x80 | b.size()));
    return b;
}

// Base-128 digits, most significant first, with the high bit on every group but the last: 840
// becomes 86 48. The do-while writes one 00 for zero.
void base128(QByteArray &hedef, mpz_class yay)
{
    QByteArray gruplar;
    do {
        const unsigned long grup = mpz_class(yay & 0x7F).get_ui();
        gruplar.prepend(char(gruplar.isEmpty() ? grup : (grup | 0x80)));
        yay >>= 7;
    } while (yay > 0);
    hedef += gruplar;
}

} // namespace

// DER NULL, used as the RSA algorithm parameter.
const QByteArray Der::bos = QByteArray("\x05\x00", 2);

DerOge Der::oku(const QByteArray &tampon, qsizetype konum, qsizetype sinir)
{
    // A negative or too large limit means the whole buffer.
    if (sinir < 0 || sinir > tampon.size())
        sinir = tampon.size();
    if (konum >= sinir)
        tasiyor();
    const Baslik b = baslikOku(tampon, konum, false);
    // DER writes an OCTET STRING in one piece; a split one is BER, which
    // berdenDer joins before any DER reading.
    if (b.etiket == 0x24)
        hata(u"DER parçalı OCTET STRING kullanmaz"_s);
    // Compared by subtraction, so a huge declared length cannot overflow the sum.
    if (b.icBas > sinir || b.uzunluk > sinir - b.icBas)
        tasiyor();
    return {b.etiket, konum, b.icBas, b.icBas + b.uzunluk};
}

DerOge Der::tek(const QByteArray &tampon)
{
    const DerOge oge = oku(tampon, 0);
    // Nothing may follow the single top element.
    if (oge.son != tampon.size())
        hata(u"DER yapısının sonunda fazladan bayt var"_s);
    return oge;
}

QList<DerOge> Der::cocuklar(const QByteArray &tampon, const DerOge &ust)
{
    // Bit 0x20 marks a constructed element; a primitive one has no children to list.
    if (!(ust.etiket & 0x20))
        hata(u"DER öğesi yapılı değil"_s);
    QList<DerOge> sonuc;
    for (qsizetype p = ust.icBas; p < ust.son;) {
        // Each child is read with the parent's end as its limit, so a child cannot claim bytes
        // past it.
        const DerOge oge = oku(tampon, p, ust.son);
        sonuc.append(oge);
        p = oge.son;
    }
    return sonuc;
}

QByteArray Der::tamsayiOku(const QByteArray &tampon, const DerOge &oge)
{
    if (oge.etiket != 0x02)
        hata(u"DER öğesi tamsayı değil"_s);
    const QByteArray icerik = ic(tampon, oge);
    if (icerik.isEmpty())
        hata(u"DER tamsayısı boş"_s);
    if (icerik.size() > 1) {
        const quint8 a = quint8(icerik[0]), b = quint8(icerik[1]);
        // Non-minimal encodings are refused: 00 7F and FF 80 are refused, while 00 80 and FF 7F
        // are not.
        if ((a == 0x00 && b < 0x80) || (a == 0xFF && b >= 0x80))
            hata(u"DER tamsayısı en kısa biçimde yazılmamış"_s);
    }
    return icerik;
}

mpz_class Der::dogalSayi(const QByteArray &tampon, const DerOge &oge)
{
    const QByteArray icerik = tamsayiOku(tampon, oge);
    // A set top bit means negative in two's complement, so 80 is refused and 00 80 reads as 128.
    if (quint8(icerik[0]) & 0x80)
        hata(u"DER tamsayısı negatif"_s);
    return bigint(icerik);
}

QString Der::oidHex(const QByteArray &tampon, const DerOge &oge)
{
    if (oge.etiket != 0x06)
        hata(u"DER öğesi nesne tanımlayıcısı değil"_s);
    // Upper-case hex of the OID content bytes, the form that ozetTuruBul compares with.
    return hex(ic(tampon, oge));
}

QByteArray Der::ic(const QByteArray &tampon, const DerOge &oge)
{
    return tampon.mid(oge.icBas, oge.son - oge.icBas);
}

QByteArray Der::ham(const QByteArray &tampon, const DerOge &oge)
{
    return tampon.mid(oge.bas, oge.son - oge.bas);
}

QByteArray Der::tlv(int etiket, const QByteArray &icerik)
{
    QByteArray b;
    b.reserve(icerik.size() + 6);
    b.append(char(etiket));
    b += uzunluk(icerik.size());
    b += icerik;
    return b;
}

QByteArray Der::seq(const QList<QByteArray> &ogeler)
{
    return tlv(0x30, birlestir(ogeler));
}

QByteArray Der::set(const QList<QByteArray> &ogeler)
{
    return tlv(0x31, birlestir(ogeler));
}

QByteArray Der::oid(QStringView noktali)
{
    const auto parcalar = noktali.split(u'.');
    QList<mpz_class> yaylar;
    for (const QStringView parca : parcalar) {
        mpz_class yay;
        const QByteArray rakamlar = parca.toLatin1();
        // Signs are refused before set_str. An empty arc, as in "1..2", fails too.
        if (rakamlar.isEmpty() || rakamlar.contains('-') || rakamlar.contains('+') ||
            yay.set_str(rakamlar.constData(), 10) != 0)
            throw ImzaHatasi(u"geçersiz nesne tanımlayıcısı: "_s + noktali.toString());
        yaylar.append(yay);
    }
    // The first two arcs are folded into one, so at least two are needed: "1.2" gives 40 × 1 + 2 =
    // 42, the single byte 2A.
    if (yaylar.size() < 2)
        throw ImzaHatasi(u"geçersiz nesne tanımlayıcısı: "_s + noktali.toString());
    QByteArray icerik;
    base128(icerik, 40 * yaylar[0] + yaylar[1]);
    for (qsizetype i = 2; i < yaylar.size(); ++i)
        base128(icerik, yaylar[i]);
    return tlv(0x06, icerik);
}

QByteArray Der::oktet(const QByteArray &baytlar)
{
    return tlv(0x04, baytlar);
}

QByteArray Der::tamsayi()
{
    // INTEGER 1, the version that both SignedData and SignerInfo use in the CMS builder.
    return QByteArray("\x02\x01\x01", 3);
}

QByteArray Der::utc(const QDateTime &zaman)
{
    const QDateTime u = zaman.toUTC();
    // UTCTime keeps the UTC year modulo 100, zero padded to two digits, then month through second
    // and a final Z.
    const QString metin =
        u"%1%2Z"_s.arg(u.date().year() % 100, 2, 10, QChar(u'0')).arg(u.toString(u"MMddHHmmss"_s));
    return tlv(0x17, metin.toLatin1());
}

QString hex(const QByteArray &baytlar)
{
    return QString::fromLatin1(baytlar.toHex().toUpper());
}

QByteArray hexCoz(QStringView metin)
{
    QString rakamlar;
    rakamlar.reserve(metin.size());
    for (const QChar c : metin) {
        // Spaces and colons are dropped, so "AB:CD" and "ab cd" both give two bytes.
        if (!c.isSpace() && c != u':')
            rakamlar.append(c);
    }
    const auto deger = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        return -1;
    };
    QByteArray sonuc;
    sonuc.reserve(rakamlar.size() / 2);
    // Digits are read two at a time; with an odd count the last digit is left out.
    for (qsizetype i = 0; i + 1 < rakamlar.size(); i += 2) {
        // Digit by digit: a number parser would also take "+1" or " 1".
        const int yuksek = deger(rakamlar[i]);
        const int dusuk = deger(rakamlar[i + 1]);
        if (yuksek < 0 || dusuk < 0)
            throw ImzaHatasi(u"geçersiz onaltılık metin: "_s + metin.toString());
        sonuc.append(char(yuksek << 4 | dusuk));
    }
    return sonuc;
}

mpz_class bigint(const QByteArray &baytlar)
{
    mpz_class sayi;
    if (!baytlar.isEmpty())
        mpz_import(sayi.get_mpz_t(), size_t(baytlar.size()), 1, 1, 1, 0, baytlar.constData());
    return sayi;
}

QByteArray baytlar(const mpz_class &sayi, qsizetype genislik)
{
    QByteArray sonuc(genislik, '\0');
    mpz_class kalan = sayi;
    // Fills from the right: 0x1234 at width 4 gives 00 00 12 34. A number wider than the width
    // keeps only its low bytes.
    for (qsizetype i = genislik - 1; i >= 0 && kalan > 0; --i) {
        sonuc[i] = char(mpz_class(kalan & 0xFF).get_ui());
        kalan >>= 8;
    }
    return sonuc;
}

QString derMetni(const QByteArray &tampon, const DerOge &oge)
{
    const QByteArray b = Der::ic(tampon, oge);
    switch (oge.etiket) {
    case 0x13: // PrintableString
    case 0x16: // IA5String
    case 0x1A: // VisibleString
    case 0x14: // T61String: in practice Latin-1
        return QString::fromLatin1(b);
    case 0x1E: { // BMPString, UTF-16BE
        QString metin;
        metin.reserve(b.size() / 2);
        // Two bytes per character; an odd last byte is left out. UniversalString below likewise
        // drops an incomplete last group of four.
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            metin.append(QChar(char16_t(quint8(b[i]) << 8 | quint8(b[i + 1]))));
        return metin;
    }
    case 0x1C: { // UniversalString, UTF-32BE
        QList<char32_t> kodlar;
        for (qsizetype i = 0; i + 3 < b.size(); i += 4)
            kodlar.append(char32_t(quint8(b[i])) << 24 | char32_t(quint8(b[i + 1])) << 16 |
                          char32_t(quint8(b[i + 2])) << 8 | char32_t(quint8(b[i + 3])));
        return QString::fromUcs4(kodlar.constData(), kodlar.size());
    }
    default:
        // Any other tag, UTF8String among them, is read as UTF-8.
        return QString::fromUtf8(b);
    }
}

namespace {

// Deeper nesting than any certificate or CMS needs: refused before the
// recursion below could exhaust the stack.
constexpr int enDerinBer = 64;

// Reads one BER element at `konum` (ending by `sinir`), appends its DER form
// to `cikti` and returns where the element ends.
qsizetype berOku(const QByteArray &b, qsizetype konum, qsizetype sinir, int derinlik,
                 QByteArray &cikti)
{
    // Checked on entry to each level, before any recursion for its children.
    if (derinlik > enDerinBer)
        hata(u"BER yapısı çok derin"_s);
    if (konum >= sinir)
        tasiyor();
    const Baslik h = baslikOku(b, konum, true);
    // A definite length must fit within the caller's limit; an indefinite one may run to that
    // limit at most.
    if (h.icBas > sinir || (h.uzunluk >= 0 && h.uzunluk > sinir - h.icBas))
        tasiyor();
    const qsizetype ustSinir = h.uzunluk >= 0 ? h.icBas + h.uzunluk : sinir;
    if (!(h.etiket & 0x20)) {
        // Primitive content is copied as it is, with the header written again in DER form.
        cikti += Der::tlv(h.etiket, b.mid(h.icBas, h.uzunluk));
        return ustSinir;
    }
    QByteArray icerik;
    qsizetype p = h.icBas;
    for (;;) {
        if (h.uzunluk < 0) {
            // Two zero bytes end an indefinite element. Without them the loop reads on until the
            // next read at the limit throws.
            if (p + 1 < sinir && b[p] == 0 && b[p + 1] == 0) {
                p += 2;
                break;
            }
        } else if (p >= ustSinir) {
            break;
        }
        p = berOku(b, p, ustSinir, derinlik + 1, icerik);
    }
    if (h.etiket == 0x24) {
        // A constructed OCTET STRING: its segments joined into one.
        QByteArray birlesik;
        // The joined children are walked again by wrapping them in a made-up element spanning all
        // of icerik.
        const DerOge sarmal{0x24, 0, 0, icerik.size()};
        for (const DerOge &parca : Der::cocuklar(icerik, sarmal)) {
            if (parca.etiket != 0x04)
                hata(u"BER parçalı OCTET STRING bozuk"_s);
            birlesik += Der::ic(icerik, parca);
        }
        cikti += Der::oktet(birlesik);
    } else {
        // Other constructed elements get a definite length over their converted content.
        cikti += Der::tlv(h.etiket, icerik);
    }
    return p;
}

} // namespace

QByteArray berdenDer(const QByteArray &ber)
{
    QByteArray der;
    der.reserve(ber.size());
    // The whole input must be exactly one element.
    if (berOku(ber, 0, ber.size(), 0, der) != ber.size())
        hata(u"DER yapısının sonunda fazladan bayt var"_s);
    return der;
}

QByteArray birlestir(const QList<QByteArray> &parcalar)
{
    qsizetype toplam = 0;
    for (const QByteArray &p : parcalar)
        toplam += p.size();
    QByteArray sonuc;
    sonuc.reserve(toplam);
    for (const QByteArray &p : parcalar)
        sonuc += p;
    return sonuc;
}

QByteArray sha256(const QByteArray &veri)
{
    return QCryptographicHash::hash(veri, QCryptographicHash::Sha256);
}

QByteArray ozet(OzetTuru tur, const QByteArray &veri)
{
    switch (tur) {
    case OzetTuru::sha384:
        return QCryptographicHash::hash(veri, QCryptographicHash::Sha384);
    case OzetTuru::sha512:
        return QCryptographicHash::hash(veri, QCryptographicHash::Sha512);
    case OzetTuru::sha256:
        break;
    }
    // Only the sha384 and sha512 cases leave early; the rest end here with SHA-256.
    return sha256(veri);
}

std::optional<OzetTuru> ozetTuruBul(const QString &oidHex)
{
    // Matches the upper-case hex that oidHex gives; any other algorithm yields nullopt.
    if (oidHex == u"608648016503040201")
        return OzetTuru::sha256;
    if (oidHex == u"608648016503040202")
        return OzetTuru::sha384;
    if (oidHex == u"608648016503040203")
        return OzetTuru::sha512;
    return std::nullopt;
}

const DerOge &sirada(const QList<DerOge> &ogeler, qsizetype i)
{
    // An index outside the list throws instead of reading past it, so callers can index parsed
    // children directly.
    if (i < 0 || i >= ogeler.size())
        throw ImzaHatasi(u"DER yapısında beklenen öğe yok"_s);
    return ogeler[i];
}

} // namespace mirvane
