/*
 * Parses the DER directory files a PKCS#15 card keeps (ODF, CDF, AODF and key directories) into
 * plain entries, along with an IDPrime container directory and zlib-compressed certificates. Each
 * parser goes through tlvler, which splits a buffer into one level of tag-length-value items and
 * stops at the first truncated one. A damaged file therefore yields the entries before the damage
 * instead of an error. Nested structures are reached by calling tlvler again on an item's value,
 * and ilk and ilkOktet pick the first item with a given tag. Fields that are missing are left
 * unset, and only zlibAc throws.
 */
#include "kart_pkcs15.h"

#include "kart_hatasi.h"

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// BIT STRING content (unused-bits byte first) → flag k as bit value 1 << k.
quint32 bitler(const QByteArray &icerik)
{
    // Reads at most three content bytes, so flags 0 to 23. The most significant bit of the first
    // content byte is flag 0. E.g. content 00 20 gives 0x04, and a second byte of 0x40 adds 1 << 9
    // = 0x200.
    quint32 sonuc = 0;
    for (qsizetype i = 1; i < icerik.size() && i <= 3; ++i) {
        for (int j = 0; j < 8; ++j) {
            if (quint8(icerik[i]) & (0x80 >> j))
                sonuc |= 1u << ((i - 1) * 8 + j);
        }
    }
    return sonuc;
}

// The first up to four bytes, big-endian.
int sayi(const QByteArray &b)
{
    // Bytes past the fourth are ignored and no DER sign is applied, so a single FF gives 255.
    quint32 v = 0;
    for (qsizetype i = 0; i < b.size() && i < 4; ++i)
        v = (v << 8) | quint8(b[i]);
    return int(v);
}

// The pointer points into liste and is valid only while that list lives unchanged.
const Tlv *ilk(const QList<Tlv> &liste, quint32 etiket)
{
    for (const Tlv &t : liste) {
        if (t.etiket == etiket)
            return &t;
    }
    return nullptr;
}

std::optional<QByteArray> ilkOktet(const QByteArray &tampon)
{
    // Looks only at the top level of the buffer.
    const QList<Tlv> c = Pkcs15::tlvler(tampon);
    if (const Tlv *o = ilk(c, 0x04))
        return o->deger;
    return std::nullopt;
}

} // namespace

PinBicimi PinGirdisi::bicim() const
{
    // Type 0 is BCD. Otherwise flag 5 (0x20) marks a padded PIN: a padding byte of 00 gives
    // ascii00, and FF or no padding byte gives asciiFF.
    if (tur == 0)
        return PinBicimi::bcd;
    if (bayraklar & 0x20)
        return dolgu.value_or(0xFF) == 0x00 ? PinBicimi::ascii00 : PinBicimi::asciiFF;
    return PinBicimi::ascii;
}

int IdPrimeGirdi::no() const
{
    // Characters 3 and 4 are read as a decimal number, e.g. ksc01 gives 1. A name that is too
    // short or not numeric there gives 0.
    if (dosyaAdi.size() < 5)
        return 0;
    bool tamam = false;
    const int n = QStringView(dosyaAdi).mid(3, 2).toInt(&tamam, 10);
    return tamam && n >= 0 ? n : 0;
}

QList<Tlv> Pkcs15::tlvler(const QByteArray &b)
{
    QList<Tlv> sonuc;
    const qsizetype n = b.size();
    const auto at = [&](qsizetype i) { return quint8(b[i]); };
    qsizetype p = 0;
    // A lone last byte can't form an item and is ignored.
    while (p + 1 < n) {
        const quint8 t = at(p++);
        // 00 and FF between items are skipped as padding.
        if (t == 0x00 || t == 0xFF)
            continue;
        quint32 etiket = t;
        // Multi-byte tags are packed into etiket byte by byte, e.g. 9F 21 becomes 0x9F21.
        if ((t & 0x1F) == 0x1F) {
            for (;;) {
                if (p >= n)
                    return sonuc;
                const quint8 e = at(p++);
                etiket = (etiket << 8) | e;
                if (!(e & 0x80))
                    break;
            }
        }
        if (p >= n)
            return sonuc;
        const quint8 l = at(p++);
        qsizetype uzunluk = l;
        // Long form takes one to three length bytes, e.g. 82 01 2C gives 300. The indefinite form
        // 0x80 and longer lengths end the parse.
        if (l >= 0x80) {
            const int k = l & 0x7F;
            if (k < 1 || k > 3 || p + k > n)
                return sonuc;
            uzunluk = 0;
            for (int i = 0; i < k; ++i)
                uzunluk = (uzunluk << 8) | at(p++);
        }
        if (p + uzunluk > n)
            return sonuc;
        // The third field records the constructed bit (0x20) of the first tag byte.
        sonuc.append({etiket, b.mid(p, uzunluk), (t & 0x20) != 0});
        p += uzunluk;
    }
    return sonuc;
}

QMap<int, QList<QByteArray>> Pkcs15::odf(const QByteArray &tampon)
{
    QMap<int, QList<QByteArray>> sonuc;
    for (const Tlv &e : tlvler(tampon)) {
        // Tags A0 to A8 are keyed by their low nibble, e.g. A4 (certificates) goes under 4.
        if (e.etiket < 0xA0 || e.etiket > 0xA8)
            continue;
        for (const Tlv &c : tlvler(e.deger)) {
            std::optional<QByteArray> yol;
            if (c.etiket == 0x30)
                yol = ilkOktet(c.deger);
            else if (c.etiket == 0x04)
                yol = c.deger;
            // Takes one path per entry: the first OCTET STRING of a SEQUENCE, or a bare OCTET
            // STRING. Several entries of one kind append to the same list.
            if (yol) {
                sonuc[int(e.etiket & 0x0F)].append(*yol);
                break;
            }
        }
    }
    return sonuc;
}

QList<SertifikaGirdisi> Pkcs15::cdf(const QByteArray &tampon)
{
    QList<SertifikaGirdisi> sonuc;
    for (const Tlv &e : tlvler(tampon)) {
        // Entries are kept even without an ID or path, and sertifikaSec filters them later. The ID
        // is the first OCTET STRING of the entry's second element. The path comes from [1] through
        // its first element, whose first item must be a SEQUENCE starting with an OCTET STRING.
        if (e.etiket != 0x30 && e.etiket != 0xA0)
            continue;
        const QList<Tlv> c = tlvler(e.deger);
        SertifikaGirdisi g;
        if (c.size() >= 2)
            g.kimlik = ilkOktet(c[1].deger);
        if (const Tlv *tur = ilk(c, 0xA1)) {
            const QList<Tlv> a = tlvler(tur->deger);
            const QList<Tlv> ozellik = a.isEmpty() ? QList<Tlv>{} : tlvler(a[0].deger);
            if (!ozellik.isEmpty() && ozellik[0].etiket == 0x30) {
                const QList<Tlv> yol = tlvler(ozellik[0].deger);
                if (!yol.isEmpty() && yol[0].etiket == 0x04)
                    g.yol = yol[0].deger;
            }
        }
        sonuc.append(g);
    }
    return sonuc;
}

QList<PinGirdisi> Pkcs15::aodf(const QByteArray &tampon)
{
    QList<PinGirdisi> sonuc;
    for (const Tlv &e : tlvler(tampon)) {
        if (e.etiket != 0x30)
            continue;
        const QList<Tlv> c = tlvler(e.deger);
        const Tlv *tur = ilk(c, 0xA1);
        if (!tur)
            continue;
        const QList<Tlv> a = tlvler(tur->deger);
        const Tlv *nitelik = ilk(a, 0x30);
        if (!nitelik)
            continue;
        PinGirdisi g;
        std::optional<int> ref;
        QList<int> tamsayilar;
        // Flags come from the BIT STRING and the type from ENUMERATED. INTEGERs are collected in
        // order, the [0] reference is tag 0x80, and a padding byte counts only when its OCTET
        // STRING is exactly one byte long.
        for (const Tlv &c : tlvler(nitelik->deger)) {
            switch (c.etiket) {
            case 0x03:
                g.bayraklar = bitler(c.deger);
                break;
            case 0x0A:
                g.tur = sayi(c.deger);
                break;
            case 0x02:
                tamsayilar.append(sayi(c.deger));
                break;
            case 0x80:
                ref = sayi(c.deger);
                break;
            case 0x04:
                if (c.deger.size() == 1)
                    g.dolgu = quint8(c.deger[0]);
                break;
            default:
                break;
            }
        }
        // An entry without a reference is dropped, because no VERIFY could use it.
        if (!ref)
            continue;
        g.ref = *ref;
        // The stored length is the second INTEGER, or 8 when there are fewer than two.
        g.saklananUzunluk = tamsayilar.size() >= 2 ? tamsayilar[1] : 8;
        sonuc.append(g);
    }
    return sonuc;
}

QList<AnahtarGirdisi> Pkcs15::anahtarDf(const QByteArray &tampon)
{
    QList<AnahtarGirdisi> sonuc;
    for (const Tlv &e : tlvler(tampon)) {
        if (e.etiket != 0x30 && e.etiket != 0xA0)
            continue;
        const QList<Tlv> c = tlvler(e.deger);
        if (c.size() < 2)
            continue;
        AnahtarGirdisi g;
        // The first OCTET STRING, BIT STRING and INTEGER of the second element give the ID, the
        // usage flags and the reference. Any of them may stay unset.
        const QList<Tlv> ortak = tlvler(c[1].deger);
        if (const Tlv *t = ilk(ortak, 0x04))
            g.kimlik = t->deger;
        if (const Tlv *t = ilk(ortak, 0x03))
            g.kullanim = bitler(t->deger);
        if (const Tlv *t = ilk(ortak, 0x02))
            g.ref = sayi(t->deger);
        if (const Tlv *tur = ilk(c, 0xA1)) {
            const QList<Tlv> a = tlvler(tur->deger);
            const QList<Tlv> ozellik = a.isEmpty() ? QList<Tlv>{} : tlvler(a[0].deger);
            if (const Tlv *yol = ilk(ozellik, 0x30))
                g.yol = ilkOktet(yol->deger);
        }
        sonuc.append(g);
    }
    return sonuc;
}

std::optional<int> Pkcs15::yoldanRef(const std::optional<QByteArray> &yol)
{
    if (!yol || yol->isEmpty())
        return std::nullopt;
    // E.g. the path 3F 00 50 15 4B 02 gives 0x02.
    return quint8(yol->back());
}

QByteArray Pkcs15::zlibAc(const QByteArray &sikistirilmis)
{
    // A certificate is a few kilobytes; anything this large is not one.
    constexpr qsizetype sinir = 16 * 1024 * 1024;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw KartHatasi(u"sıkıştırılmış sertifika açılamadı (zlib başlatılamadı)"_s);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(sikistirilmis.constData()));
    z.avail_in = uInt(sikistirilmis.size());
    QByteArray sonuc;
    // Inflates 16 KiB at a time. The size cap is checked after each chunk, so output may pass it
    // by less than one chunk before the loop stops.
    char parca[16384];
    int durum = Z_OK;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(parca);
        z.avail_out = sizeof parca;
        durum = inflate(&z, Z_NO_FLUSH);
        if (durum != Z_OK && durum != Z_STREAM_END)
            break;
        sonuc.append(parca, qsizetype(sizeof parca - z.avail_out));
        if (durum == Z_STREAM_END || sonuc.size() > sinir)
            break;
        // The input is used up while output space is left unused, so inflate can make no more
        // progress.
        if (z.avail_in == 0 && z.avail_out != 0) {
            durum = Z_BUF_ERROR; // the input ended before the stream did
            break;
        }
    }
    // The zlib message is copied before inflateEnd releases the stream.
    const QString ileti = z.msg ? QString::fromLatin1(z.msg) : QString();
    inflateEnd(&z);
    if (sonuc.size() > sinir)
        throw KartHatasi(u"sıkıştırılmış sertifika açılamadı (çok büyük)"_s);
    // Every way out other than a complete stream ends in an error, using zlib's message when it
    // gave one.
    if (durum != Z_STREAM_END)
        throw KartHatasi(u"sıkıştırılmış sertifika açılamadı (zlib: "_s +
                         (ileti.isEmpty() ? u"akış eksik"_s : ileti) + u")"_s);
    return sonuc;
}

QList<IdPrimeGirdi> Pkcs15::idprimeDizin(const QByteArray &b)
{
    QList<IdPrimeGirdi> sonuc;
    if (b.isEmpty())
        return sonuc;
    const auto metin = [&](qsizetype bas, qsizetype en) {
        QString s;
        for (qsizetype i = bas; i < bas + en && b[i] != '\0'; ++i) {
            const auto c = quint8(b[i]);
            s.append(c < 0x80 ? QChar(c) : QChar(QChar::ReplacementCharacter));
        }
        return s;
    };
    // The first byte gives the record count. Records are 21 bytes starting at offset 1, so two
    // records need 43 bytes.
    const int n = quint8(b[0]);
    for (int i = 0; i < n; ++i) {
        const qsizetype bas = 1 + 21 * qsizetype(i);
        // A record running past the buffer ends the list, keeping the earlier ones.
        if (bas + 21 > b.size())
            break;
        // Bytes 0 and 1 hold the big-endian file ID. Two names of up to 8 and 9 bytes follow at
        // offsets 4 and 12. Each ends at a NUL, and non-ASCII bytes become the replacement
        // character.
        sonuc.append({quint16((quint8(b[bas]) << 8) | quint8(b[bas + 1])), metin(bas + 4, 8),
                      metin(bas + 12, 9)});
    }
    return sonuc;
}

} // namespace mirvane
