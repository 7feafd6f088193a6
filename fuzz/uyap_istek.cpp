// Requests to the local signing service, as far as a page controls them: the
// method, path, headers (Origin, Host, the preflight's), and JSON bodies with
// Base64 content. The input is a request in HTTP's own layout; the head check
// and the handler see what the network side would hand them. Properties: only
// the service's own Host names and allowed origins get past the head, every
// other answer is 200 with the CORS headers exactly for allowed origins, and
// every API answer is the envelope.
#include "uyap/adalet_sunucu.h"

#include "fuzz_ortak.h"

#include <QElapsedTimer>

#include <QCoro/QCoroTask>

using namespace mirvane;

namespace {

class BosErisim : public PcscErisimi {
public:
    QCoro::Task<QList<OkuyucuBilgisi>> okuyucular() override { co_return {}; }
    QCoro::Task<AcikKart> ac(QString) override
    {
        throw KartHatasi(QStringLiteral("kart yok"));
        co_return co_await KartErisim::ac(QString());
    }
};

HttpIstek ayir(const QByteArray &girdi)
{
    HttpIstek istek;
    istek.yerelPort = 5975;
    const qsizetype son = girdi.indexOf("\r\n\r\n");
    const QByteArray bas = son < 0 ? girdi : girdi.left(son);
    istek.govde = son < 0 ? QByteArray() : girdi.mid(son + 4);
    const QList<QByteArray> satirlar = bas.split('\n');
    const QList<QByteArray> ilk = satirlar.value(0).trimmed().split(' ');
    istek.yontem = ilk.value(0);
    istek.hedef = ilk.value(1);
    const qsizetype soru = istek.hedef.indexOf('?');
    istek.yol = soru < 0 ? istek.hedef : istek.hedef.left(soru);
    for (qsizetype i = 1; i < satirlar.size(); ++i) {
        const qsizetype iki = satirlar[i].indexOf(':');
        if (iki > 0)
            istek.basliklar.append(
                {satirlar[i].left(iki).trimmed().toLower(), satirlar[i].mid(iki + 1).trimmed()});
    }
    return istek;
}

QCoro::Task<std::optional<PinBaytlari>> pinYok(AdaletIstek, KartHazir)
{
    co_return std::nullopt;
}

QCoro::Task<> isle(AdaletSunucu &sunucu, HttpIstek istek, HttpYanit &yanit, bool &bitti)
{
    HttpYanit y = co_await sunucu._isle(std::move(istek));
    yanit = std::move(y);
    bitti = true;
}

} // namespace

// (Coroutine lambdas inside this extern "C" function make GCC 12 emit their
// symbols twice; the coroutines above are plain functions.)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    fuzzQtHazirla();
    static const auto sunucu = std::make_shared<AdaletSunucu>(
        AdaletSunucu::Ayarlar{}, std::make_shared<BosErisim>(), &pinYok, [](const QString &) {},
        [](const PinSonucu &) {});
    const HttpIstek istek =
        ayir(QByteArray(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut)));
    const std::optional<QByteArray> koken = istek.baslik("origin");
    const std::optional<QByteArray> host = istek.baslik("host");
    const bool hostIyi = host && hostUygun(*host, 5975);
    const bool kokenIyi = !koken || kokenUygun(*koken);

    const std::optional<HttpYanit> red = AdaletSunucu::basDenetimi(istek);
    FUZZ_DENETLE(red.has_value() == !(hostIyi && kokenIyi), "baş denetimi kurala uymuyor");
    if (red) {
        FUZZ_DENETLE(red->durum == 403, "ret 403 değil");
        return 0;
    }
    HttpYanit yanit;
    bool bitti = false;
    isle(*sunucu, istek, yanit, bitti);
    // Nothing here waits on the network or a card; a verification runs on a
    // worker, so the answer comes within a few event-loop turns.
    QElapsedTimer saat;
    saat.start();
    while (!bitti && saat.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    FUZZ_DENETLE(bitti, "yanıt gelmedi");
    FUZZ_DENETLE(yanit.durum == 200, "yanıt 200 değil");
    std::optional<QByteArray> izin;
    for (const auto &[ad, deger] : yanit.basliklar) {
        if (ad == "Access-Control-Allow-Origin")
            izin = deger;
    }
    FUZZ_DENETLE(izin == koken, "CORS başlığı kökenle uyuşmuyor");
    const bool apiYaniti = !yanit.akis && !yanit.govde.isEmpty();
    if (apiYaniti) {
        const Json zarf = Json::parse(yanit.govde.begin(), yanit.govde.end(), nullptr, false);
        FUZZ_DENETLE(zarf.is_object() && zarf.size() == 2 && zarf.begin().key() == "data" &&
                         zarf.contains("metadata"),
                     "zarf bozuk");
    }
    return 0;
}
