// Replays stored fuzz inputs through a target in the normal build, so that
// every corpus file and every reproducer of a past finding runs in the tests.
// Arguments: files or folders (read flat, in name order); a missing folder is
// skipped, but at least one input must be found.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

QStringList girdiler(const QString &yol)
{
    const QFileInfo bilgi(yol);
    if (bilgi.isFile())
        return {yol};
    if (!bilgi.isDir())
        return {};
    QStringList sonuc;
    const QDir klasor(yol);
    for (const QString &ad : klasor.entryList(QDir::Files, QDir::Name))
        if (ad != u"NASIL.txt")
            sonuc << klasor.filePath(ad);
    return sonuc;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int sayi = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString &yol : girdiler(QString::fromLocal8Bit(argv[i]))) {
            QFile dosya(yol);
            if (!dosya.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "okunamadı: %s\n", qPrintable(yol));
                return 1;
            }
            const QByteArray veri = dosya.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(yol));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(veri.constData()),
                                   static_cast<size_t>(veri.size()));
            ++sayi;
        }
    }
    std::fprintf(stderr, "%d girdi denendi\n", sayi);
    return sayi > 0 ? 0 : 1;
}
