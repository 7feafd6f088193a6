#include "imza/der.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

[[noreturn]] void tasiyor()
{
    throw ImzaHatasi(u"DER uzunluğu taşıyor"_s);
}

quint8 bayt(const QByteArray &tampon, qsizetype i)
{
    if (i < 0 || i >= tampon.size())
        tasiyor();
    return static_cast<quint8>(tampon[i]);
}

QByteArray uzunluk(qsizetype n)
{
    QByteArray b;
    if (n < 0x80) {
        b.append(char(n));
        return b;
    }
    for (qsizetype kalan = n; kalan > 0; kalan >>= 8)
        b.prepend(char(kalan & 0xFF));
    b.prepend(char(0x80 | b.size()));
    return b;
}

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

const QByteArray Der::bos = QByteArray("\x05\x00", 2);

DerOge Der::oku(const QByteArray &tampon, qsizetype konum)
{
    const int etiket = bayt(tampon, konum);
    const quint8 l = bayt(tampon, konum + 1);
    qsizetype uzun = 0;
    qsizetype icBas = konum + 2;
    if (l >= 0x80) {
        const int n = l & 0x7F;
        for (int i = 0; i < n; ++i) {
            uzun = (uzun << 8) | bayt(tampon, konum + 2 + i);
            // Anything longer than the buffer cannot fit; stop before it overflows.
            if (uzun > tampon.size())
                tasiyor();
        }
        icBas += n;
    } else {
        uzun = l;
    }
    if (icBas + uzun > tampon.size())
        tasiyor();
    return {etiket, konum, icBas, icBas + uzun};
}

QList<DerOge> Der::cocuklar(const QByteArray &tampon, const DerOge &ust)
{
    QList<DerOge> sonuc;
    for (qsizetype p = ust.icBas; p < ust.son;) {
        const DerOge oge = oku(tampon, p);
        sonuc.append(oge);
        p = oge.son;
    }
    return sonuc;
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
        if (rakamlar.isEmpty() || rakamlar.contains('-') || rakamlar.contains('+') ||
            yay.set_str(rakamlar.constData(), 10) != 0)
            throw ImzaHatasi(u"geçersiz nesne tanımlayıcısı: "_s + noktali.toString());
        yaylar.append(yay);
    }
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
    return QByteArray("\x02\x01\x01", 3);
}

QByteArray Der::utc(const QDateTime &zaman)
{
    const QDateTime u = zaman.toUTC();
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
    for (qsizetype i = genislik - 1; i >= 0 && kalan > 0; --i) {
        sonuc[i] = char(mpz_class(kalan & 0xFF).get_ui());
        kalan >>= 8;
    }
    return sonuc;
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
    return sha256(veri);
}

std::optional<OzetTuru> ozetTuruBul(const QString &oidHex)
{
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
    if (i < 0 || i >= ogeler.size())
        throw ImzaHatasi(u"DER yapısında beklenen öğe yok"_s);
    return ogeler[i];
}

} // namespace mirvane
