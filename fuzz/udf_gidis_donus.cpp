// Round trips: a document opened and written unchanged gives the same bytes;
// one edited (text, new paragraph, deletion, formatting) and written reads
// back with the same blocks, texts and editability. A broken property is a
// fault of the writer or the reader.
#include "cekirdek/udf_belge.h"
#include "fuzz_ortak.h"

#include <QHash>

#include <functional>

using namespace mirvane;

namespace {

// What a reader of the document sees of it.
QString gorunum(const UdfBelge &b)
{
    QString s = b.duzenlenebilir() ? QStringLiteral("+") : QStringLiteral("-");
    for (const Blok &blok : b.bloklar()) {
        s += QStringLiteral("|%1%2:")
                 .arg(int(blok.tur))
                 .arg(QChar(blok.yalinParagraf ? u'y' : u'n'));
        s += b.metin(blok);
    }
    return s;
}

// The plain text as the runs hold it now.
QString duzMetin(const UdfBelge &b)
{
    QString metin;
    for (const JetonRef &j : b.jetonlar()) {
        if (j->obekMi())
            metin += j->araMetin + j->obekMetni;
    }
    return metin + b.kuyruk();
}

// Texts typed into the edit window, awkward ones included.
const QString metinler[] = {
    QStringLiteral("x"),
    QString(),
    QStringLiteral("Yeni ]]> </content> & <a/> satır\r\nİkinci\rÜçüncü"),
    QStringLiteral("\t \U0001F600\n"),
};

using Duzenleme = std::function<void(UdfBelge &, const Blok &, const QString &)>;

const Duzenleme duzenlemeler[] = {
    [](UdfBelge &b, const Blok &blok, const QString &m) { b.degistir(blok, m); },
    [](UdfBelge &b, const Blok &blok, const QString &m) { b.ekle(blok, m); },
    [](UdfBelge &b, const Blok &, const QString &m) { b.ekle(std::nullopt, m); },
    [](UdfBelge &b, const Blok &blok, const QString &) { b.sil(blok); },
    [](UdfBelge &b, const Blok &blok, const QString &) {
        b.bicimle(blok, QStringLiteral("bold"), true);
    },
    [](UdfBelge &b, const Blok &blok, const QString &) {
        b.bicimle(blok, QStringLiteral("italic"), false);
    },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray dosya(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    try {
        UdfBelge b = UdfBelge::ac(dosya);
        FUZZ_DENETLE(b.yaz() == dosya, "değişmeyen belge aynı baytlarla yazılmadı");
        if (!b.duzenlenebilir() || b.bloklar().isEmpty())
            return 0;
    } catch (const UdfHatasi &) {
        return 0;
    }

    // The edit, its block and its text follow from the input, so that every
    // input is one reproducible case.
    const size_t h = qHash(dosya);
    const Duzenleme &duzenle = duzenlemeler[h % std::size(duzenlemeler)];
    const QString &metin = metinler[(h / 8) % std::size(metinler)];
    for (int tur = 0; tur < 2; ++tur) {
        UdfBelge b = UdfBelge::ac(dosya);
        const Blok blok = b.bloklar()[qsizetype((h / 64 + tur) % size_t(b.bloklar().size()))];
        try {
            duzenle(b, blok, metin);
        } catch (const UdfHatasi &) {
            continue; // refused: tables, images, fields
        }
        const QString once = gorunum(b);
        const QByteArray yazilan = b.yaz();
        std::optional<UdfBelge> okunan;
        try {
            okunan.emplace(UdfBelge::ac(yazilan));
        } catch (const UdfHatasi &h) {
            std::fprintf(stderr, "%s\n", qPrintable(h.mesaj()));
            FUZZ_DENETLE(false, "yazılan belge okunamadı");
        }
        FUZZ_DENETLE(gorunum(*okunan) == once, "yazılan belge yazıldığı gibi okunmadı");
        FUZZ_DENETLE(okunan->duzMetin() == duzMetin(b), "düz metin yazıldığı gibi okunmadı");
        // Written again without a change, it stays the same.
        FUZZ_DENETLE(okunan->yaz() == yazilan, "okunan belge aynı baytlarla yazılmadı");
    }
    return 0;
}
