// Card answers as a card might give them, to the directory parsers and to
// everything that reads a card before the PIN: PKCS#15 and IDPrime
// discovery and the preparation with its certificate read. Nothing may
// crash, hang or allocate without bound; a discovered layout must be one the
// PIN encoder and VERIFY can carry; a failed discovery leaves the layout.
//
// Input: one header byte, then records of a 2-byte big-endian length and
// that many bytes. Header bit 0 set: the records are the card's answers in
// the order commands come (then 6A82 for ever). Clear: each record is a
// file, its first two bytes its FID and the rest its content, and the card
// answers SELECT and READ BINARY from them. Bits 1–2 pick the ATR (card
// family) for the preparation.
#include "fuzz_ortak.h"
#include "imza/der.h"
#include "kart/kart_hazirla.h"
#include "kart/kart_pkcs15.h"

#include <QCoreApplication>
#include <QMap>

using namespace mirvane;

namespace {

struct Girdi {
    bool sirali = false;
    int atrSecimi = 0;
    QList<QByteArray> kayitlar;
};

Girdi coz(const QByteArray &b)
{
    Girdi g;
    if (b.isEmpty())
        return g;
    g.sirali = quint8(b[0]) & 1;
    g.atrSecimi = (quint8(b[0]) >> 1) & 3;
    for (qsizetype p = 1; p + 2 <= b.size();) {
        const qsizetype n = (qsizetype(quint8(b[p])) << 8) | quint8(b[p + 1]);
        p += 2;
        g.kayitlar.append(b.mid(p, n));
        p += n;
    }
    return g;
}

QByteArray sw(quint16 s)
{
    QByteArray b;
    b.append(char(s >> 8));
    b.append(char(s & 0xFF));
    return b;
}

// The answers in the order given.
class SiraliKanal : public ApduKanali {
public:
    explicit SiraliKanal(QList<QByteArray> yanitlar) : m_yanitlar(std::move(yanitlar)) {}

    QCoro::Task<QByteArray> apdu(QByteArray) override
    {
        co_return m_sira < m_yanitlar.size() ? m_yanitlar[m_sira++] : sw(0x6A82);
    }

private:
    QList<QByteArray> m_yanitlar;
    qsizetype m_sira = 0;
};

// A file system in one flat name space: a path selects its last FID; an AID,
// the MF and FIDs without content (DFs) are accepted.
class DosyaKanali : public ApduKanali {
public:
    explicit DosyaKanali(const QList<QByteArray> &kayitlar)
    {
        for (const QByteArray &k : kayitlar) {
            if (k.size() >= 2)
                m_dosyalar.insert(quint16((quint8(k[0]) << 8) | quint8(k[1])), k.mid(2));
        }
    }

    QCoro::Task<QByteArray> apdu(QByteArray k) override { co_return yanitla(k); }

private:
    QByteArray yanitla(const QByteArray &k)
    {
        if (k.size() < 4)
            return sw(0x6700);
        const quint8 ins = quint8(k[1]);
        if (ins == 0xA4) {
            const QByteArray veri = k.mid(5, k.size() > 4 ? quint8(k[4]) : 0);
            if (quint8(k[2]) == 0x04)
                return sw(0x9000);
            if (veri.size() < 2)
                return sw(0x6A82);
            const auto fid = quint16((quint8(veri[veri.size() - 2]) << 8) | quint8(veri.back()));
            const auto d = m_dosyalar.constFind(fid);
            if (fid == 0x3F00 || (d != m_dosyalar.cend() && d->isEmpty()))
                return sw(0x9000);
            if (d == m_dosyalar.cend())
                return sw(0x6A82);
            m_secili = fid;
            return sw(0x9000);
        }
        if (ins == 0xB0 && k.size() >= 4) {
            const int konum = (quint8(k[2]) << 8) | quint8(k[3]);
            const int le = k.size() >= 5 && k[4] != 0 ? quint8(k[4]) : 256;
            return m_dosyalar.value(m_secili).mid(konum, le) + sw(0x9000);
        }
        if (ins == 0x20)
            return sw(0x63C3);
        return sw(0x6D00);
    }

    QMap<quint16, QByteArray> m_dosyalar;
    quint16 m_secili = 0;
};

std::shared_ptr<ApduKanali> kanal(const Girdi &g)
{
    if (g.sirali)
        return std::make_shared<SiraliKanal>(g.kayitlar);
    return std::make_shared<DosyaKanali>(g.kayitlar);
}

template <typename T> struct Sonuc {
    std::optional<T> deger;
    bool hata = false;
};

template <typename T> QCoro::Task<> yakala(QCoro::Task<T> is, Sonuc<T> *sonuc)
{
    try {
        T deger = co_await std::move(is);
        sonuc->deger = std::move(deger);
    } catch (const Hata &) {
        // The card and signature errors are the expected failures; anything
        // else goes on and ends the run.
        sonuc->hata = true;
    }
}

// QCoro's waitFor never returns when the awaited task throws: the task is
// run here by hand. The scripted channels answer at once, so it is done
// before it is handed back; the event loop is only a safety net.
template <typename T> Sonuc<T> calistir(QCoro::Task<T> is)
{
    Sonuc<T> sonuc;
    QCoro::Task<> t = yakala(std::move(is), &sonuc);
    for (int i = 0; !t.isReady() && i < 1000; ++i)
        QCoreApplication::processEvents();
    FUZZ_DENETLE(t.isReady(), "kart işlemi bitmedi");
    return sonuc;
}

void duzenDenetle(const KartDuzeni &d)
{
    FUZZ_DENETLE(d.pinUzunluk >= 0 && d.pinUzunluk <= pinEnFazla,
                 "PIN uzunluğu PIN biçimlerinin sınırı dışında");
    FUZZ_DENETLE(d.pinRef >= 0 && d.pinRef <= 0xFF, "PIN referansı bir bayta sığmıyor");
    const PinBaytlari pin = d.pinKodla(u"123456");
    FUZZ_DENETLE(pin.size() >= 6 || d.pinBicimi == PinBicimi::bcd, "PIN kısaldı");
}

void ayristiricilar(const QByteArray &b)
{
    Pkcs15::tlvler(b);
    Pkcs15::odf(b);
    Pkcs15::cdf(b);
    Pkcs15::aodf(b);
    Pkcs15::anahtarDf(b);
    Pkcs15::idprimeDizin(b);
    for (const IdPrimeGirdi &g : Pkcs15::idprimeDizin(b))
        g.no();
    try {
        const QByteArray acik = Pkcs15::zlibAc(b);
        FUZZ_DENETLE(acik.size() <= 17 * 1024 * 1024, "açılan sertifika sınırı aşıyor");
    } catch (const Hata &) {
    }
}

const char *const atrler[] = {
    "3B9F978131FE4580655443D3230231C073F62180810552", // AKİS 2.5.2
    "3B7F96000080318065B0855956FB120FFE829000",       // IDPrime 940
    "3B00",                                           // unknown: PKCS#15
    "3B7F96000080318065B084413DF6120FFE829000",       // IDPrime 3810
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQtHazirla();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const Girdi g =
        coz(QByteArray(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut)));
    for (const QByteArray &k : g.kayitlar)
        ayristiricilar(k);

    {
        Kart kart(kanal(g), Uyum::akis252());
        const auto s = calistir(kart.kesfet());
        if (s.deger && *s.deger) {
            duzenDenetle(**s.deger);
            FUZZ_DENETLE(kart.duzen() == **s.deger, "keşif sonucu karta geçmedi");
        } else {
            FUZZ_DENETLE(kart.duzen() == Uyum::akis252(), "başarısız keşif düzeni değiştirdi");
        }
    }
    {
        Kart kart(kanal(g), Uyum::akis252());
        const auto s = calistir(kart.idprimeKesfet(QStringLiteral("940")));
        FUZZ_DENETLE(!s.hata, "IDPrime keşfi hata verdi");
        if (s.deger && *s.deger)
            duzenDenetle(**s.deger);
        else
            FUZZ_DENETLE(kart.duzen() == Uyum::akis252(), "başarısız keşif düzeni değiştirdi");
    }
    {
        const KartProfili profil = Uyum::kartBul(hexCoz(QString::fromLatin1(atrler[g.atrSecimi])));
        const auto s = calistir(kartHazirla(kanal(g), profil, {}));
        if (s.deger) {
            duzenDenetle(s.deger->kart->duzen());
            FUZZ_DENETLE(!s.deger->sertifika.isEmpty() && quint8(s.deger->sertifika[0]) == 0x30,
                         "sertifika DER değil");
        }
    }
    return 0;
}
