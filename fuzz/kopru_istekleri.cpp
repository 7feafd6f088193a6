// Requests to the web-editor bridge as any page could send them, through the
// head check and the whole handling (the card signing window is a hook that
// signs nothing). A refused origin gets 403 and nothing else; an allowed one
// gets its origin back and a JSON object; only a UDF within the limit reaches
// the window, under a cleaned name; nothing crashes or hangs.
//
// Input: byte 0 picks the method and path, byte 1 the Origin (the last
// choice takes the Origin from the input), then a 1-byte length and that
// many bytes of Origin when asked, then the body.
#include "fuzz_ortak.h"
#include "yerel/yerel_sunucu.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

using namespace mirvane;

namespace {

QList<std::pair<qsizetype, QString>> imzalananlar;

QCoro::Task<std::optional<YerelSonuc>> imzala(QByteArray udf, QString ad)
{
    imzalananlar.append({udf.size(), ad});
    co_return YerelSonuc{udf, ad, QStringLiteral("Ad Soyad")};
}

HttpYanit calistir(YerelSunucu &sunucu, HttpIstek istek)
{
    std::optional<HttpYanit> sonuc;
    auto sar = [&]() -> QCoro::Task<> {
        HttpYanit y = co_await sunucu._isle(std::move(istek));
        sonuc = std::move(y);
    };
    QCoro::Task<> t = sar();
    QElapsedTimer saat;
    saat.start();
    while (!t.isReady() && saat.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    FUZZ_DENETLE(t.isReady() && sonuc, "istek 10 saniyede yanıtlanmadı");
    return *sonuc;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQtHazirla();
    WebKoprusu::kancalariKur({imzala, [] { return 0; }, {}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    if (boyut < 2)
        return 0;
    static YerelSunucu sunucu(0);
    static const std::pair<QByteArray, QByteArray> yollar[] = {
        {"POST", "/v1/imzala"}, {"OPTIONS", "/v1/imzala"}, {"GET", "/v1/durum"},
        {"POST", "/v1/durum"},  {"GET", "/v1/imzala"},     {"PUT", "/"},
    };
    static const QByteArray kokenler[] = {
        "https://mirvane.com.tr",
        "https://www.mirvane.com.tr",
        "http://mirvane.com.tr",
        "https://x.mirvane.com.tr",
        "null",
    };
    const auto &[yontem, yol] = yollar[veri[0] % std::size(yollar)];
    qsizetype p = 2;
    std::optional<QByteArray> koken;
    const int secim = veri[1] % (std::size(kokenler) + 2);
    if (secim < int(std::size(kokenler))) {
        koken = kokenler[secim];
    } else if (secim == int(std::size(kokenler)) && boyut > 2) {
        const qsizetype n = std::min<qsizetype>(veri[2], qsizetype(boyut) - 3);
        koken = QByteArray(reinterpret_cast<const char *>(veri + 3), n);
        p = 3 + n;
    }
    HttpIstek istek;
    istek.yontem = yontem;
    istek.yol = yol;
    istek.hedef = yol;
    if (koken)
        istek.basliklar.emplaceBack("origin", *koken);
    istek.basliklar.emplaceBack("access-control-request-private-network", "true");
    istek.govde = QByteArray(reinterpret_cast<const char *>(veri + p), qsizetype(boyut) - p);

    const bool izinli = koken && YerelSunucu::kokenUygun(*koken, QStringLiteral("mirvane.com.tr"));
    const std::atomic<bool> bos(false);
    const std::optional<HttpYanit> bas =
        YerelSunucu::_basDenetimi(istek, bos, QStringLiteral("mirvane.com.tr"));
    FUZZ_DENETLE(bas.has_value() == !izinli, "baş denetimi kökeni kuralına uymuyor");

    imzalananlar.clear();
    const HttpYanit y = calistir(sunucu, istek);
    if (!izinli) {
        FUZZ_DENETLE(y.durum == 403 && y.govde.isEmpty() && y.basliklar.isEmpty(),
                     "izinsiz köken 403 ve boş yanıttan fazlasını aldı");
        FUZZ_DENETLE(imzalananlar.isEmpty(), "izinsiz köken imza penceresine ulaştı");
        return 0;
    }
    FUZZ_DENETLE(!y.basliklar.isEmpty() && y.basliklar[0].second == *koken,
                 "izinli köken geri yansıtılmadı");
    if (yontem == "OPTIONS") {
        FUZZ_DENETLE(y.durum == 204 && y.govde.isEmpty(), "ön uçuş 204 değil");
        return 0;
    }
    QJsonParseError hata;
    const QJsonDocument j = QJsonDocument::fromJson(y.govde, &hata);
    FUZZ_DENETLE(hata.error == QJsonParseError::NoError && j.isObject(),
                 "yanıt JSON nesnesi değil");
    for (const auto &[bayt, ad] : imzalananlar) {
        FUZZ_DENETLE(bayt >= 4 && bayt <= YerelSunucu::enBuyukUdf, "sınır dışı belge imzaya gitti");
        FUZZ_DENETLE(ad.size() <= YerelSunucu::enUzunAd && !ad.isEmpty(), "ad uzunluğu yanlış");
        for (const QChar c : ad)
            FUZZ_DENETLE(c.unicode() >= 0x20 && !QStringView(u"\\/:*?\"<>|").contains(c),
                         "adda yasak karakter kaldı");
    }
    return 0;
}
