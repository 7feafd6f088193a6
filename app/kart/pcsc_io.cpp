// The system's only road to a smart card. The platform library (winscard.dll
// on Windows, libpcsclite.so.1 elsewhere) is bound at run time, so the program
// starts without it; every blocking call runs on a worker thread.
#include "pcsc_io.h"

#include <QCoro/QCoroFuture>
#include <QLibrary>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <winscard.h>
// On Windows the function pointer types below must carry the library's calling convention, or
// calls through the resolved pointers would use the wrong one. Elsewhere the macro expands to
// nothing.
#define PCSC_CAGRI WINAPI
using OkuyucuDurumu = SCARD_READERSTATEA;
#else
#include <winscard.h>
#define PCSC_CAGRI
using OkuyucuDurumu = SCARD_READERSTATE;
#endif

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr quint32 kartYokOkuyucu = 0x8010002E; // SCARD_E_NO_READERS_AVAILABLE
constexpr quint32 kartSifirlandi = 0x80100068; // SCARD_W_RESET_CARD
constexpr DWORD paylasimli = 2;                // SCARD_SHARE_SHARED
constexpr DWORD t0VeyaT1 = 3;                  // SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1
constexpr DWORD kartiBirak = 0;                // SCARD_LEAVE_CARD
constexpr DWORD kartiSifirla = 1;              // SCARD_RESET_CARD

using KurF = LONG(PCSC_CAGRI *)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT);
using BirakF = LONG(PCSC_CAGRI *)(SCARDCONTEXT);
using ListeF = LONG(PCSC_CAGRI *)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD);
using BaglanF = LONG(PCSC_CAGRI *)(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD);
using KopF = LONG(PCSC_CAGRI *)(SCARDHANDLE, DWORD);
using IsBaslaF = LONG(PCSC_CAGRI *)(SCARDHANDLE);
using IsBitirF = LONG(PCSC_CAGRI *)(SCARDHANDLE, DWORD);
using GonderF = LONG(PCSC_CAGRI *)(SCARDHANDLE, LPCSCARD_IO_REQUEST, LPCBYTE, DWORD,
                                   LPSCARD_IO_REQUEST, LPBYTE, LPDWORD);
using DurumF = LONG(PCSC_CAGRI *)(SCARDHANDLE, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using YenidenF = LONG(PCSC_CAGRI *)(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD);
using DegisimF = LONG(PCSC_CAGRI *)(SCARDCONTEXT, DWORD, OkuyucuDurumu *, DWORD);

// The binding: one per worker thread, each function looked up on first use.
class Pcsc {
public:
    // Each thread gets its own binding, so workers never share the lazily filled pointers and no
    // locking is needed. A pool thread that expires takes its binding with it, and the next thread
    // loads the library again.
    static Pcsc &ac()
    {
        thread_local Pcsc baglanti;
        return baglanti;
    }

    KurF kur() { return bagla(m_kur, "SCardEstablishContext", false); }
    BirakF birak() { return bagla(m_birak, "SCardReleaseContext", false); }
    ListeF liste() { return bagla(m_liste, "SCardListReaders", true); }
    BaglanF baglan() { return bagla(m_baglan, "SCardConnect", true); }
    KopF kop() { return bagla(m_kop, "SCardDisconnect", false); }
    IsBaslaF isBasla() { return bagla(m_isBasla, "SCardBeginTransaction", false); }
    IsBitirF isBitir() { return bagla(m_isBitir, "SCardEndTransaction", false); }
    GonderF gonder() { return bagla(m_gonder, "SCardTransmit", false); }
    DurumF durum() { return bagla(m_durum, "SCardStatus", true); }
    YenidenF yeniden() { return bagla(m_yeniden, "SCardReconnect", false); }
    DegisimF degisim() { return bagla(m_degisim, "SCardGetStatusChange", true); }

private:
#ifdef Q_OS_WIN
    Pcsc() : m_kitaplik(u"winscard"_s), m_ek("A") {}
#else
    // pcsc-lite has no "A" entry points.
    Pcsc() : m_kitaplik(u"pcsclite"_s, 1) {}
#endif

    // Returns the cached pointer when it is already set. Otherwise it loads the library, resolves
    // temel, plus m_ek when metinli is set, and caches the result in yuva. On Windows
    // "SCardListReaders" becomes "SCardListReadersA"; elsewhere m_ek is empty. Both failures throw
    // KartHatasi, so every accessor of this class can throw.
    template <typename F> F bagla(F &yuva, const char *temel, bool metinli)
    {
        if (yuva)
            return yuva;
        if (!m_kitaplik.isLoaded() && !m_kitaplik.load())
            throw KartHatasi(u"PC/SC kitaplığı yüklenemedi: "_s + m_kitaplik.errorString());
        const QByteArray ad = QByteArray(temel) + (metinli ? m_ek : QByteArray());
        yuva = reinterpret_cast<F>(m_kitaplik.resolve(ad.constData()));
        if (!yuva)
            throw KartHatasi(u"PC/SC işlevi bulunamadı: "_s + QString::fromLatin1(ad));
        return yuva;
    }

    QLibrary m_kitaplik;
    QByteArray m_ek;
    KurF m_kur = nullptr;
    BirakF m_birak = nullptr;
    ListeF m_liste = nullptr;
    BaglanF m_baglan = nullptr;
    KopF m_kop = nullptr;
    IsBaslaF m_isBasla = nullptr;
    IsBitirF m_isBitir = nullptr;
    GonderF m_gonder = nullptr;
    DurumF m_durum = nullptr;
    YenidenF m_yeniden = nullptr;
    DegisimF m_degisim = nullptr;
};

// Known codes get Turkish text. Any other code is shown in upper-case hex after the prefix, so an
// unlisted code still reaches the user intact.
QString hataAciklamasi(quint32 kod)
{
    switch (kod) {
    case 0x8010000A:
        return u"zaman aşımı"_s;
    case 0x8010000B:
        return u"kart başka bir program tarafından kullanılıyor"_s;
    case 0x8010000C:
        return u"okuyucuda kart yok"_s;
    case 0x8010001D:
        return u"akıllı kart hizmeti çalışmıyor (Windows: \"Akıllı Kart\" hizmeti; Linux: pcscd)"_s;
    case 0x8010002E:
        return u"kart okuyucu bulunamadı (takılı değil ya da sürücüsü kurulu değil)"_s;
    case 0x80100066:
        return u"kart yanıt vermiyor"_s;
    case 0x80100067:
        return u"kart elektrik almıyor"_s;
    case 0x80100068:
        return u"kart sıfırlandı"_s;
    case 0x80100069:
        return u"kart çıkarıldı"_s;
    default:
        return u"PC/SC hatası 0x"_s + QString::number(kod, 16).toUpper();
    }
}

// Zero is success. Any other value is cut to quint32 so that it compares equal to the quint32
// constants whatever the width of LONG. It is then thrown as PcscHatasi, keeping the code for
// callers such as apduSaglam and kartCikarildi.
void denetle(LONG kod, const QString &baglam)
{
    if (kod == 0)
        return;
    const auto k = quint32(kod);
    throw PcscHatasi(k, baglam + u": "_s + hataAciklamasi(k));
}

// The context is system-scoped. The caller must release it with birak on every path, as okuyucular
// and ac do.
SCARDCONTEXT baglamKur()
{
    SCARDCONTEXT c = 0;
    denetle(Pcsc::ac().kur()(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &c), u"PC/SC başlatılamadı"_s);
    return c;
}

// This uses the two-call pattern: a null buffer asks for the size, and the second call fills the
// buffer. "No readers" is turned into an empty list at either call, since readers can disappear
// between the two. The two extra zero bytes keep the list terminated.
QStringList okuyucuAdlari(SCARDCONTEXT c)
{
    const QString baglam = u"okuyucular listelenemedi"_s;
    DWORD uzunluk = 0;
    LONG kod = Pcsc::ac().liste()(c, nullptr, nullptr, &uzunluk);
    if (quint32(kod) == kartYokOkuyucu)
        return {};
    denetle(kod, baglam);
    std::vector<char> tampon(std::size_t(uzunluk) + 2, '\0');
    kod = Pcsc::ac().liste()(c, nullptr, tampon.data(), &uzunluk);
    if (quint32(kod) == kartYokOkuyucu)
        return {};
    denetle(kod, baglam);

    QStringList adlar;
    QByteArray ad;
    // The buffer holds NUL-terminated names closed by an empty one, so "A\0B\0\0" gives ["A",
    // "B"]. Empty pieces are skipped, and the loop is bounded by both the returned length and the
    // buffer size.
    for (std::size_t i = 0; i < std::size_t(uzunluk) && i < tampon.size(); ++i) {
        if (tampon[i] == '\0') {
            if (!ad.isEmpty())
                adlar.append(QString::fromLatin1(ad));
            ad.clear();
        } else {
            ad.append(tampon[i]);
        }
    }
    // This picks up a final name that had no terminating NUL.
    if (!ad.isEmpty())
        adlar.append(QString::fromLatin1(ad));
    return adlar;
}

// The card in a reader as the resource manager sees it, without connecting:
// pcsc-lite makes a connect wait for another session's transaction, which
// would hold a scan for as long as any card window is open. A card that is
// mute, unavailable or held exclusively by another program has no ATR here.
std::optional<QByteArray> okuyucuAtr(SCARDCONTEXT c, const QString &okuyucu)
{
    const QByteArray ad = okuyucu.toLatin1();
    OkuyucuDurumu durum{};
    durum.szReader = ad.constData();
    // With the state marked unaware and a zero timeout, the call reports the current state at once
    // instead of waiting for a change. A failure yields "no ATR" rather than an error, so a scan
    // goes on to the next reader.
    durum.dwCurrentState = SCARD_STATE_UNAWARE;
    if (Pcsc::ac().degisim()(c, 0, &durum, 1) != 0)
        return std::nullopt;
    const DWORD olay = durum.dwEventState;
    if (!(olay & SCARD_STATE_PRESENT) ||
        (olay & (SCARD_STATE_EXCLUSIVE | SCARD_STATE_MUTE | SCARD_STATE_UNAVAILABLE)))
        return std::nullopt;
    // cbAtr is clamped to the array size before the copy, so a larger reported length cannot read
    // past rgbAtr.
    const DWORD boy = qMin<DWORD>(durum.cbAtr, sizeof durum.rgbAtr);
    if (boy == 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(durum.rgbAtr), qsizetype(boy));
}

struct Baglanti {
    SCARDHANDLE kart = 0;
    DWORD protokol = 0;
    QByteArray atr;
};

Baglanti kartaBaglan(SCARDCONTEXT c, const QString &okuyucu)
{
    Baglanti b;
    const QByteArray ad = okuyucu.toLatin1();
    // Shared mode leaves the card open to other programs. Either T=0 or T=1 is accepted, and the
    // negotiated protocol kept in b.protokol is used for every later transmit.
    denetle(Pcsc::ac().baglan()(c, ad.constData(), paylasimli, t0VeyaT1, &b.kart, &b.protokol),
            u"karta bağlanılamadı"_s);
    std::vector<char> adTamponu(512, '\0');
    std::vector<BYTE> atr(64, 0);
    DWORD adBoyu = DWORD(adTamponu.size()), durum = 0, protokol2 = 0, atrBoyu = DWORD(atr.size());
    const LONG kod = Pcsc::ac().durum()(b.kart, adTamponu.data(), &adBoyu, &durum, &protokol2,
                                        atr.data(), &atrBoyu);
    // The new handle is disconnected before denetle throws, because the caller only sees the
    // exception and never receives b.kart to close it.
    if (kod != 0)
        Pcsc::ac().kop()(b.kart, kartiBirak);
    denetle(kod, u"kart durumu okunamadı"_s);
    b.atr = QByteArray(reinterpret_cast<const char *>(atr.data()),
                       qsizetype(qMin<DWORD>(atrBoyu, DWORD(atr.size()))));
    return b;
}

// vpcd, and readers like it, answer a command to a card that has just left
// with an empty success; the resource manager learns of the removal within
// its next presence poll (400 ms in pcsc-lite). An answer without a status
// word is looked into so that a pulled card is not reported as a short answer.
void bosYanitiDenetle(SCARDHANDLE kart)
{
    // Up to 25 polls, 40 ms apart (about one second), outlast the presence poll described above.
    // Removal shows either as the removed-card code or as success with SCARD_ABSENT; both are
    // thrown as the removed-card error. Any other failure ends the check, and a card still present
    // after all polls lets the short answer through.
    for (int i = 0; i < 25; ++i) {
        std::vector<char> ad(512, '\0');
        std::vector<BYTE> atr(64, 0);
        DWORD adBoyu = DWORD(ad.size()), durum = 0, protokol = 0, atrBoyu = DWORD(atr.size());
        const LONG kod =
            Pcsc::ac().durum()(kart, ad.data(), &adBoyu, &durum, &protokol, atr.data(), &atrBoyu);
        if (quint32(kod) == kartCikarildiKodu || (kod == 0 && (durum & SCARD_ABSENT)))
            denetle(LONG(kartCikarildiKodu), u"karta komut gönderilemedi"_s);
        if (kod != 0)
            return;
        QThread::msleep(40);
    }
}

QByteArray ham(SCARDHANDLE kart, DWORD protokol, const QByteArray &komut)
{
    SCARD_IO_REQUEST gonderim{};
    gonderim.dwProtocol = protokol;
    gonderim.cbPciLength = sizeof(SCARD_IO_REQUEST);
    // boy goes in as the buffer capacity and comes back as the length of the answer.
    std::vector<BYTE> yanit(4096, 0);
    DWORD boy = DWORD(yanit.size());
    denetle(Pcsc::ac().gonder()(kart, &gonderim, reinterpret_cast<LPCBYTE>(komut.constData()),
                                DWORD(komut.size()), nullptr, yanit.data(), &boy),
            u"karta komut gönderilemedi"_s);
    // Fewer than two bytes cannot hold a status word, so the reader is asked whether the card is
    // still there.
    if (boy < 2)
        bosYanitiDenetle(kart);
    return QByteArray(reinterpret_cast<const char *>(yanit.data()),
                      qsizetype(qMin<DWORD>(boy, DWORD(yanit.size()))));
}

// 61xx: fetch the rest with GET RESPONSE; 6Cxx: resend a command without
// data with the length the card asked for. At most 40 follow-ups.
QByteArray apduGonder(SCARDHANDLE kart, DWORD protokol, const QByteArray &komut)
{
    QByteArray r = ham(kart, protokol, komut);
    // Each round inspects the last two bytes of the accumulated answer. The loop stops on any
    // other status word, on an answer shorter than two bytes, or after 40 follow-ups.
    for (int i = 0; i < 40 && r.size() >= 2; ++i) {
        const quint8 sw1 = quint8(r[r.size() - 2]);
        const quint8 sw2 = quint8(r[r.size() - 1]);
        if (sw1 == 0x61) {
            // Take an answer ending 61 10: the follow-up is <class of komut> C0 00 00 10. The
            // status word is chopped and the continuation appended, so the data accumulates and
            // the final status word comes from the last answer.
            QByteArray getResponse(5, '\0');
            getResponse[0] = komut[0];
            getResponse[1] = char(0xC0);
            getResponse[4] = char(sw2);
            r.chop(2);
            r += ham(kart, protokol, getResponse);
        } else if (sw1 == 0x6C && r.size() == 2 && komut.size() == 5) {
            // Only a command without data: in one with data the last byte is
            // not Le, and a VERIFY would go out again with its PIN changed.
            QByteArray yeni(komut.constData(), komut.size());
            // Only Le is replaced. For example, 00 B0 00 00 00 answered with 6C 20 goes out again
            // as 00 B0 00 00 20, and its answer replaces r.
            yeni[yeni.size() - 1] = char(sw2);
            r = ham(kart, protokol, yeni);
        } else {
            break;
        }
    }
    return r;
}

// The reconnect leaves the card as it is. The reset ended this session's transaction, so a new one
// is begun before the command is repeated. The protocol is returned because the reconnect
// negotiates it again.
DWORD yenidenBaglan(SCARDHANDLE kart)
{
    DWORD protokol = 0;
    denetle(Pcsc::ac().yeniden()(kart, paylasimli, t0VeyaT1, kartiBirak, &protokol),
            u"kart yeniden bağlanamadı"_s);
    denetle(Pcsc::ac().isBasla()(kart), u"kart ayrılamadı"_s);
    return protokol;
}

struct SaglamYanit {
    quint32 protokol = 0;
    QByteArray yanit;
};

// A card reset by someone else is reconnected and the command sent once more.
SaglamYanit apduSaglam(SCARDHANDLE kart, DWORD protokol, const QByteArray &komut)
{
    // Only the reset code leads to a retry. Other errors, and any failure of the second attempt,
    // propagate to the caller.
    try {
        return {quint32(protokol), apduGonder(kart, protokol, komut)};
    } catch (const PcscHatasi &h) {
        if (h.kod() != kartSifirlandi)
            throw;
    }
    const DWORD yeni = yenidenBaglan(kart);
    return {quint32(yeni), apduGonder(kart, yeni, komut)};
}

// Order: end the transaction, disconnect, release the context. Each call has its own try because
// resolving a function can throw, and one failure must not skip the remaining steps. Return codes
// are ignored.
void kapatCagrilari(SCARDCONTEXT baglam, SCARDHANDLE kart)
{
    Pcsc &p = Pcsc::ac();
    try {
        p.isBitir()(kart, kartiSifirla);
    } catch (...) {
    }
    try {
        p.kop()(kart, kartiSifirla);
    } catch (...) {
    }
    try {
        p.birak()(baglam);
    } catch (...) {
    }
}

// Card work gets its own threads: a session waiting for another one's
// transaction must not hold up the rest of the program's background work.
QThreadPool *kartHavuzu()
{
    // The pool is created once on first use, since function-local static initialisation is
    // thread-safe. It runs at most eight card steps at a time, and idle threads exit after five
    // seconds.
    static QThreadPool *havuz = [] {
        auto *h = new QThreadPool;
        h->setMaxThreadCount(8);
        h->setExpiryTimeout(5000);
        return h;
    }();
    return havuz;
}

// Runs one blocking step on a worker; the error comes back as plain values
// and is raised again here, with its message and code.
template <typename F> auto iscide(F is) -> QCoro::Task<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    using D = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    // Only plain values cross back from the worker. An engaged deger means success; for a void
    // step it holds std::monostate.
    struct Sonuc {
        std::optional<D> deger;
        std::optional<quint32> kod;
        QString mesaj;
    };
    // PcscHatasi is caught before Hata so its code survives. Any other Hata keeps its message, and
    // a standard exception's what() is read as local 8-bit text.
    auto calis = [is = std::move(is)]() -> Sonuc {
        try {
            if constexpr (std::is_void_v<T>) {
                is();
                return {std::monostate{}, {}, {}};
            } else {
                return {is(), {}, {}};
            }
        } catch (const PcscHatasi &h) {
            return {std::nullopt, h.kod(), h.mesaj()};
        } catch (const Hata &h) {
            return {std::nullopt, std::nullopt, h.mesaj()};
        } catch (const std::exception &e) {
            return {std::nullopt, std::nullopt, QString::fromLocal8Bit(e.what())};
        }
    };
    const QFuture<Sonuc> gelecek = QtConcurrent::run(kartHavuzu(), std::move(calis));
    Sonuc s = co_await gelecek;
    // An empty deger means the step threw. With a code, the error is raised again as PcscHatasi on
    // the awaiting side, so kartCikarildi still recognises it; without a code it becomes
    // KartHatasi.
    if (!s.deger) {
        if (s.kod)
            throw PcscHatasi(*s.kod, s.mesaj);
        throw KartHatasi(s.mesaj);
    }
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*s.deger);
}

} // namespace

// True only for a PcscHatasi whose code is kartCikarildiKodu. A plain KartHatasi is always false,
// even with the same message.
bool kartCikarildi(const Hata &hata)
{
    const auto *p = dynamic_cast<const PcscHatasi *>(&hata);
    return p && p->kod() == kartCikarildiKodu;
}

PcscOturumu::PcscOturumu(quintptr baglam, quintptr kart, quint32 protokol, QString okuyucu,
                         QByteArray atr)
    : m_baglam(baglam), m_kart(kart), m_protokol(protokol), m_okuyucu(std::move(okuyucu)),
      m_atr(std::move(atr))
{}

// Only the handles are copied into the task, since the object is gone by the time it runs. The
// future is dropped and nothing waits for it. A prior kapat cleared m_acik, which makes this a
// no-op.
PcscOturumu::~PcscOturumu()
{
    if (!m_acik)
        return;
    const auto baglam = SCARDCONTEXT(m_baglam);
    const auto kart = SCARDHANDLE(m_kart);
    (void)QtConcurrent::run(kartHavuzu(), [baglam, kart] { kapatCagrilari(baglam, kart); });
}

QCoro::Task<QList<OkuyucuBilgisi>> PcscOturumu::okuyucular()
{
    // The step is a named object: GCC 12 destroys a temporary closure twice
    // when the awaited call throws.
    auto tarama = [] {
        // The context is released on both the success path and the error path before the list is
        // returned or the error rethrown.
        const SCARDCONTEXT c = baglamKur();
        QList<OkuyucuBilgisi> liste;
        try {
            for (const QString &ad : okuyucuAdlari(c))
                liste.append({ad, okuyucuAtr(c, ad)});
        } catch (...) {
            Pcsc::ac().birak()(c);
            throw;
        }
        Pcsc::ac().birak()(c);
        return liste;
    };
    QList<OkuyucuBilgisi> liste = co_await iscide(std::move(tarama));
    co_return liste;
}

QCoro::Task<std::shared_ptr<PcscOturumu>> PcscOturumu::ac(QString okuyucu)
{
    struct Acilan {
        quintptr baglam;
        quintptr kart;
        quint32 protokol;
        QByteArray atr;
    };
    // Connect, then begin the transaction. If beginning fails, the card is disconnected without a
    // reset and the catch releases the context, so a failed open holds nothing. Handles travel
    // back as quintptr.
    auto acilis = [okuyucu]() -> Acilan {
        const SCARDCONTEXT c = baglamKur();
        try {
            const Baglanti b = kartaBaglan(c, okuyucu);
            const LONG kod = Pcsc::ac().isBasla()(b.kart);
            if (kod != 0)
                Pcsc::ac().kop()(b.kart, kartiBirak);
            denetle(kod, u"kart ayrılamadı"_s);
            return {quintptr(c), quintptr(b.kart), quint32(b.protokol), b.atr};
        } catch (...) {
            Pcsc::ac().birak()(c);
            throw;
        }
    };
    const Acilan a = co_await iscide(std::move(acilis));
    co_return std::make_shared<PcscOturumu>(a.baglam, a.kart, a.protokol, okuyucu, a.atr);
}

QCoro::Task<QByteArray> PcscOturumu::apdu(QByteArray komut)
{
    // A closed session refuses commands instead of using handles that have already been released.
    if (!m_acik)
        throw KartHatasi(u"kart oturumu kapalı"_s);
    const auto kart = SCARDHANDLE(m_kart);
    const auto protokol = DWORD(m_protokol);
    // The lambda captures copies of the handle, protocol and command, so the worker never touches
    // this object.
    auto gonderim = [kart, protokol, komut]() { return apduSaglam(kart, protokol, komut); };
    const SaglamYanit y = co_await iscide(std::move(gonderim));
    // After a reconnect caused by a reset the protocol can differ, so it is stored and the next
    // command goes out with it.
    if (y.protokol != m_protokol)
        m_protokol = y.protokol;
    co_return y.yanit;
}

QCoro::Task<> PcscOturumu::kapat()
{
    if (!m_acik)
        co_return;
    // The flag is cleared before awaiting, so a second call and the destructor do nothing even
    // while the close is still running.
    m_acik = false;
    const auto baglam = SCARDCONTEXT(m_baglam);
    const auto kart = SCARDHANDLE(m_kart);
    try {
        auto kapanis = [baglam, kart] { kapatCagrilari(baglam, kart); };
        co_await iscide(std::move(kapanis));
    } catch (const Hata &) {
        // Closing reports nothing.
    }
}

AcikKart::AcikKart(std::shared_ptr<PcscOturumu> oturum, QByteArray atr,
                   std::function<QCoro::Task<>()> kapatici)
    : m_oturum(std::move(oturum)), m_atr(std::move(atr)), m_kapat(std::move(kapatici))
{}

QCoro::Task<QByteArray> AcikKart::apdu(QByteArray komut)
{
    QByteArray yanit = co_await m_oturum->apdu(std::move(komut));
    co_return yanit;
}

QCoro::Task<> AcikKart::kapat()
{
    // An AcikKart built without a closer simply returns.
    if (m_kapat)
        co_await m_kapat();
}

QCoro::Task<QList<OkuyucuBilgisi>> KartErisim::okuyucular()
{
    QList<OkuyucuBilgisi> liste = co_await PcscOturumu::okuyucular();
    co_return liste;
}

QCoro::Task<AcikKart> KartErisim::ac(QString okuyucu)
{
    std::shared_ptr<PcscOturumu> oturum = co_await PcscOturumu::ac(std::move(okuyucu));
    const QByteArray atr = oturum->atr();
    // The closer holds its own shared_ptr, so the session lives at least as long as this
    // AcikKart's closer does.
    co_return AcikKart(oturum, atr, [oturum]() { return oturum->kapat(); });
}

} // namespace mirvane
