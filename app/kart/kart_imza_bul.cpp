// The search for a signing command the card accepts. Cards of one family
// differ in how they want to be told to sign; instead of a table per card,
// a fixed list of forms is tried and every answer checked against the
// certificate, so that only a verified signature ever leaves here.
#include "kart.h"
#include "kart_ic.h"

using namespace Qt::StringLiterals;

namespace mirvane {

using kart_ic::bayt;
using kart_ic::x;

namespace {

// One named signing form. Its commands are sent in order, and the data of the last answer is taken
// as the signature.
struct Bicim {
    QString ad;
    QList<QByteArray> komutlar;
};

struct MseSecimi {
    QString ad;
    // An absent command means the form is sent without a preceding MSE.
    std::optional<QByteArray> komut;
};

QByteArray mse(int p1, int p2, int etiket, int k)
{
    // MSE SET with one data object of tag etiket holding the key reference. For example, mse(0x41,
    // 0xB6, 0x84, 0x01) gives 00 22 41 B6 03 84 01 01.
    return bayt({0x00, 0x22, p1, p2, 0x03, etiket, 0x01, k});
}

QByteArray mseAlgoritma(int a, int etiket, int k)
{
    // Adds an algorithm reference object (tag 80, value a) before the key object, which gives Lc
    // 06.
    return bayt({0x00, 0x22, 0x41, 0xB6, 0x06, 0x80, 0x01, a, etiket, 0x01, k});
}

QByteArray psoCds(const QByteArray &veri)
{
    // PSO: COMPUTE DIGITAL SIGNATURE with Le 00. The Lc is a single byte, so veri must be at most
    // 255 bytes.
    return bayt({0x00, 0x2A, 0x9E, 0x9A, int(veri.size())}) + veri + bayt({0x00});
}

// The data-less CDS that follows a PSO HASH, which has already put the hash on the card.
const QByteArray psoCdsVerisiz = bayt({0x00, 0x2A, 0x9E, 0x9A, 0x00});

class ImzaArama {
public:
    ImzaArama(Kart &kart, QByteArray digestInfo, QByteArray ozet,
              std::function<QString(const QByteArray &)> cozucu,
              std::function<bool(const QByteArray &)> dogrulayici,
              std::function<QCoro::Task<bool>()> pinYenile)
        : m_kart(kart), m_digestInfo(std::move(digestInfo)), m_ozet(std::move(ozet)),
          m_cozucu(std::move(cozucu)), m_dogrulayici(std::move(dogrulayici)),
          m_pinYenile(std::move(pinYenile)), m_bicimler(bicimler())
    {}

    QCoro::Task<std::optional<QByteArray>> calistir();

private:
    QCoro::Task<std::optional<QByteArray>> idprimeEvresi(const KartDuzeni &d);
    QCoro::Task<std::optional<QByteArray>> sabitBicimler(int k, bool ilkAnahtar);
    QCoro::Task<std::optional<QByteArray>> algoritmaTaramasi(QList<int> anahtarlar);
    QCoro::Task<std::optional<QByteArray>> dene(QString etiket, std::optional<QByteArray> mse,
                                                QList<QByteArray> komutlar);
    QList<Bicim> bicimler() const;
    bool dogrula(const QByteArray &imza) const;
    QString coz(const QByteArray &imza) const;

    Kart &m_kart;
    QByteArray m_digestInfo;
    QByteArray m_ozet;
    std::function<QString(const QByteArray &)> m_cozucu;
    std::function<bool(const QByteArray &)> m_dogrulayici;
    std::function<QCoro::Task<bool>()> m_pinYenile;
    QList<Bicim> m_bicimler; // the signing forms, in the order they are tried
    // Set once a PIN renewal fails; after that every remaining attempt returns at once.
    bool m_durdu = false;
};

QList<Bicim> ImzaArama::bicimler() const
{
    return {
        {u"DigestInfo"_s, {psoCds(m_digestInfo)}},
        {u"özet"_s, {psoCds(m_ozet)}},
        {u"PSO:HASH+CDS"_s,
         {bayt({0x00, 0x2A, 0x90, 0xA0, 0x22, 0x90, 0x20}) + m_ozet, psoCdsVerisiz}},
    };
}

// A verifier or decoder that chokes on a garbage answer must not end the search.
bool ImzaArama::dogrula(const QByteArray &imza) const
{
    try {
        // With no verifier set, no answer is ever accepted.
        return m_dogrulayici && m_dogrulayici(imza);
    } catch (const Hata &) {
        return false;
    }
}

QString ImzaArama::coz(const QByteArray &imza) const
{
    try {
        return m_cozucu ? m_cozucu(imza) : QString();
    } catch (const Hata &h) {
        // A decoding error's text is logged in place of the decoded block.
        return h.mesaj();
    }
}

QCoro::Task<std::optional<QByteArray>>
ImzaArama::dene(QString etiket, std::optional<QByteArray> mse, QList<QByteArray> komutlar)
{
    // A second round happens only after a 6982 answer followed by a successful PIN renewal. A
    // second 6982 drops this form but lets the search go on.
    for (int tur = 0; tur < 2; ++tur) {
        if (m_durdu)
            co_return std::nullopt;
        m_kart.yaz(u"· deneme: "_s + etiket);
        if (mse) {
            const Yanit y = co_await m_kart.gonder(*mse);
            // A rejected MSE ends this form at once, with no retry.
            if (y.sw != 0x9000)
                co_return std::nullopt;
        }
        Yanit son;
        // Sending stops at the first non-9000 answer. With an empty list, son keeps sw 0 and is
        // rejected below.
        for (const QByteArray &komut : komutlar) {
            son = co_await m_kart.gonder(komut);
            if (son.sw != 0x9000)
                break;
        }
        if (son.sw == 0x6982) {
            if (tur > 0)
                co_return std::nullopt;
            bool yenilendi = false;
            if (m_pinYenile)
                yenilendi = co_await m_pinYenile();
            if (yenilendi)
                continue;
            m_durdu = true;
            m_kart.yaz(u"  PIN yeniden doğrulanamadı; denemeler durduruldu."_s);
            co_return std::nullopt;
        }
        // Answers shorter than 64 bytes are dropped before the verifier runs.
        if (son.sw != 0x9000 || son.veri.size() < 64)
            co_return std::nullopt;
        if (dogrula(son.veri)) {
            m_kart.yaz(u"  ✓ imza doğrulandı ("_s + etiket + u")"_s);
            co_return son.veri;
        }
        m_kart.yaz(u"  imza doğrulanmadı; çözülen blok: "_s + coz(son.veri));
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

// IDPrime cards: the algorithm MSE, PSO HASH and PSO CDS with every key
// candidate.
QCoro::Task<std::optional<QByteArray>> ImzaArama::idprimeEvresi(const KartDuzeni &d)
{
    const int n = int(m_ozet.size());
    // For example, with a 32-byte hash: 00 2A 90 A0 22 90 20, the hash, then the length byte 20 as
    // the last byte.
    const QByteArray psoHash = bayt({0x00, 0x2A, 0x90, 0xA0, n + 2, 0x90, n}) + m_ozet + bayt({n});
    const QList<QByteArray> komutlar{psoHash, psoCdsVerisiz};
    // The layout's key comes first, then its candidates, with no duplicate removal. Algorithms 42
    // and 44 are each tried per key, and a signature or a stop ends the phase.
    for (const int k : QList<int>{d.anahtarRef} + d.anahtarAdaylari) {
        for (const int a : {0x42, 0x44}) {
            const QString etiket = u"IDPrime · alg "_s + x(a) + u" · anahtar "_s + x(k);
            const auto imza = co_await dene(etiket, mseAlgoritma(a, 0x84, k), komutlar);
            if (imza || m_durdu)
                co_return imza;
        }
    }
    m_kart.yaz(u"IDPrime yolu imza vermedi; genel biçimler deneniyor."_s);
    co_return std::nullopt;
}

// Every MSE choice with every signing form for one key, then INTERNAL
// AUTHENTICATE. "MSE yok" only for the first key.
QCoro::Task<std::optional<QByteArray>> ImzaArama::sabitBicimler(int k, bool ilkAnahtar)
{
    QList<MseSecimi> mseler;
    // The no-MSE attempt is only for the first key, so it is not repeated for every key. That
    // gives up to 18 attempts for the first key and 15 for each other key before INTERNAL
    // AUTHENTICATE.
    if (ilkAnahtar)
        mseler.append({u"MSE yok"_s, std::nullopt});
    mseler += {
        {u"MSE 41B6/84"_s, mse(0x41, 0xB6, 0x84, k)}, {u"MSE 41B6/83"_s, mse(0x41, 0xB6, 0x83, k)},
        {u"MSE C3"_s, bayt({0x00, 0x22, 0xC3, k})},   {u"MSE 81B6/84"_s, mse(0x81, 0xB6, 0x84, k)},
        {u"MSE F1B6/84"_s, mse(0xF1, 0xB6, 0x84, k)},
    };
    for (const MseSecimi &m : mseler) {
        for (const Bicim &b : m_bicimler) {
            const QString etiket = m.ad + u" · anahtar "_s + x(k) + u" · "_s + b.ad;
            const auto imza = co_await dene(etiket, m.komut, b.komutlar);
            if (imza || m_durdu)
                co_return imza;
        }
    }
    // INTERNAL AUTHENTICATE (INS 88) with the DigestInfo and the key reference in P2.
    const QByteArray ic =
        bayt({0x00, 0x88, 0x00, k, int(m_digestInfo.size())}) + m_digestInfo + bayt({0x00});
    const QList<QByteArray> icKomutlari{ic};
    const QString etiket = u"iç doğrulama · anahtar "_s + x(k);
    const auto imza = co_await dene(etiket, std::nullopt, icKomutlari);
    co_return imza;
}

// The quiet scan: every algorithm reference with both key tags; only an MSE
// the card accepts is logged and followed by the first two forms.
QCoro::Task<std::optional<QByteArray>> ImzaArama::algoritmaTaramasi(QList<int> anahtarlar)
{
    m_kart.yaz(u"· algoritma referansı taraması"_s);
    for (const int k : anahtarlar) {
        for (const int t : {0x84, 0x83}) {
            // Each key takes 512 silent MSE commands: 256 algorithm values times two key tags.
            // Rejected ones are skipped without logging.
            for (int a = 0x00; a <= 0xFF; ++a) {
                if (m_durdu)
                    co_return std::nullopt;
                const QByteArray komut = mseAlgoritma(a, t, k);
                quint16 sw = 0;
                bool koptu = false;
                try {
                    const Yanit y = co_await m_kart.gonder(komut, true);
                    sw = y.sw;
                } catch (const Hata &h) {
                    if (kartCikarildi(h))
                        throw;
                    koptu = true;
                }
                // A non-removal transport error ends the whole scan rather than continuing with
                // the next value.
                if (koptu)
                    co_return std::nullopt;
                if (sw != 0x9000)
                    continue;
                m_kart.yaz(u"  MSE kabul: alg "_s + x(a) + u" etiket "_s + x(t) + u" anahtar "_s +
                           x(k));
                // Only the DigestInfo and raw-hash forms. dene re-sends the accepted MSE before
                // each of them. m_durdu is checked again at the top of the next iteration.
                for (const Bicim &b : m_bicimler.mid(0, 2)) {
                    const QString etiket = u"alg "_s + x(a) + u"/"_s + x(t) + u" · anahtar "_s +
                                           x(k) + u" · "_s + b.ad;
                    const auto imza = co_await dene(etiket, komut, b.komutlar);
                    if (imza)
                        co_return imza;
                }
            }
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ImzaArama::calistir()
{
    const KartDuzeni d = m_kart.duzen();
    if (d.imzaYolu == ImzaYolu::idprime) {
        const auto imza = co_await idprimeEvresi(d);
        if (imza || m_durdu)
            co_return imza;
    }
    QList<int> anahtarlar;
    // The keys are de-duplicated with order kept. For example, anahtarRef 0x81 and candidates
    // {0x02, 0x01} give [0x81, 0x01, 0x02].
    for (const int k : QList<int>{d.anahtarRef, 0x01, 0x81} + d.anahtarAdaylari) {
        if (!anahtarlar.contains(k))
            anahtarlar.append(k);
    }
    for (qsizetype i = 0; i < anahtarlar.size(); ++i) {
        const auto imza = co_await sabitBicimler(anahtarlar[i], i == 0);
        // A stop set by a failed PIN renewal also skips the algorithm scan.
        if (imza || m_durdu)
            co_return imza;
    }
    const auto imza = co_await algoritmaTaramasi(anahtarlar);
    co_return imza;
}

} // namespace

QCoro::Task<std::optional<QByteArray>>
Kart::imzaBul(QByteArray digestInfo, QByteArray ozet,
              std::function<QString(const QByteArray &)> cozucu,
              std::function<bool(const QByteArray &)> dogrulayici,
              std::function<QCoro::Task<bool>()> pinYenile)
{
    // The search object lives only in this coroutine frame, and it holds a reference to this Kart.
    ImzaArama arama(*this, std::move(digestInfo), std::move(ozet), std::move(cozucu),
                    std::move(dogrulayici), std::move(pinYenile));
    std::optional<QByteArray> imza = co_await arama.calistir();
    co_return imza;
}

} // namespace mirvane
