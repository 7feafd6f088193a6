// Working out a card's layout from what it keeps in public files: its PKCS#15
// directory, or an IDPrime card's container directory. No PIN is asked.
#include "imza/der.h"
#include "kart.h"
#include "kart_ic.h"
#include "kart_pkcs15.h"

using namespace Qt::StringLiterals;

namespace mirvane {

using kart_ic::bayt;
using kart_ic::x;

namespace {

// Where a PKCS#15 application may sit.
struct Konum {
    // Shown in the log and in the found layout's name, as "PKCS#15 (ad)".
    QString ad;
    // Set only for the AID location. The three MF locations carry a DF path instead.
    std::optional<QByteArray> aid;
    QList<quint16> dfYolu;
};

// Selecting a location: its name, AID and DF path on top of the AKİS layout.
KartDuzeni yoklamaDuzeni(const Konum &konum)
{
    // Starts from the AKİS layout, so every other field has a working value. konumSec installs
    // this layout only while uygulamaSec runs, then puts the caller's layout back.
    KartDuzeni d = Uyum::akis252();
    d.ad = konum.ad;
    d.aid = konum.aid;
    d.dfYolu = konum.dfYolu;
    d.sertifikaYolu = bayt({0x3F, 0x00});
    d.hakOkunur = true;
    return d;
}

// The first signing key that can be referred to, else the first key.
std::optional<AnahtarGirdisi> anahtarSec(const QList<AnahtarGirdisi> &anahtarlar)
{
    for (const AnahtarGirdisi &a : anahtarlar) {
        // 0x04 and 0x200 are flags 2 and 9 of the usage BIT STRING as bitler numbers them (sign
        // and nonRepudiation in PKCS#15). The key must also have a reference or a path, since
        // pkcs15Duzeni derives its reference from one of them.
        if ((a.kullanim & (0x04 | 0x200)) && (a.ref || a.yol))
            return a;
    }
    // With no key entries, the certificate is chosen without a key ID and the key reference falls
    // back to 0x01.
    if (anahtarlar.isEmpty())
        return std::nullopt;
    return anahtarlar.first();
}

// The certificate of the key, else the first certificate with a path.
std::optional<SertifikaGirdisi> sertifikaSec(const QList<SertifikaGirdisi> &sertifikalar,
                                             const std::optional<AnahtarGirdisi> &anahtar)
{
    // Comparing IDs as hex text is the same as comparing the bytes. Only certificates with a path
    // qualify, because pkcs15Duzeni reads the path without checking it.
    if (anahtar && anahtar->kimlik) {
        for (const SertifikaGirdisi &s : sertifikalar) {
            if (s.yol && s.kimlik && hex(*s.kimlik) == hex(*anahtar->kimlik))
                return s;
        }
    }
    // Fallback when no certificate matches the key's ID, or there is no key or ID.
    for (const SertifikaGirdisi &s : sertifikalar) {
        if (s.yol)
            return s;
    }
    return std::nullopt;
}

// The user's PIN: neither the SO PIN nor an unblocking PIN.
std::optional<PinGirdisi> pinSec(const QList<PinGirdisi> &pinler)
{
    for (const PinGirdisi &p : pinler) {
        // 0x80 and 0x40 are flags 7 and 6 as bitler numbers them, the SO-PIN and unblocking-PIN
        // flags. The first PIN without either flag wins.
        if (!(p.bayraklar & (0x80 | 0x40)))
            return p;
    }
    return std::nullopt;
}

// A PIN reference or length that no card uses is refused before it reaches
// a VERIFY (a reference is one byte) or the PIN encoder.
void pinDenetle(const PinGirdisi &pin)
{
    // The reference must fit the one-byte P2 of VERIFY, so e.g. 0x181 is refused.
    if (pin.ref < 0 || pin.ref > 0xFF)
        throw KartHatasi(u"kartın PKCS#15 dizinindeki PIN tanımı geçersiz (PIN referansı %1)"_s.arg(
            quint32(pin.ref)));
    // The stored length may range from 0 up to pinEnFazla (64), the capacity of PinBaytlari.
    if (pin.saklananUzunluk < 0 || pin.saklananUzunluk > pinEnFazla)
        throw KartHatasi(u"kartın PKCS#15 dizinindeki PIN tanımı geçersiz (PIN uzunluğu %1 bayt; "
                         u"en çok %2)"_s.arg(quint32(pin.saklananUzunluk))
                             .arg(pinEnFazla));
}

// Builds a fresh layout, not the AKİS one, so fields not set here keep KartDuzeni's defaults. It
// needs sertifika.yol to be set, which sertifikaSec ensures.
KartDuzeni pkcs15Duzeni(const Konum &konum, const SertifikaGirdisi &sertifika,
                        const std::optional<AnahtarGirdisi> &anahtar,
                        const std::optional<PinGirdisi> &pin)
{
    if (pin)
        pinDenetle(*pin);
    KartDuzeni d;
    d.ad = u"PKCS#15 ("_s + konum.ad + u")"_s;
    d.dfYolu = konum.dfYolu;
    d.aid = konum.aid;
    d.sertifikaYolu = *sertifika.yol;
    // Without an AODF PIN entry, reference 0x81, the ASCII format and length 0 are used.
    d.pinRef = pin ? pin->ref : 0x81;
    d.anahtarRef = 0x01;
    if (anahtar)
        d.anahtarRef = anahtar->ref.value_or(Pkcs15::yoldanRef(anahtar->yol).value_or(0x01));
    d.pinBicimi = pin ? pin->bicim() : PinBicimi::ascii;
    d.pinUzunluk = pin ? pin->saklananUzunluk : 0;
    d.hakOkunur = true;
    d.secP1 = 0x00;
    d.imzaYolu = ImzaYolu::genel;
    return d;
}

// IDPrime key candidates for container c: the key map's, the model's, then
// every rule the models use; each once, in the order found.
QList<int> idprimeAdaylari(const std::optional<QMap<int, int>> &harita, const QString &model, int c)
{
    QList<int> adaylar;
    if (harita && harita->contains(c))
        adaylar.append(harita->value(c));
    adaylar += Uyum::idprimeAnahtar(model, c);
    // Fixed rules that are always appended; for c = 2 they add 0xF9, 0x15, 0x14, 0x43, 0x33 and
    // 0x58. The list is therefore never empty, and idprimeBul can take first().
    adaylar += {c + 0xF7, 2 * c + 0x11, 2 * c + 0x10, c + 0x41, c + 0x31, c + 0x56};
    QList<int> tekil;
    // Duplicates are removed keeping the first occurrence, so a value from an earlier source keeps
    // its higher rank.
    for (const int k : adaylar) {
        if (!tekil.contains(k))
            tekil.append(k);
    }
    return tekil;
}

// The first certificate file of the "mscp" directory.
std::optional<IdPrimeGirdi> idprimeSertifikasi(const QList<IdPrimeGirdi> &dizin)
{
    for (const IdPrimeGirdi &g : dizin) {
        // The first match in directory order wins, and both name prefixes count equally.
        if ((g.dosyaAdi.startsWith(u"kxc") || g.dosyaAdi.startsWith(u"ksc")) &&
            g.dizin.startsWith(u"mscp"))
            return g;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<bool> Kart::konumSec(KartDuzeni yoklama, KartDuzeni asil)
{
    // The probe layout is in force only while uygulamaSec runs. asil is put back on each path
    // below, and a card removal is rethrown after that.
    m_duzen = std::move(yoklama);
    bool secildi = false;
    try {
        secildi = co_await uygulamaSec();
    } catch (const Hata &h) {
        if (kartCikarildi(h)) {
            m_duzen = asil;
            throw;
        }
        // Any other card error counts as this location being absent, so kesfet moves on to the
        // next one.
        secildi = false;
    }
    m_duzen = std::move(asil);
    co_return secildi;
}

QCoro::Task<std::optional<QByteArray>> Kart::dizinOku(KartDuzeni yoklama, KartDuzeni asil,
                                                      QByteArray yol)
{
    // Re-selects the location before every directory file, so each path is read from the probed
    // location.
    co_await konumSec(std::move(yoklama), std::move(asil));
    // A two-byte path is a single file ID and is read with dosyaOku. A longer path is selected
    // with sec, and at most 4096 bytes are read from it.
    if (yol.size() == 2) {
        const std::optional<QByteArray> dosya = co_await dosyaOku(yol);
        co_return dosya;
    }
    const std::optional<Yanit> secim = co_await sec(yol);
    if (!secim)
        co_return std::nullopt;
    const QByteArray veri = co_await oku(4096);
    co_return veri;
}

QCoro::Task<std::optional<Pkcs15Dizini>> Kart::dizinleriOku(KartDuzeni yoklama, KartDuzeni asil)
{
    // The ODF at 5031 is read relative to the location kesfet has just selected. No ODF means
    // there is no PKCS#15 directory here.
    const QByteArray odfYolu = bayt({0x50, 0x31});
    const std::optional<QByteArray> odfBaytlari = co_await dosyaOku(odfYolu);
    if (!odfBaytlari)
        co_return std::nullopt;
    const QMap<int, QList<QByteArray>> odf = Pkcs15::odf(*odfBaytlari);
    Pkcs15Dizini d;
    // ODF kinds read: 4 certificates, 8 PIN objects, 0 private keys, 1 public keys, and no other
    // kinds. A directory file that can't be read is skipped, which leaves its list shorter.
    for (const QByteArray &yol : odf.value(4)) {
        const auto b = co_await dizinOku(yoklama, asil, yol);
        if (b)
            d.sertifikalar += Pkcs15::cdf(*b);
    }
    for (const QByteArray &yol : odf.value(8)) {
        const auto b = co_await dizinOku(yoklama, asil, yol);
        if (b)
            d.pinler += Pkcs15::aodf(*b);
    }
    for (const QByteArray &yol : odf.value(0)) {
        const auto b = co_await dizinOku(yoklama, asil, yol);
        if (b)
            d.ozelAnahtarlar += Pkcs15::anahtarDf(*b);
    }
    for (const QByteArray &yol : odf.value(1)) {
        const auto b = co_await dizinOku(yoklama, asil, yol);
        if (b)
            d.acikAnahtarlar += Pkcs15::anahtarDf(*b);
    }
    co_return d;
}

QCoro::Task<std::optional<KartDuzeni>> Kart::kesfet()
{
    yaz(u"── PKCS#15 keşfi (PIN istemez) ──"_s);
    // d0 is the layout to return to. Each probe restores it, and it stays in force when no
    // location works.
    const KartDuzeni d0 = m_duzen;
    // Tried in order. The first location that selects, has an ODF and lists a certificate with a
    // path wins.
    const Konum konumlar[] = {
        {u"AID PKCS#15"_s, Uyum::pkcs15Aid, {}},
        {u"MF/5015"_s, std::nullopt, {0x5015}},
        {u"MF/3D01"_s, std::nullopt, {0x3D01}},
        {u"MF/DF01"_s, std::nullopt, {0xDF01}},
    };
    for (const Konum &konum : konumlar) {
        const KartDuzeni yoklama = yoklamaDuzeni(konum);
        const bool secildi = co_await konumSec(yoklama, d0);
        if (!secildi)
            continue;
        const std::optional<Pkcs15Dizini> dizin = co_await dizinleriOku(yoklama, d0);
        if (!dizin)
            continue;
        yaz(u"CDF: %1 sertifika · AODF: %2 PIN · PrKDF: %3 · PuKDF: %4"_s
                .arg(dizin->sertifikalar.size())
                .arg(dizin->pinler.size())
                .arg(dizin->ozelAnahtarlar.size())
                .arg(dizin->acikAnahtarlar.size()));

        // Private keys come first in the list, so a usable private key is preferred over a public
        // one.
        const auto anahtar = anahtarSec(dizin->ozelAnahtarlar + dizin->acikAnahtarlar);
        const auto sertifika = sertifikaSec(dizin->sertifikalar, anahtar);
        // A location whose directories list no certificate with a path is passed over, even when
        // keys and PINs were found.
        if (!sertifika)
            continue;
        const KartDuzeni sonuc = pkcs15Duzeni(konum, *sertifika, anahtar, pinSec(dizin->pinler));
        yaz(u"Keşif sonucu: sertifika "_s + hex(sonuc.sertifikaYolu) + u" · PIN ref "_s +
            x(sonuc.pinRef) + u" ("_s + pinBicimiAdi(sonuc.pinBicimi) + u", "_s +
            QString::number(sonuc.pinUzunluk) + u") · anahtar "_s + x(sonuc.anahtarRef));
        // Only a complete result replaces the current layout.
        m_duzen = sonuc;
        co_return sonuc;
    }
    yaz(u"PKCS#15 dizini bulunamadı."_s);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> Kart::idprimeOku(quint16 fid)
{
    // E.g. fid 0x0101 becomes the bytes 01 01.
    const QByteArray f = bayt({fid >> 8, fid & 0xFF});
    const QByteArray komut = secKomutu(f);
    const Yanit y = co_await gonder(komut);
    // The raw SELECT is tried first. Only when the card does not answer 9000 is the selection
    // retried through sec.
    if (y.sw != 0x9000) {
        const std::optional<Yanit> secim = co_await sec(f);
        if (!secim)
            co_return std::nullopt;
    }
    QByteArray veri;
    // A read error other than card removal leaves veri empty, and that is reported as no file.
    try {
        veri = co_await oku(8192);
    } catch (const Hata &h) {
        if (kartCikarildi(h))
            throw;
    }
    if (veri.isEmpty())
        co_return std::nullopt;
    co_return veri;
}

QCoro::Task<std::optional<QMap<int, int>>> Kart::idprimeHaritasi()
{
    const auto b = co_await idprimeOku(0x0005);
    if (!b)
        co_return std::nullopt;
    // Records of 8 bytes: in use, key reference, container number.
    QMap<int, int> harita;
    // Only whole 8-byte records are read, so a trailing partial record is dropped. A later record
    // for the same container replaces an earlier one. E.g. the record 01 23 02 maps container 2 to
    // key 0x23.
    for (qsizetype i = 0; i + 8 <= b->size(); i += 8) {
        if (b->at(i) != 0)
            harita.insert(quint8(b->at(i + 2)), quint8(b->at(i + 1)));
    }
    QStringList girdiler;
    for (auto it = harita.cbegin(); it != harita.cend(); ++it)
        girdiler.append(QString::number(it.key()) + u"→"_s + x(it.value()));
    yaz(u"Anahtar eşlemesi: "_s + girdiler.join(u", "_s));
    co_return harita;
}

QCoro::Task<std::optional<KartDuzeni>> Kart::idprimeBul(QString model)
{
    // m_duzen already holds the model's template, installed by idprimeKesfet, and the result is
    // built on a copy of it.
    const KartDuzeni sablon = m_duzen;
    const bool secildi = co_await uygulamaSec();
    if (!secildi) {
        yaz(u"IDPrime uygulaması (AID) seçilemedi"_s);
        co_return std::nullopt;
    }
    std::optional<QMap<int, int>> harita;
    // Only models whose name starts with 940 read the key map from file 0005.
    if (model.startsWith(u"940")) {
        std::optional<QMap<int, int>> okunan = co_await idprimeHaritasi();
        harita = std::move(okunan);
    }
    const auto dizinBaytlari = co_await idprimeOku(0x0101);
    if (!dizinBaytlari) {
        yaz(u"IDPrime dizini (0101) okunamadı"_s);
        co_return std::nullopt;
    }
    const QList<IdPrimeGirdi> dizin = Pkcs15::idprimeDizin(*dizinBaytlari);
    QStringList adlar;
    for (const IdPrimeGirdi &g : dizin)
        adlar.append(g.dosyaAdi + u"@"_s + x(g.fid, 4));
    yaz(u"IDPrime dizini: "_s + QString::number(dizin.size()) + u" girdi · "_s +
        adlar.join(u", "_s));

    const std::optional<IdPrimeGirdi> sertifika = idprimeSertifikasi(dizin);
    if (!sertifika) {
        yaz(u"dizinde sertifika yok"_s);
        co_return std::nullopt;
    }
    // The container number comes from the certificate file name, e.g. ksc01 gives 1.
    const QList<int> adaylar = idprimeAdaylari(harita, model, sertifika->no());
    KartDuzeni sonuc = sablon;
    // The certificate file is addressed by its file ID alone, with no DF path.
    sonuc.dfYolu = {};
    sonuc.sertifikaYolu = bayt({sertifika->fid >> 8, sertifika->fid & 0xFF});
    // The top candidate becomes the key reference, and the rest stay as fallbacks in ranked order.
    sonuc.anahtarRef = adaylar.first();
    sonuc.anahtarAdaylari = adaylar.mid(1);
    sonuc.hakOkunur = true;
    sonuc.imzaYolu = ImzaYolu::idprime;
    QStringList anahtarlar;
    for (const int k : adaylar)
        anahtarlar.append(x(k));
    yaz(u"IDPrime sonucu: sertifika "_s + x(sertifika->fid, 4) + u" ("_s + sertifika->dosyaAdi +
        u") · PIN ref 11 · anahtar adayları "_s + anahtarlar.join(u", "_s));
    co_return sonuc;
}

QCoro::Task<std::optional<KartDuzeni>> Kart::idprimeKesfet(QString model)
{
    yaz(u"── IDPrime keşfi ("_s + model + u"; PIN istemez) ──"_s);
    const KartDuzeni d0 = m_duzen;
    // The model's template must be in force before idprimeBul runs, since it selects the
    // application with it and copies it.
    m_duzen = Uyum::idprimeSablon(model);
    QString hata;
    try {
        const std::optional<KartDuzeni> sonuc = co_await idprimeBul(model);
        // A found layout stays in force, and nullopt puts d0 back.
        m_duzen = sonuc.value_or(d0);
        co_return sonuc;
    } catch (const Hata &h) {
        // Card removal restores d0 and is rethrown. Any other card error is logged below, after
        // which d0 is restored.
        if (kartCikarildi(h)) {
            m_duzen = d0;
            throw;
        }
        hata = h.mesaj();
    }
    yaz(u"IDPrime keşfi hatası: "_s + hata);
    m_duzen = d0;
    co_return std::nullopt;
}

} // namespace mirvane
