/*
 * Sends ISO 7816 commands to a smart card through an APDU channel and interprets the status words.
 * gonder is the single exit point: it splits each response into data and SW, and logs unless told
 * to stay quiet. Selection and reading helpers try several P1/P2 forms, because cards differ, and
 * the current KartDuzeni supplies the SELECT P1, paths, AID, DF chain and PIN reference. Most
 * helpers swallow non-removal errors into a status value or an empty result, while a card-removal
 * error (kartCikarildi) is always rethrown. Every command awaits its answer before the next is
 * sent.
 */
#include "kart.h"

#include "imza/der.h"
#include "kart_ic.h"
#include "kart_pkcs15.h"

using namespace Qt::StringLiterals;

namespace mirvane {

using kart_ic::bayt;
using kart_ic::kabul;
using kart_ic::x;

namespace {

// Long dumps show their first 40 bytes and the byte count.
QString kisalt(const QString &metin)
{
    // Hex text of up to 120 characters is kept. Longer text keeps 80 characters, which is 40
    // bytes, plus the total byte count. A 600-character dump becomes its first 80 characters
    // followed by "…(300 bayt)".
    if (metin.size() <= 120)
        return metin;
    return metin.left(80) + u"…("_s + QString::number(metin.size() / 2) + u" bayt)"_s;
}

QByteArray fidKomutu(int p1, int p2, const QByteArray &fid)
{
    // SELECT (INS A4) with Lc equal to the FID length. For example, p1 0x00, p2 0x0C and fid 3F00
    // give 00 A4 00 0C 02 3F 00.
    return bayt({0x00, 0xA4, p1, p2, int(fid.size())}) + fid;
}

QByteArray fidBaytlari(quint16 fid)
{
    // Big-endian: 0x5015 becomes 50 15.
    return bayt({fid >> 8, fid & 0xFF});
}

} // namespace

Kart::Kart(std::shared_ptr<ApduKanali> kanal, KartDuzeni duzen, KartGunlugu gunluk)
    : m_kanal(std::move(kanal)), m_duzen(std::move(duzen)), m_gunluk(std::move(gunluk))
{}

void Kart::yaz(const QString &satir) const
{
    if (m_gunluk)
        m_gunluk(satir);
}

QByteArray Kart::secKomutu(const QByteArray &fid) const
{
    // Uses the layout's SELECT P1 with P2 0x0C, which asks for no response data.
    return fidKomutu(m_duzen.secP1, 0x0C, fid);
}

QCoro::Task<Yanit> Kart::gonder(QByteArray komut, bool sessiz)
{
    const QByteArray r = co_await m_kanal->apdu(komut);
    // SW1 and SW2 are the last two bytes. For example, AA BB 90 00 gives veri AA BB and sw 0x9000.
    if (r.size() < 2)
        throw KartHatasi(u"karttan kısa yanıt"_s);
    Yanit y{r.left(r.size() - 2), quint16((quint8(r[r.size() - 2]) << 8) | quint8(r.back()))};
    if (!sessiz)
        yaz(u"> "_s + hex(komut) + u"\n< "_s + kisalt(hex(y.veri)) + u" SW="_s + x(y.sw, 4));
    co_return y;
}

QCoro::Task<Yanit> Kart::dene(QByteArray komut)
{
    QString hata;
    try {
        Yanit y = co_await gonder(std::move(komut));
        co_return y;
    } catch (const Hata &h) {
        // A removed card must end the whole operation, so it is rethrown. Other errors become the
        // status 0x6F00, which lets sec move on to its next candidate.
        if (kartCikarildi(h))
            throw;
        hata = h.mesaj();
    }
    yaz(u"  seçim hatası: "_s + hata);
    co_return Yanit{{}, 0x6F00};
}

QCoro::Task<std::optional<Yanit>> Kart::sec(QByteArray yol)
{
    QList<QByteArray> adaylar;
    // A single FID is tried with P1 00 or 02 and P2 00 or 0C. A longer path starting with 3F00 is
    // sent from the MF with P1 08 and the 3F00 removed; any other path is sent with P1 09.
    if (yol.size() == 2) {
        adaylar = {fidKomutu(0x00, 0x00, yol), fidKomutu(0x00, 0x0C, yol),
                   fidKomutu(0x02, 0x0C, yol), fidKomutu(0x02, 0x00, yol)};
    } else {
        int p1 = 0x09;
        QByteArray kalan = yol;
        if (yol.startsWith(bayt({0x3F, 0x00}))) {
            kalan = yol.mid(2);
            p1 = 0x08;
        }
        adaylar = {fidKomutu(p1, 0x00, kalan), fidKomutu(p1, 0x0C, kalan)};
    }
    for (const QByteArray &komut : adaylar) {
        const Yanit y = co_await dene(komut);
        if (kabul(y.sw))
            co_return y;
    }
    // Paths of up to two bytes cannot be walked FID by FID, so a failure here is final.
    if (yol.size() < 3)
        co_return std::nullopt;
    // One FID at a time; a trailing odd byte is ignored.
    std::optional<Yanit> son;
    // For example, 3F00 5015 4401 becomes sec(3F00), sec(5015), sec(4401). The last answer is
    // returned, and the first failing step ends the walk.
    for (qsizetype i = 0; i + 1 < yol.size(); i += 2) {
        son = co_await sec(yol.mid(i, 2));
        if (!son)
            co_return std::nullopt;
    }
    co_return son;
}

QCoro::Task<> Kart::mfSec()
{
    const QByteArray komut = fidKomutu(0x00, 0x0C, bayt({0x3F, 0x00}));
    // The answer is neither logged nor checked. Only a transport error from gonder can come out.
    co_await gonder(komut, true);
}

QCoro::Task<bool> Kart::uygulamaSec()
{
    // The layout is copied, so a duzenAyarla while this coroutine is suspended does not change the
    // steps already chosen.
    const KartDuzeni d = m_duzen;
    if (d.aid) {
        const QByteArray &aid = *d.aid;
        const QByteArray kisa = bayt({0x00, 0xA4, 0x04, 0x0C, int(aid.size())}) + aid;
        const QByteArray uzun =
            bayt({0x00, 0xA4, 0x04, 0x00, int(aid.size())}) + aid + bayt({0x00});
        // P2 0C asks for no FCI. If that is not answered with exactly 9000, the P2 00 form with Le
        // 00 is tried, and any kabul status is then accepted.
        Yanit y = co_await gonder(kisa);
        if (y.sw != 0x9000)
            y = co_await gonder(uzun);
        if (!kabul(y.sw))
            co_return false;
    } else {
        co_await mfSec();
    }
    // Each DF in the chain must answer exactly 9000; unlike the AID step, a 61xx or 62xx status
    // fails here.
    for (const quint16 fid : d.dfYolu) {
        const Yanit y = co_await gonder(fidKomutu(d.secP1, 0x0C, fidBaytlari(fid)));
        if (y.sw != 0x9000)
            co_return false;
    }
    co_return true;
}

QCoro::Task<QByteArray> Kart::oku(int enFazla)
{
    QByteArray sonuc;
    // READ BINARY puts the offset in P1/P2. For example, a 300-byte file read in 256-byte chunks
    // takes offsets 0 and 256. enFazla limits the next offset, not the result: with enFazla 600
    // and full 256-byte chunks, 768 bytes come back.
    for (int konum = 0; konum < enFazla;) {
        const QByteArray komut = bayt({0x00, 0xB0, (konum >> 8) & 0xFF, konum & 0xFF, 0x00});
        // Only the first chunk is logged.
        const Yanit y = co_await gonder(komut, konum != 0);
        sonuc += y.veri;
        // A chunk shorter than 128 bytes is taken as the end of the file.
        if (y.sw != 0x9000 || y.veri.isEmpty() || y.veri.size() < 128)
            break;
        konum += int(y.veri.size());
    }
    co_return sonuc;
}

QCoro::Task<std::optional<QByteArray>> Kart::dosyaOku(QByteArray fid)
{
    // The layout's SELECT form is tried first, then P1 02. Only an exact 9000 counts, and an empty
    // read is reported as absent.
    const QByteArray birinci = secKomutu(fid);
    const QByteArray ikinci = fidKomutu(0x02, 0x0C, fid);
    bool secildi = false;
    try {
        const Yanit y = co_await gonder(birinci);
        secildi = y.sw == 0x9000;
        if (!secildi) {
            const Yanit y2 = co_await gonder(ikinci);
            secildi = y2.sw == 0x9000;
        }
    } catch (const Hata &h) {
        if (kartCikarildi(h))
            throw;
        secildi = false;
    }
    if (!secildi)
        co_return std::nullopt;
    QByteArray veri;
    try {
        veri = co_await oku(4096);
    } catch (const Hata &h) {
        if (kartCikarildi(h))
            throw;
        co_return std::nullopt;
    }
    if (veri.isEmpty())
        co_return std::nullopt;
    co_return veri;
}

QCoro::Task<QByteArray> Kart::sertifikaOku()
{
    const QByteArray yol = m_duzen.sertifikaYolu;
    quint16 sw = 0;
    bool secildi = false;
    // A two-byte path is one SELECT that must answer 9000. A longer path goes through sec, where
    // any kabul status is enough, and an absent result is reported as 6A82.
    if (yol.size() == 2) {
        const QByteArray komut = secKomutu(yol);
        const Yanit y = co_await gonder(komut);
        sw = y.sw;
        secildi = sw == 0x9000;
    } else {
        const std::optional<Yanit> y = co_await sec(yol);
        sw = y ? y->sw : 0x6A82;
        secildi = kabul(sw);
    }
    if (!secildi)
        throw KartHatasi(u"sertifika dosyası seçilemedi (SW "_s + x(sw, 4) + u")"_s);

    QByteArray d = co_await oku(6000);
    // Compressed form: 01 00, two length bytes, a zlib stream.
    if (d.size() >= 5 && d[0] == 0x01 && d[1] == 0x00)
        d = Pkcs15::zlibAc(d.mid(4));
    // The data must start with a DER SEQUENCE tag. It is cut to the end of that first element,
    // which drops any bytes the file holds after the certificate.
    if (d.size() >= 4 && quint8(d[0]) == 0x30)
        co_return d.left(Der::oku(d, 0).son);
    throw KartHatasi(u"sertifika okunamadı"_s);
}

QCoro::Task<std::optional<int>> Kart::kalanHak()
{
    if (!m_duzen.hakOkunur)
        co_return std::nullopt;
    // VERIFY without data asks for the PIN state without spending a try.
    const QByteArray komut = bayt({0x00, 0x20, 0x00, m_duzen.pinRef});
    quint16 sw = 0;
    try {
        const Yanit y = co_await gonder(komut);
        sw = y.sw;
    } catch (const Hata &h) {
        if (kartCikarildi(h))
            throw;
        co_return std::nullopt;
    }
    // 63Cx gives x tries, so 63C3 gives 3. 6983 and 6984 give 0. 9000 gives the value 99 the
    // header describes, and any other status gives absent.
    if ((sw & 0xFFF0) == 0x63C0)
        co_return sw & 0x000F;
    if (sw == 0x6983 || sw == 0x6984)
        co_return 0;
    if (sw == 0x9000)
        co_return 99;
    co_return std::nullopt;
}

QCoro::Task<quint16> Kart::pinGonder(const PinBaytlari &pin)
{
    const int ref = m_duzen.pinRef;
    const auto n = int(pin.size());
    // The command carries the PIN: a buffer of its own, wiped on every path.
    // The channel gets a view of it, so no copy of the PIN is made.
    PinKomutu komut;
    // Lc is the PIN length. The log line below repeats only this header and the length.
    komut.ekle(bayt({0x00, 0x20, 0x00, ref, n}));
    komut.ekle(QByteArrayView(pin.data(), pin.size()));
    const Yanit y = co_await gonder(komut.gorunum(), true);
    komut.sil();
    yaz(u"> 002000"_s + x(ref) + x(n) + u"… (PIN, "_s + QString::number(n) + u" bayt) < SW="_s +
        x(y.sw, 4));
    co_return y.sw;
}

QCoro::Task<> Kart::yokla()
{
    const QByteArray &yol = m_duzen.sertifikaYolu;
    // A two-byte certificate path is selected directly; any other path uses the MF instead. The
    // answer is ignored.
    const QByteArray komut = secKomutu(yol.size() == 2 ? yol : bayt({0x3F, 0x00}));
    co_await gonder(komut, true);
}

QCoro::Task<> Kart::ozelAnahtarDizini()
{
    // SELECT of 2F01 with P1 00, independent of the layout's P1. The result is only logged.
    const QByteArray komut = bayt({0x00, 0xA4, 0x00, 0x0C, 0x02, 0x2F, 0x01});
    QString hata;
    try {
        const Yanit y = co_await gonder(komut);
        if (y.sw == 0x9000) {
            const QByteArray dizin = co_await oku(600);
            yaz(u"PrKDF 2F01 = "_s + hex(dizin));
        }
        co_return;
    } catch (const Hata &h) {
        if (kartCikarildi(h))
            throw;
        hata = h.mesaj();
    }
    yaz(u"PrKDF okunamadı: "_s + hata);
}

} // namespace mirvane
