// Working out a card's layout from what it keeps in public files: its PKCS#15
// directory, or an IDPrime card's container directory. No PIN is asked.
#include "imza_kabi_der.h"
#include "kart.h"
#include "kart_ic.h"
#include "kart_pkcs15.h"

using namespace Qt::StringLiterals;

namespace mirvane {

using kart_ic::bayt;
using kart_ic::x;

QCoro::Task<bool> Kart::konumSec(KartDuzeni yoklama, KartDuzeni asil)
{
    m_duzen = std::move(yoklama);
    bool secildi = false;
    try {
        secildi = co_await uygulamaSec();
    } catch (const Hata &h) {
        if (kartCikarildi(h)) {
            m_duzen = asil;
            throw;
        }
        secildi = false;
    }
    m_duzen = std::move(asil);
    co_return secildi;
}

QCoro::Task<std::optional<QByteArray>> Kart::dizinOku(KartDuzeni yoklama, KartDuzeni asil,
                                                      QByteArray yol)
{
    co_await konumSec(std::move(yoklama), std::move(asil));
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

QCoro::Task<std::optional<KartDuzeni>> Kart::kesfet()
{
    yaz(u"── PKCS#15 keşfi (PIN istemez) ──"_s);
    const KartDuzeni d0 = m_duzen;
    struct Konum {
        QString ad;
        std::optional<QByteArray> aid;
        QList<quint16> dfYolu;
    };
    const Konum konumlar[] = {
        {u"AID PKCS#15"_s, Uyum::pkcs15Aid, {}},
        {u"MF/5015"_s, std::nullopt, {0x5015}},
        {u"MF/3D01"_s, std::nullopt, {0x3D01}},
        {u"MF/DF01"_s, std::nullopt, {0xDF01}},
    };
    for (const Konum &konum : konumlar) {
        KartDuzeni yoklama = Uyum::akis252();
        yoklama.ad = konum.ad;
        yoklama.aid = konum.aid;
        yoklama.dfYolu = konum.dfYolu;
        yoklama.sertifikaYolu = bayt({0x3F, 0x00});
        yoklama.hakOkunur = true;
        const bool secildi = co_await konumSec(yoklama, d0);
        if (!secildi)
            continue;
        const QByteArray odfYolu = bayt({0x50, 0x31});
        const std::optional<QByteArray> odfBaytlari = co_await dosyaOku(odfYolu);
        if (!odfBaytlari)
            continue;
        const QMap<int, QList<QByteArray>> odf = Pkcs15::odf(*odfBaytlari);

        QList<SertifikaGirdisi> sertifikalar;
        QList<PinGirdisi> pinler;
        QList<AnahtarGirdisi> ozel, acik;
        for (const QByteArray &yol : odf.value(4)) {
            const auto b = co_await dizinOku(yoklama, d0, yol);
            if (b)
                sertifikalar += Pkcs15::cdf(*b);
        }
        for (const QByteArray &yol : odf.value(8)) {
            const auto b = co_await dizinOku(yoklama, d0, yol);
            if (b)
                pinler += Pkcs15::aodf(*b);
        }
        for (const QByteArray &yol : odf.value(0)) {
            const auto b = co_await dizinOku(yoklama, d0, yol);
            if (b)
                ozel += Pkcs15::anahtarDf(*b);
        }
        for (const QByteArray &yol : odf.value(1)) {
            const auto b = co_await dizinOku(yoklama, d0, yol);
            if (b)
                acik += Pkcs15::anahtarDf(*b);
        }
        yaz(u"CDF: %1 sertifika · AODF: %2 PIN · PrKDF: %3 · PuKDF: %4"_s.arg(sertifikalar.size())
                .arg(pinler.size())
                .arg(ozel.size())
                .arg(acik.size()));

        const QList<AnahtarGirdisi> anahtarlar = ozel + acik;
        std::optional<AnahtarGirdisi> anahtar;
        for (const AnahtarGirdisi &a : anahtarlar) {
            if ((a.kullanim & (0x04 | 0x200)) && (a.ref || a.yol)) {
                anahtar = a;
                break;
            }
        }
        if (!anahtar && !anahtarlar.isEmpty())
            anahtar = anahtarlar.first();

        std::optional<SertifikaGirdisi> sertifika;
        for (const SertifikaGirdisi &s : sertifikalar) {
            if (s.yol && s.kimlik && anahtar && anahtar->kimlik &&
                hex(*s.kimlik) == hex(*anahtar->kimlik)) {
                sertifika = s;
                break;
            }
        }
        for (const SertifikaGirdisi &s : sertifikalar) {
            if (!sertifika && s.yol)
                sertifika = s;
        }
        if (!sertifika)
            continue;

        std::optional<PinGirdisi> pin;
        for (const PinGirdisi &p : pinler) {
            if (!(p.bayraklar & (0x80 | 0x40))) {
                pin = p;
                break;
            }
        }

        KartDuzeni sonuc;
        sonuc.ad = u"PKCS#15 ("_s + konum.ad + u")"_s;
        sonuc.dfYolu = konum.dfYolu;
        sonuc.aid = konum.aid;
        sonuc.sertifikaYolu = *sertifika->yol;
        sonuc.pinRef = pin ? pin->ref : 0x81;
        sonuc.anahtarRef = 0x01;
        if (anahtar)
            sonuc.anahtarRef =
                anahtar->ref.value_or(Pkcs15::yoldanRef(anahtar->yol).value_or(0x01));
        sonuc.pinBicimi = pin ? pin->bicim() : PinBicimi::ascii;
        sonuc.pinUzunluk = pin ? pin->saklananUzunluk : 0;
        sonuc.hakOkunur = true;
        sonuc.secP1 = 0x00;
        sonuc.imzaYolu = ImzaYolu::genel;
        yaz(u"Keşif sonucu: sertifika "_s + hex(sonuc.sertifikaYolu) + u" · PIN ref "_s +
            x(sonuc.pinRef) + u" ("_s + pinBicimiAdi(sonuc.pinBicimi) + u", "_s +
            QString::number(sonuc.pinUzunluk) + u") · anahtar "_s + x(sonuc.anahtarRef));
        m_duzen = sonuc;
        co_return sonuc;
    }
    yaz(u"PKCS#15 dizini bulunamadı."_s);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> Kart::idprimeOku(quint16 fid)
{
    const QByteArray f = bayt({fid >> 8, fid & 0xFF});
    const QByteArray komut = secKomutu(f);
    const Yanit y = co_await gonder(komut);
    if (y.sw != 0x9000) {
        const std::optional<Yanit> secim = co_await sec(f);
        if (!secim)
            co_return std::nullopt;
    }
    QByteArray veri;
    try {
        veri = co_await oku(8192);
    } catch (const Hata &h) {
        if (kartCikarildi(h))
            throw;
        co_return std::nullopt;
    }
    if (veri.isEmpty())
        co_return std::nullopt;
    co_return veri;
}

QCoro::Task<std::optional<KartDuzeni>> Kart::idprimeKesfet(QString model)
{
    yaz(u"── IDPrime keşfi ("_s + model + u"; PIN istemez) ──"_s);
    const KartDuzeni d0 = m_duzen;
    const KartDuzeni sablon = Uyum::idprimeSablon(model);
    m_duzen = sablon;
    QString hata;
    try {
        const bool secildi = co_await uygulamaSec();
        if (!secildi) {
            yaz(u"IDPrime uygulaması (AID) seçilemedi"_s);
            m_duzen = d0;
            co_return std::nullopt;
        }
        std::optional<QMap<int, int>> harita;
        if (model.startsWith(u"940")) {
            const auto b = co_await idprimeOku(0x0005);
            if (b) {
                harita.emplace();
                for (qsizetype i = 0; i + 8 <= b->size(); i += 8) {
                    if (b->at(i) != 0)
                        harita->insert(quint8(b->at(i + 2)), quint8(b->at(i + 1)));
                }
                QStringList girdiler;
                for (auto it = harita->cbegin(); it != harita->cend(); ++it)
                    girdiler.append(QString::number(it.key()) + u"→"_s + x(it.value()));
                yaz(u"Anahtar eşlemesi: "_s + girdiler.join(u", "_s));
            }
        }
        const auto dizinBaytlari = co_await idprimeOku(0x0101);
        if (!dizinBaytlari) {
            yaz(u"IDPrime dizini (0101) okunamadı"_s);
            m_duzen = d0;
            co_return std::nullopt;
        }
        const QList<IdPrimeGirdi> dizin = Pkcs15::idprimeDizin(*dizinBaytlari);
        QStringList adlar;
        for (const IdPrimeGirdi &g : dizin)
            adlar.append(g.dosyaAdi + u"@"_s + x(g.fid, 4));
        yaz(u"IDPrime dizini: "_s + QString::number(dizin.size()) + u" girdi · "_s +
            adlar.join(u", "_s));

        const IdPrimeGirdi *sertifika = nullptr;
        for (const IdPrimeGirdi &g : dizin) {
            if ((g.dosyaAdi.startsWith(u"kxc") || g.dosyaAdi.startsWith(u"ksc")) &&
                g.dizin.startsWith(u"mscp")) {
                sertifika = &g;
                break;
            }
        }
        if (!sertifika) {
            yaz(u"dizinde sertifika yok"_s);
            m_duzen = d0;
            co_return std::nullopt;
        }

        const int c = sertifika->no();
        QList<int> adaylar;
        if (harita && harita->contains(c))
            adaylar.append(harita->value(c));
        adaylar += Uyum::idprimeAnahtar(model, c);
        adaylar += {c + 0xF7, 2 * c + 0x11, 2 * c + 0x10, c + 0x41, c + 0x31, c + 0x56};
        QList<int> tekil;
        for (const int k : adaylar) {
            if (!tekil.contains(k))
                tekil.append(k);
        }

        KartDuzeni sonuc = sablon;
        sonuc.dfYolu = {};
        sonuc.sertifikaYolu = bayt({sertifika->fid >> 8, sertifika->fid & 0xFF});
        sonuc.anahtarRef = tekil.first();
        sonuc.anahtarAdaylari = tekil.mid(1);
        sonuc.hakOkunur = true;
        sonuc.imzaYolu = ImzaYolu::idprime;
        QStringList anahtarlar;
        for (const int k : tekil)
            anahtarlar.append(x(k));
        yaz(u"IDPrime sonucu: sertifika "_s + x(sertifika->fid, 4) + u" ("_s + sertifika->dosyaAdi +
            u") · PIN ref 11 · anahtar adayları "_s + anahtarlar.join(u", "_s));
        m_duzen = sonuc;
        co_return sonuc;
    } catch (const Hata &h) {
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
