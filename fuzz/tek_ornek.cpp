// Messages that a later start sends the running Mirvane over the local
// socket: reading never crashes, and what is read, sent again, reads the same.
#include "tek_ornek.h"

#include "fuzz_ortak.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray ileti(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    const std::optional<QStringList> argumanlar = devirIletisiCoz(ileti);
    if (!argumanlar)
        return 0;
    for (const QString &arguman : *argumanlar)
        FUZZ_DENETLE(!arguman.contains(QChar(0)), "argümanın içinde NUL var");
    const QByteArray yeniden = devirIletisi(*argumanlar);
    // Broken UTF-8 grows when written back; past the limit it is refused.
    if (yeniden.size() <= 1024 * 1024 + 4) {
        const std::optional<QStringList> yine = devirIletisiCoz(yeniden);
        FUZZ_DENETLE(yine && *yine == *argumanlar, "yeniden yazılan ileti başka okunuyor");
    }
    return 0;
}
