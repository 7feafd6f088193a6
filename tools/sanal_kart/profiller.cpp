// The cards the virtual card can play. Their directory files are written by
// hand here, independent of the program's own parsers.
#include "sanal_kart.h"

#include <QStringList>

#include <zlib.h>

namespace sanal {
namespace {

// Hex text to bytes; every fixed byte pattern in this file goes through it.
QByteArray h(const char *onaltilik)
{
    return QByteArray::fromHex(onaltilik);
}

// Builds one DER element: tag byte, definite length, then content. Lengths below 0x80 take one
// byte, up to 0xFF take 81 nn, larger take 82 hi lo; e.g. 200 bytes gives 81 C8 and 300 bytes
// gives 82 01 2C.
QByteArray tlv(quint8 etiket, const QByteArray &ic)
{
    QByteArray b(1, char(etiket));
    if (ic.size() < 0x80) {
        b.append(char(ic.size()));
    } else if (ic.size() < 0x100) {
        b.append(char(0x81));
        b.append(char(ic.size()));
    } else {
        b.append(char(0x82));
        b.append(char(ic.size() >> 8));
        b.append(char(ic.size() & 0xFF));
    }
    return b + ic;
}

QByteArray seq(const QByteArray &ic)
{
    return tlv(0x30, ic);
}

QByteArray oktet(const QByteArray &b)
{
    return tlv(0x04, b);
}

QByteArray utf8(const QString &s)
{
    return tlv(0x0C, s.toUtf8());
}

// PKCS#15 Path.
QByteArray yol(const QByteArray &y)
{
    return seq(oktet(y));
}

// One certificate directory entry: a SEQUENCE holding the label, the id and, under context tag A1,
// the path of the file holding the certificate.
QByteArray cdfGirdisi(const QString &etiket, const QByteArray &kimlik, const QByteArray &yolu)
{
    return seq(seq(utf8(etiket)) + seq(oktet(kimlik)) + tlv(0xA1, seq(yol(yolu))));
}

// pinFlags as PKCS#15 flag numbers, pinType, storedLength, reference, padChar.
QByteArray aodfGirdisi(const QString &etiket, QList<int> bayraklar, int tur, int uzunluk,
                       quint8 ref, std::optional<quint8> dolgu)
{
    // Sets one bit per flag number, most significant bit first, in a three-byte buffer, then keeps
    // only the bytes up to the highest flag and puts the count of unused trailing bits in front.
    // For {1, 4, 7} the byte is 0x49 with 0 unused bits (03 02 00 49); for {1, 4, 5} it is 0x4C
    // with 2 unused bits (03 02 02 4C).
    int enYuksek = 0;
    QByteArray bitler(3, '\0');
    for (const int b : bayraklar) {
        bitler[b / 8] = char(quint8(bitler[b / 8]) | (0x80 >> (b % 8)));
        enYuksek = qMax(enYuksek, b);
    }
    const int bayt = enYuksek / 8 + 1;
    QByteArray bitDizisi = tlv(0x03, char(7 - enYuksek % 8) + bitler.left(bayt));
    QByteArray nit = bitDizisi + tlv(0x0A, QByteArray(1, char(tur))) + h("020104") +
                     tlv(0x02, QByteArray(1, char(uzunluk))) + h("02010C") +
                     tlv(0x80, QByteArray(1, char(ref)));
    // The pad character is written only when given; the third PIN of the 5015 layout has none.
    if (dolgu)
        nit += oktet(QByteArray(1, char(*dolgu)));
    return seq(seq(utf8(etiket) + h("03020780")) + seq(oktet(h("01"))) + tlv(0xA1, seq(nit)));
}

// keyUsage as a BIT STRING value, optional keyReference and path.
QByteArray prkdfGirdisi(const QString &etiket, const QByteArray &kimlik, const QByteArray &kullanim,
                        std::optional<quint8> ref, const QByteArray &yolu)
{
    // Common key attributes: the id, the given usage bits, then fixed fields; the key reference is
    // added only when given.
    QByteArray ortak = oktet(kimlik) + tlv(0x03, kullanim) + h("010100") + h("030203B8");
    if (ref)
        ortak += tlv(0x02, QByteArray(1, char(*ref)));
    return seq(seq(utf8(etiket) + h("03020780") + oktet(h("01"))) + seq(ortak) +
               tlv(0xA1, seq(yol(yolu) + h("02020800"))));
}

// Compresses at level 9 into a buffer sized by compressBound, then trims to the length zlib
// reports. The length prefix holds only two bytes, so a 1000-byte (0x03E8) input gives the header
// 01 00 E8 03.
QByteArray sikistir(const QByteArray &der)
{
    uLongf boy = compressBound(uLong(der.size()));
    QByteArray z(qsizetype(boy), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &boy,
              reinterpret_cast<const Bytef *>(der.constData()), uLong(der.size()), 9);
    z.resize(qsizetype(boy));
    // 01 00, the inflated length (little-endian), then the zlib stream.
    QByteArray b = h("0100");
    b.append(char(der.size() & 0xFF));
    b.append(char(der.size() >> 8));
    return b + z;
}

// One 21-byte directory record: file id high byte first, two zero bytes, the name cut or
// zero-padded to 8 bytes and the directory to 9.
QByteArray idprimeGirdi(quint16 fid, const char *ad, const char *dizin)
{
    QByteArray g;
    g.append(char(fid >> 8));
    g.append(char(fid & 0xFF));
    g.append(h("0000"));
    g.append(QByteArray(ad).leftJustified(8, '\0', true));
    g.append(QByteArray(dizin).leftJustified(9, '\0', true));
    return g;
}

// The certificate sits in EF 2F10 under DF 3D01; the returned root becomes the card's MF.
std::unique_ptr<Dosya> akisDosyalari(const QByteArray &sertifika)
{
    auto mf = std::make_unique<Dosya>();
    Dosya *uyg = mf->df_(0x3D01);
    // The certificate file is larger than the certificate; the rest is zero.
    uyg->ef(0x2F10, sertifika + QByteArray(37, '\0'));
    uyg->ef(0x2F01, h("A00A300804063F003D014B01"));
    return mf;
}

std::unique_ptr<Dosya> pkcs15Mf5015(const QByteArray &sertifika)
{
    auto mf = std::make_unique<Dosya>();
    // Left empty so that the MF holds more than one application DF.
    mf->df_(0x3D02); // some other application
    Dosya *p15 = mf->df_(0x5015);
    // Full paths, and padding after the last entry.
    p15->ef(0x5031, tlv(0xA8, yol(h("3F0050154401"))) + tlv(0xA0, yol(h("3F0050154402"))) +
                        tlv(0xA4, yol(h("3F0050154404"))) + QByteArray(12, char(0xFF)));
    p15->ef(0x4404, cdfGirdisi(QStringLiteral("Kimlik doğrulama"), h("01"), h("3F0050154301")) +
                        cdfGirdisi(QStringLiteral("İmza sertifikası"), h("02"), h("3F0050154302")) +
                        QByteArray(8, '\0'));
    p15->ef(0x4401,
            aodfGirdisi(QStringLiteral("SO PIN"), {1, 4, 7}, 1, 8, 0x02, char(0xFF)) +
                aodfGirdisi(QStringLiteral("PUK"), {1, 4, 6}, 1, 8, 0x03, char(0xFF)) +
                aodfGirdisi(QStringLiteral("İmza PIN"), {1, 4, 5}, 1, 8, 0x01, std::nullopt));
    // A decryption key first: discovery must pick the signing one.
    p15->ef(0x4402, prkdfGirdisi(QStringLiteral("Şifre çözme"), h("01"), h("0640"), 0x03,
                                 h("3F0050154B01")) +
                        prkdfGirdisi(QStringLiteral("İmza"), h("02"), h("062040"), std::nullopt,
                                     h("3F0050154B02")));
    p15->ef(0x4301, seq(h("020101")));
    p15->ef(0x4302, sertifika);
    return mf;
}

// The PKCS#15 DF can be selected by its name, and the directory paths are relative to it, unlike
// the full paths of pkcs15Mf5015.
std::unique_ptr<Dosya> pkcs15Aid(const QByteArray &sertifika)
{
    auto mf = std::make_unique<Dosya>();
    Dosya *p15 = mf->df_(0x5015, h("A000000063504B43532D3135"));
    p15->ef(0x5031,
            tlv(0xA0, yol(h("4402"))) + tlv(0xA4, yol(h("4404"))) + tlv(0xA8, yol(h("4401"))));
    p15->ef(0x4404, cdfGirdisi(QStringLiteral("İmza"), h("45"), h("4345")));
    // Reference 0x81 matches the Profil default pinRef, which the iki-hak profile leaves unset.
    p15->ef(0x4401, aodfGirdisi(QStringLiteral("PIN"), {1, 4}, 1, 8, 0x81, std::nullopt));
    p15->ef(0x4402, prkdfGirdisi(QStringLiteral("İmza"), h("45"), h("0520"), 0x01, h("4B01")));
    p15->ef(0x4345, sertifika);
    return mf;
}

// The MF itself carries a name, so SELECT by name can land on the root. The directory file 0x0101
// starts with the entry count, 5, then the five records; file 0x0211 holds the compressed
// certificate.
std::unique_ptr<Dosya> idprimeDosyalari(const QByteArray &sertifika)
{
    auto mf = std::make_unique<Dosya>();
    mf->ad = h("A000000018800000000662");
    const QByteArray girdiler =
        idprimeGirdi(0x0201, "cardid", "") + idprimeGirdi(0x0202, "cmapfile", "mscp") +
        idprimeGirdi(0x0210, "ksc00", "eski") + idprimeGirdi(0x0211, "kxc01", "mscp") +
        idprimeGirdi(0x0212, "msroots", "mscp");
    mf->ef(0x0101, char(5) + girdiler);
    // Key map: an unused record, then container 1 → key 0x04.
    mf->ef(0x0005, h("0000000000000000") + h("0104010000000000"));
    mf->ef(0x0211, sikistir(sertifika));
    mf->ef(0x0202, QByteArray(86, '\0'));
    return mf;
}

// An empty MF; the profile using it answers 6A82 to every SELECT anyway.
std::unique_ptr<Dosya> bos(const QByteArray &)
{
    return std::make_unique<Dosya>();
}

// T=1 ATRs end with a check byte: the XOR of everything after TS.
QByteArray tckEkle(QByteArray atr)
{
    // Starts at index 1 so TS is left out, and appends the result as the last byte. Profiles whose
    // ATR is written out whole skip it.
    quint8 x = 0;
    for (qsizetype i = 1; i < atr.size(); ++i)
        x ^= quint8(atr[i]);
    atr.append(char(x));
    return atr;
}

// Shared by three profiles that differ only in their other fields.
const QByteArray atrAkis252 = h("3B9F978131FE4580655443D3230231C073F62180810552");

// Rebuilt on every call; each profile starts from the Profil defaults and sets only what differs.
// Names must stay unique because profilBul returns the first match.
QList<Profil> profiller()
{
    QList<Profil> p;
    {
        Profil a;
        a.ad = QStringLiteral("akis252");
        a.atr = atrAkis252;
        a.dosyalar = akisDosyalari;
        p.append(a);
    }
    {
        Profil a;
        a.ad = QStringLiteral("akis2x-pkcs15");
        a.atr = tckEkle(h("3B9F968131FE4580655443D3240231C073F621808105"));
        a.pinRef = 0x01;
        a.pinKodu = PinKodu::asciiFF;
        a.pinUzunluk = 8;
        a.anahtarRef = 0x02;
        a.dosyalar = pkcs15Mf5015;
        p.append(a);
    }
    {
        Profil a;
        a.ad = QStringLiteral("idprime940-ec");
        a.atr = tckEkle(h("3BFF9600008131FE4380318065B0855956FB120FFE829000"));
        a.anahtarTuru = Anahtar::Tur::ec;
        a.pinRef = 0x11;
        a.pinKodu = PinKodu::ascii00;
        a.pinUzunluk = 16;
        a.imza = ImzaKurali::idprime;
        a.anahtarRef = 0x04;
        a.algoritma = 0x44;
        a.dosyalar = idprimeDosyalari;
        p.append(a);
    }
    {
        Profil a;
        a.ad = QStringLiteral("zincirleme");
        a.atr = atrAkis252;
        a.zincirleme = true;
        a.dosyalar = akisDosyalari;
        p.append(a);
    }
    {
        Profil a;
        a.ad = QStringLiteral("iki-hak");
        a.atr = tckEkle(h("3B88800153414E414C4B5254"));
        a.hak = 2;
        a.dosyalar = pkcs15Aid;
        p.append(a);
    }
    {
        Profil a;
        a.ad = QStringLiteral("etoken-java");
        a.atr = h("3BD518008131FE7D8073C82110F4");
        a.imza = ImzaKurali::yok;
        a.dosyalar = bos;
        p.append(a);
    }
    {
        // Refuses every fixed form; signs only after one MSE of the
        // algorithm-reference scan, late in its order.
        Profil a;
        a.ad = QStringLiteral("gec-algoritma");
        a.atr = atrAkis252;
        a.imza = ImzaKurali::algoritma;
        a.algoritma = 0xF0;
        a.etiket = 0x83;
        a.dosyalar = akisDosyalari;
        p.append(a);
    }
    return p;
}

} // namespace

// Linear search by exact name; an unknown name gives nullopt.
std::optional<Profil> profilBul(const QString &ad)
{
    for (const Profil &p : profiller()) {
        if (p.ad == ad)
            return p;
    }
    return std::nullopt;
}

QStringList profilAdlari()
{
    QStringList adlar;
    for (const Profil &p : profiller())
        adlar.append(p.ad);
    return adlar;
}

} // namespace sanal
