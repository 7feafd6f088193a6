// The bridge on a free loopback port for the real-browser test: the card
// signing window is a hook that "signs" by appending a mark, and reports each
// request it got on standard output ("IMZA <name> <bytes>"). The first line
// is the port. Card summaries answer as while a signing window is open, so no
// card is touched.
#include "yerel/yerel_sunucu.h"

#include <QCoreApplication>

#include <cstdio>

using namespace mirvane;

namespace {

QCoro::Task<std::optional<YerelSonuc>> imzala(QByteArray udf, QString ad)
{
    std::printf("IMZA %s %lld\n", ad.toUtf8().constData(), static_cast<long long>(udf.size()));
    std::fflush(stdout);
    co_return YerelSonuc{udf + "imzali", QStringLiteral("imzali-") + ad,
                         QStringLiteral("Sınama Kişisi")};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication uygulama(argc, argv);
    WebKoprusu::kancalariKur({imzala, [] { return 1; }, {}});
    YerelSunucu sunucu(0);
    try {
        sunucu.baslat();
    } catch (const Hata &h) {
        std::fprintf(stderr, "%s\n", h.what());
        return 1;
    }
    std::printf("%u\n", unsigned(sunucu.port()));
    std::fflush(stdout);
    return uygulama.exec();
}
