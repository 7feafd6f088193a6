/*
 * Emulates a smart card at the APDU level. apdu hands a command to isle, which parses it and
 * dispatches to the SELECT, READ BINARY, VERIFY, MSE or PSO handler; zincirle may then split the
 * answer so that it is fetched by GET RESPONSE. State kept between calls is the current DF and EF,
 * PIN verification and try counter, the key chosen by MSE, a stored hash and pending response
 * data. Signing needs a successful VERIFY and an accepted MSE first; sifirla drops those but keeps
 * the try counter.
 */
#include "sanal_kart.h"

namespace sanal {
namespace {

constexpr quint16 tamam = 0x9000;

// DigestInfo of SHA-256: what a PSO CDS over a DigestInfo must carry.
const QByteArray sha256Onek = QByteArray::fromHex("3031300d060960864801650304020105000420");

// Remaining tries as 63Cx, e.g. 2 tries left gives 63C2; none left gives 6983.
quint16 kalanSw(int hak)
{
    return hak == 0 ? 0x6983 : quint16(0x63C0 | hak);
}

// 61xx tells how much GET RESPONSE can still fetch; 256 or more is written as 00, so 300 pending
// gives 6100 and 40 gives 6128.
quint16 devamSw(qsizetype kalan)
{
    return quint16(0x6100 | (kalan >= 256 ? 0 : kalan));
}

} // namespace

// The parent owns its children through unique_ptr; the returned raw pointer stays valid as the
// vector grows because only the pointers move. Duplicate ids are not rejected, and cocuk finds the
// first.
Dosya *Dosya::df_(quint16 kimlik, QByteArray adi)
{
    auto d = std::make_unique<Dosya>();
    d->fid = kimlik;
    d->df = true;
    d->ad = std::move(adi);
    d->ust = this;
    cocuklar.push_back(std::move(d));
    return cocuklar.back().get();
}

Dosya *Dosya::ef(quint16 kimlik, QByteArray veri)
{
    auto d = std::make_unique<Dosya>();
    d->fid = kimlik;
    d->icerik = std::move(veri);
    d->ust = this;
    cocuklar.push_back(std::move(d));
    return cocuklar.back().get();
}

Dosya *Dosya::cocuk(quint16 kimlik) const
{
    for (const auto &c : cocuklar) {
        if (c->fid == kimlik)
            return c.get();
    }
    return nullptr;
}

// Response bytes as sent: data, then SW1 and SW2.
QByteArray Yanit::bayt() const
{
    QByteArray b = veri;
    b.append(char(sw >> 8));
    b.append(char(sw & 0xFF));
    return b;
}

// The profile builds the tree from the certificate; the root is then forced to be DF 3F00 whatever
// the builder set. After a correct PIN the try count is reset to 3, whatever the starting hak.
SanalKart::SanalKart(Profil profil, Anahtar anahtar, QByteArray pin, int hak)
    : m_profil(std::move(profil)), m_anahtar(std::move(anahtar)), m_pin(std::move(pin)),
      m_hakSiniri(3), m_hak(hak)
{
    m_mf = m_profil.dosyalar(m_anahtar.sertifikaDer());
    m_mf->fid = 0x3F00;
    m_mf->df = true;
    sifirla();
}

// m_hak and m_dogrula6c are left alone, so a reset does not restore PIN tries.
void SanalKart::sifirla()
{
    m_df = m_mf.get();
    m_ef = nullptr;
    m_dogrulandi = false;
    m_seAnahtar.reset();
    m_ozet.clear();
    m_bekleyen.clear();
    m_sonsuz = false;
}

QByteArray SanalKart::apdu(const QByteArray &komut)
{
    return isle(komut).bayt();
}

// Parses short APDUs: 4 bytes has no data and no Le, 5 bytes is Le only, longer is Lc, data and an
// optional Le; any other length, or Lc 0, gives 6700. Le 00 means 256, and le stays -1 when
// absent.
Yanit SanalKart::isle(const QByteArray &komut)
{
    if (komut.size() < 4)
        return {{}, 0x6700};
    const auto b = [&](int i) { return quint8(komut[i]); };
    const quint8 cla = b(0), ins = b(1), p1 = b(2), p2 = b(3);
    QByteArray veri;
    bool veriVar = false;
    int le = -1;
    if (komut.size() == 5) {
        le = b(4) == 0 ? 256 : b(4);
    } else if (komut.size() > 5) {
        const int lc = b(4);
        if (lc == 0 || (komut.size() != 5 + lc && komut.size() != 6 + lc))
            return {{}, 0x6700};
        veri = komut.mid(5, lc);
        veriVar = true;
        if (komut.size() == 6 + lc)
            le = b(5 + lc) == 0 ? 256 : b(5 + lc);
    }
    if (cla != 0x00)
        return {{}, 0x6E00};

    // GET RESPONSE is handled before pending data is cleared, so only an unbroken run of GET
    // RESPONSE can drain it. Each call takes up to Le bytes; the last piece carries the SW of the
    // original answer.
    if (ins == 0xC0) {
        // After GET DATA 00FF on a chaining profile, every GET RESPONSE returns one byte and 6101
        // again, without end.
        if (m_sonsuz)
            return {QByteArray(1, char(0xAA)), 0x6101};
        if (m_bekleyen.isEmpty())
            return {{}, 0x6F00};
        const QByteArray parca = m_bekleyen.left(le < 0 ? 256 : le);
        m_bekleyen.remove(0, parca.size());
        return {parca, m_bekleyen.isEmpty() ? m_bekleyenSw : devamSw(m_bekleyen.size())};
    }
    // Any other command drops what was pending.
    m_bekleyen.clear();
    m_sonsuz = false;

    if (m_profil.zincirleme) {
        // Wrong length first: the card wants to be asked for what it has.
        if (ins == 0xB0 && (komut.size() == 4 || (komut.size() == 5 && b(4) == 0)) && m_ef) {
            const qsizetype konum = (p1 << 8) | p2;
            const qsizetype kalan = m_ef->icerik.size() - konum;
            if (kalan > 0)
                return {{}, quint16(0x6C00 | qMin<qsizetype>(kalan, 0x80))};
        }
        if (ins == 0xCA && p1 == 0x00 && p2 == 0xFF) {
            m_sonsuz = true;
            return {{}, 0x6101};
        }
    }

    Yanit y;
    switch (ins) {
    case 0xA4:
        y = sec(p1, p2, veri);
        break;
    case 0xB0:
        // A P1 with the top bit set is refused; otherwise P1 P2 form a 15-bit offset.
        y = (p1 & 0x80) ? Yanit{{}, 0x6A86} : okuIkili(quint16((p1 << 8) | p2), le < 0 ? 256 : le);
        break;
    case 0x20:
        y = p1 != 0 ? Yanit{{}, 0x6A86} : dogrula(p2, veri, veriVar);
        break;
    case 0x22:
        y = mse(p1, p2, veri);
        break;
    case 0x2A:
        y = pso(p1, p2, veri, veriVar);
        break;
    default:
        y = {{}, 0x6D00};
    }
    // Every handler answer, errors included, goes through chaining.
    return zincirle(y);
}

Yanit SanalKart::zincirle(Yanit y)
{
    // Answers of up to 16 bytes pass unchanged; a 40-byte answer returns the first 16 with 6118
    // and keeps 24, with the original SW, for GET RESPONSE.
    if (!m_profil.zincirleme || y.veri.size() <= 16)
        return y;
    m_bekleyen = y.veri.mid(16);
    m_bekleyenSw = y.sw;
    return {y.veri.left(16), devamSw(m_bekleyen.size())};
}

Yanit SanalKart::sec(quint8 p1, quint8 p2, const QByteArray &veri)
{
    // A profile that refuses security commands also has no selectable files.
    if (m_profil.imza == ImzaKurali::yok)
        return {{}, 0x6A82};
    if ((p1 == 0x08 || p1 == 0x09) && !m_profil.yolSecimi)
        return {{}, 0x6A86};
    const auto fidAt = [&](qsizetype i) {
        return quint16((quint8(veri[i]) << 8) | quint8(veri[i + 1]));
    };

    Dosya *bulunan = nullptr;
    switch (p1) {
    case 0x00:
        // No data or 3F00 selects the MF; otherwise a child of the current DF, the DF itself, its
        // parent, or a child of the parent is tried in that order.
        if (veri.isEmpty() || (veri.size() == 2 && fidAt(0) == 0x3F00)) {
            bulunan = m_mf.get();
        } else if (veri.size() == 2) {
            const quint16 f = fidAt(0);
            bulunan = m_df->cocuk(f);
            if (!bulunan && m_df->fid == f)
                bulunan = m_df;
            if (!bulunan && m_df->ust)
                bulunan = m_df->ust->fid == f ? m_df->ust : m_df->ust->cocuk(f);
        }
        break;
    case 0x01:
    case 0x02:
        if (veri.size() == 2) {
            bulunan = m_df->cocuk(fidAt(0));
            // P1 01 accepts only a DF child and 02 only an EF child.
            if (bulunan && bulunan->df != (p1 == 0x01))
                bulunan = nullptr;
        }
        break;
    case 0x04: {
        // Breadth-first over the whole tree, comparing the name of every named DF including the
        // MF; the first match in that order wins.
        std::vector<Dosya *> sira{m_mf.get()};
        for (std::size_t i = 0; i < sira.size() && !bulunan; ++i) {
            if (sira[i]->df && !sira[i]->ad.isEmpty() && sira[i]->ad == veri)
                bulunan = sira[i];
            for (const auto &c : sira[i]->cocuklar)
                sira.push_back(c.get());
        }
        break;
    }
    case 0x08:
    case 0x09:
        if (veri.size() >= 2 && veri.size() % 2 == 0) {
            bulunan = p1 == 0x08 ? m_mf.get() : m_df;
            // Each byte pair must name a child of a DF, so a path through an EF fails. 08 starts
            // at the MF and 09 at the current DF; the path does not include 3F00 itself.
            for (qsizetype i = 0; i < veri.size() && bulunan; i += 2)
                bulunan = bulunan->df ? bulunan->cocuk(fidAt(i)) : nullptr;
        }
        break;
    default:
        return {{}, 0x6A86};
    }
    if (!bulunan)
        return {{}, 0x6A82};
    // Selecting an EF also makes its parent the current DF, which later P1 00 searches start from.
    if (bulunan->df) {
        m_df = bulunan;
        m_ef = nullptr;
    } else {
        m_df = bulunan->ust;
        m_ef = bulunan;
    }
    // P2 0C asks for no FCP: empty data with 9000.
    if (p2 == 0x0C)
        return {};
    return fcp(bulunan);
}

Yanit SanalKart::fcp(const Dosya *d) const
{
    QByteArray ic;
    // FCP template 62: descriptor 38 for a DF and 01 for an EF, the file id, the DF name if any,
    // and for an EF the content size in two bytes.
    ic += QByteArray::fromHex("8201") + char(d->df ? 0x38 : 0x01);
    ic += QByteArray::fromHex("8302") + char(d->fid >> 8) + char(d->fid & 0xFF);
    if (d->df && !d->ad.isEmpty())
        ic += char(0x84) + char(d->ad.size()) + d->ad;
    if (!d->df)
        ic += QByteArray::fromHex("8002") + char(d->icerik.size() >> 8) +
              char(d->icerik.size() & 0xFF);
    return {char(0x62) + QByteArray(1, char(ic.size())) + ic, tamam};
}

Yanit SanalKart::okuIkili(quint16 konum, int le)
{
    if (!m_ef)
        return {{}, 0x6986};
    // An offset equal to the size is accepted and returns no data; mid shortens a read that runs
    // past the end.
    if (konum > m_ef->icerik.size())
        return {{}, 0x6B00};
    const QByteArray parca = m_ef->icerik.mid(konum, le);
    return {parca, tamam};
}

QByteArray SanalKart::kodlanmisPin() const
{
    QByteArray p = m_pin;
    // Pads up to pinUzunluk with FF or 00 according to pinKodu; plain ascii, or a PIN already long
    // enough, is sent as is.
    if (m_profil.pinUzunluk > p.size()) {
        if (m_profil.pinKodu == PinKodu::asciiFF)
            p.append(QByteArray(m_profil.pinUzunluk - p.size(), char(0xFF)));
        else if (m_profil.pinKodu == PinKodu::ascii00)
            p.append(QByteArray(m_profil.pinUzunluk - p.size(), '\0'));
    }
    return p;
}

Yanit SanalKart::dogrula(quint8 p2, const QByteArray &veri, bool veriVar)
{
    if (m_profil.imza == ImzaKurali::yok)
        return {{}, 0x6D00};
    // Checks run in order: wrong reference 6A88, blocked 6983, then a VERIFY without data reports
    // the state, 9000 if already verified, else the tries left.
    if (p2 != m_profil.pinRef)
        return {{}, 0x6A88};
    if (m_hak == 0)
        return {{}, 0x6983};
    if (!veriVar)
        return {{}, m_dogrulandi ? tamam : kalanSw(m_hak)};
    // Answers with the padded PIN's length without using a try.
    if (m_dogrula6c)
        return {{}, quint16(0x6C00 | quint8(kodlanmisPin().size()))};
    // Padded encodings demand exactly pinUzunluk bytes; a wrong length costs no try.
    if (m_profil.pinUzunluk > 0 && m_profil.pinKodu != PinKodu::ascii &&
        veri.size() != m_profil.pinUzunluk)
        return {{}, 0x6700};
    if (veri == kodlanmisPin()) {
        // A correct PIN restores the counter to m_hakSiniri; a wrong one clears verification and
        // takes one try, e.g. 3 down to 2 gives 63C2.
        m_hak = m_hakSiniri;
        m_dogrulandi = true;
        return {};
    }
    m_dogrulandi = false;
    --m_hak;
    return {{}, kalanSw(m_hak)};
}

Yanit SanalKart::mse(quint8 p1, quint8 p2, const QByteArray &veri)
{
    // Cleared first, so a refused MSE leaves no key selected and a later PSO answers 6985.
    m_seAnahtar.reset();
    const quint8 k = m_profil.anahtarRef;
    QByteArray beklenen;
    switch (m_profil.imza) {
    case ImzaKurali::yok:
        return {{}, 0x6D00};
    case ImzaKurali::mseCds:
        beklenen = QByteArray::fromHex("840100");
        beklenen[2] = char(k);
        break;
    case ImzaKurali::idprime:
    case ImzaKurali::algoritma:
        // For the idprime940-ec profile this gives 80 01 44 84 01 04; for gec-algoritma it gives
        // 80 01 F0 83 01 01, because its anahtarRef stays at the default 0x01.
        beklenen = QByteArray::fromHex("800100000100");
        beklenen[2] = char(m_profil.algoritma);
        beklenen[3] = char(m_profil.imza == ImzaKurali::idprime ? 0x84 : m_profil.etiket);
        beklenen[5] = char(k);
        break;
    }
    // The rule is checked before P1 P2, so a yok profile answers 6D00 whatever they are.
    if (p1 != 0x41 || p2 != 0xB6)
        return {{}, 0x6A86};
    if (veri != beklenen)
        return {{}, 0x6A80};
    m_seAnahtar = k;
    return {};
}

Yanit SanalKart::pso(quint8 p1, quint8 p2, const QByteArray &veri, bool veriVar)
{
    if (m_profil.imza == ImzaKurali::yok)
        return {{}, 0x6D00};
    // Only two PSO forms are known: HASH (90A0) and COMPUTE DIGITAL SIGNATURE (9E9A); anything
    // else is 6A86.
    const bool hash = p1 == 0x90 && p2 == 0xA0;
    const bool cds = p1 == 0x9E && p2 == 0x9A;
    if (!hash && !cds)
        return {{}, 0x6A86};
    // A verified PIN and an accepted MSE are both needed, and the PIN is checked first.
    if (!m_dogrulandi)
        return {{}, 0x6982};
    if (!m_seAnahtar)
        return {{}, 0x6985};

    if (m_profil.imza == ImzaKurali::idprime) {
        if (hash) {
            // HASH data must be 90 20 followed by 32 bytes, and those 32 are kept for the next
            // CDS.
            if (veri.size() != 34 || quint8(veri[0]) != 0x90 || quint8(veri[1]) != 0x20)
                return {{}, 0x6A80};
            m_ozet = veri.mid(2);
            return {};
        }
        // CDS must come without data and after a HASH; the stored hash is used once and then
        // cleared.
        if (veriVar || m_ozet.isEmpty())
            return {{}, 0x6A80};
        const QByteArray imza = m_anahtar.imzala(m_ozet);
        m_ozet.clear();
        return {imza, tamam};
    }
    // The other rules take no HASH and need the DigestInfo as CDS data: the 19-byte prefix plus a
    // 32-byte hash, 51 bytes in all.
    if (hash || !veriVar)
        return {{}, 0x6A86};
    if (veri.size() != sha256Onek.size() + 32 || !veri.startsWith(sha256Onek))
        return {{}, 0x6A80};
    // An EC key signs only the 32-byte hash; any other key type signs the whole DigestInfo.
    if (m_anahtar.tur() == Anahtar::Tur::ec)
        return {m_anahtar.imzala(veri.mid(sha256Onek.size())), tamam};
    return {m_anahtar.imzala(veri), tamam};
}

} // namespace sanal
