// A small forgiving DER walker: enough to read the signer, issuer, signing
// time and content of a SignedData container. Any surprise gives "absent".
#include "imza_bilgi.h"

#include <QList>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

struct Oge {
    uchar etiket = 0;
    qsizetype bas = 0; // content start
    qsizetype son = 0; // content end, exclusive
};

struct DerHatasi : std::runtime_error {
    using std::runtime_error::runtime_error;
};

uchar bayt(const QByteArray &v, qsizetype p)
{
    if (p < 0 || p >= v.size())
        throw DerHatasi("DER okuması verinin sonunu aşıyor");
    return uchar(v[p]);
}

Oge der(const QByteArray &v, qsizetype p)
{
    Oge e;
    e.etiket = bayt(v, p);
    const uchar l = bayt(v, p + 1);
    qsizetype bas = p + 2;
    quint64 uzunluk = l;
    if (l & 0x80) {
        const int n = l & 0x7F;
        // Indefinite lengths are not read; eight bytes already exceed any buffer.
        if (n == 0 || n > 8)
            throw DerHatasi("DER uzunluğu taşıyor");
        uzunluk = 0;
        for (int i = 0; i < n; ++i)
            uzunluk = uzunluk << 8 | bayt(v, bas + i);
        bas += n;
    }
    if (uzunluk > quint64(v.size()) || quint64(bas) + uzunluk > quint64(v.size()))
        throw DerHatasi("DER uzunluğu taşıyor");
    e.bas = bas;
    e.son = bas + qsizetype(uzunluk);
    return e;
}

QList<Oge> cocuk(const QByteArray &v, const Oge &e)
{
    QList<Oge> liste;
    for (qsizetype p = e.bas; p < e.son;) {
        const Oge c = der(v, p);
        liste.append(c);
        p = c.son;
    }
    return liste;
}

const Oge &al(const QList<Oge> &liste, qsizetype i)
{
    if (i < 0 || i >= liste.size())
        throw DerHatasi("beklenen DER öğesi yok");
    return liste[i];
}

QString oid(const QByteArray &v, const Oge &e)
{
    if (e.son <= e.bas)
        return {};
    const uchar ilk = bayt(v, e.bas);
    QStringList yaylar{QString::number(ilk / 40), QString::number(ilk % 40)};
    quint64 deger = 0;
    for (qsizetype p = e.bas + 1; p < e.son; ++p) {
        const uchar b = bayt(v, p);
        deger = deger << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            yaylar.append(QString::number(deger));
            deger = 0;
        }
    }
    return yaylar.join(u'.');
}

QString cn(const QByteArray &v, const Oge &ad)
{
    QString sonuc;
    for (const Oge &rdn : cocuk(v, ad)) {
        for (const Oge &atv : cocuk(v, rdn)) {
            const QList<Oge> ikili = cocuk(v, atv);
            if (ikili.size() == 2 && ikili[0].etiket == 0x06 && oid(v, ikili[0]) == u"2.5.4.3")
                sonuc = QString::fromUtf8(v.mid(ikili[1].bas, ikili[1].son - ikili[1].bas));
        }
    }
    return sonuc;
}

std::optional<QDateTime> zaman(const QByteArray &v, const Oge &e)
{
    const QByteArray metin = v.mid(e.bas, e.son - e.bas);
    qsizetype rakam = 0;
    while (rakam < metin.size() && metin[rakam] >= '0' && metin[rakam] <= '9')
        ++rakam;
    if (rakam < 12)
        return std::nullopt;
    auto sayi = [&](qsizetype i, qsizetype n) { return metin.mid(i, n).toInt(); };
    int yil;
    qsizetype i;
    if (rakam >= 14) {
        yil = sayi(0, 4);
        i = 4;
    } else {
        const int yy = sayi(0, 2);
        yil = yy > 49 ? 1900 + yy : 2000 + yy;
        i = 2;
    }
    const QDateTime an(QDate(yil, sayi(i, 2), sayi(i + 2, 2)),
                       QTime(sayi(i + 4, 2), sayi(i + 6, 2), sayi(i + 8, 2)), Qt::UTC);
    if (!an.isValid())
        return std::nullopt;
    return an;
}

// The children of SignedData: ContentInfo's second child, [0], holds it.
QList<Oge> signedData(const QByteArray &v)
{
    const QList<Oge> bilgi = cocuk(v, der(v, 0));
    if (bilgi.size() < 2)
        throw DerHatasi("ContentInfo eksik");
    const QList<Oge> sarmal = cocuk(v, bilgi[1]);
    return cocuk(v, al(sarmal, 0));
}

ImzaBilgisi bilgiOku(const QByteArray &v)
{
    const QList<Oge> sd = signedData(v);
    const Oge *sertifikalar = nullptr;
    const Oge *imzacilar = nullptr;
    for (const Oge &e : sd) {
        if (e.etiket == 0xA0)
            sertifikalar = &e;
        else if (e.etiket == 0x31)
            imzacilar = &e;
    }
    if (!sertifikalar)
        throw DerHatasi("sertifika yok");

    const QList<Oge> sertifika = cocuk(v, al(cocuk(v, *sertifikalar), 0));
    const QList<Oge> tbs = cocuk(v, al(sertifika, 0));
    const qsizetype kayma = !tbs.isEmpty() && tbs[0].etiket == 0xA0 ? 1 : 0;
    ImzaBilgisi bilgi;
    bilgi.yayinci = cn(v, al(tbs, 2 + kayma));
    bilgi.imzaci = cn(v, al(tbs, 4 + kayma));

    if (!imzacilar)
        throw DerHatasi("imzacı bilgisi yok");
    for (const Oge &alan : cocuk(v, al(cocuk(v, *imzacilar), 0))) {
        if (alan.etiket != 0xA0)
            continue;
        for (const Oge &nitelik : cocuk(v, alan)) {
            const QList<Oge> parca = cocuk(v, nitelik);
            if (parca.size() >= 2 && oid(v, parca[0]) == u"1.2.840.113549.1.9.5")
                bilgi.zaman = zaman(v, al(cocuk(v, parca[1]), 0));
        }
    }
    return bilgi;
}

} // namespace

std::optional<ImzaBilgisi> imzaBilgisi(const std::optional<QByteArray> &veri)
{
    if (!veri || veri->size() < 16)
        return std::nullopt;
    try {
        return bilgiOku(*veri);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<ImzIcerik> imzCoz(const QByteArray &veri)
{
    const std::optional<ImzaBilgisi> bilgi = imzaBilgisi(veri);
    try {
        std::optional<QList<Oge>> icerikBilgisi;
        for (const Oge &e : signedData(veri)) {
            if (e.etiket != 0x30)
                continue;
            QList<Oge> ic = cocuk(veri, e);
            if (!ic.isEmpty() && ic[0].etiket == 0x06) {
                icerikBilgisi = std::move(ic);
                break;
            }
        }
        if (!icerikBilgisi)
            return std::nullopt;

        ImzIcerik sonuc;
        if (bilgi) {
            sonuc.imzaci = bilgi->imzaci;
            sonuc.zaman = bilgi->zaman;
        }
        if (icerikBilgisi->size() >= 2 && (*icerikBilgisi)[1].etiket == 0xA0) {
            const Oge ic = al(cocuk(veri, (*icerikBilgisi)[1]), 0);
            if (ic.etiket == 0x04) {
                sonuc.icerik = veri.mid(ic.bas, ic.son - ic.bas);
            } else if (ic.etiket == 0x24) {
                QByteArray birlesik;
                for (const Oge &parca : cocuk(veri, ic))
                    birlesik += QByteArrayView(veri).sliced(parca.bas, parca.son - parca.bas);
                sonuc.icerik = birlesik;
            }
        }
        return sonuc;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace mirvane
