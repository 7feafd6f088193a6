#include "zip_arsivi.h"

#include <memory>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

struct ZipSil {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipTutucu = std::unique_ptr<zip_t, ZipSil>;

struct ZipDosyaKapat {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipDosyaTutucu = std::unique_ptr<zip_file_t, ZipDosyaKapat>;

[[noreturn]] void hataAt(zip_error_t *hata)
{
    QString metin = QString::fromUtf8(zip_error_strerror(hata));
    zip_error_fini(hata);
    throw ZipHatasi(metin);
}

ZipTutucu okumayaAc(const QByteArray &arsiv)
{
    // libzip takes an empty buffer for an empty archive; it is no archive at all.
    if (arsiv.isEmpty())
        throw ZipHatasi(u"veri boş"_s);
    zip_error_t hata;
    zip_error_init(&hata);
    zip_source_t *kaynak = zip_source_buffer_create(
        arsiv.constData(), static_cast<zip_uint64_t>(arsiv.size()), 0, &hata);
    if (!kaynak)
        hataAt(&hata);
    zip_t *z = zip_open_from_source(kaynak, ZIP_RDONLY, &hata);
    if (!z) {
        zip_source_free(kaynak);
        hataAt(&hata);
    }
    zip_error_fini(&hata);
    return ZipTutucu(z);
}

QString girdiAdi(zip_t *z, zip_uint64_t i)
{
    const char *ad = zip_get_name(z, i, ZIP_FL_ENC_GUESS);
    if (!ad)
        throw ZipHatasi(QString::fromUtf8(zip_strerror(z)));
    return QString::fromUtf8(ad);
}

QString sinirMetni(qint64 sinir)
{
    return u"içindeki dosyalar açıldığında %1 MB sınırını aşıyor"_s.arg(sinir / (1024 * 1024));
}

} // namespace

QList<ZipListeOgesi> ZipArsivi::listele(const QByteArray &arsiv)
{
    ZipTutucu z = okumayaAc(arsiv);
    const zip_int64_t sayi = zip_get_num_entries(z.get(), 0);
    QList<ZipListeOgesi> liste;
    liste.reserve(sayi);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(sayi); ++i) {
        ZipListeOgesi oge;
        oge.ad = girdiAdi(z.get(), i);
        oge.klasor = oge.ad.endsWith(u'/');
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            oge.boyut = static_cast<qint64>(st.size);
        liste.append(std::move(oge));
    }
    return liste;
}

QList<ZipGirdisi> ZipArsivi::oku(const QByteArray &arsiv, qint64 sinir)
{
    ZipTutucu z = okumayaAc(arsiv);
    const zip_int64_t sayi = zip_get_num_entries(z.get(), 0);

    // Stated sizes first, so an obvious bomb is refused before any inflating;
    // the running count below still holds when the stated sizes lie.
    qint64 bildirilen = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(sayi); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            bildirilen += static_cast<qint64>(qMin<zip_uint64_t>(st.size, sinir + 1));
            if (bildirilen > sinir)
                throw ZipHatasi(sinirMetni(sinir));
        }
    }

    QList<ZipGirdisi> girdiler;
    qint64 toplam = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(sayi); ++i) {
        ZipGirdisi girdi;
        girdi.ad = girdiAdi(z.get(), i);
        if (girdi.ad.endsWith(u'/'))
            continue;
        ZipDosyaTutucu dosya(zip_fopen_index(z.get(), i, 0));
        if (!dosya)
            throw ZipHatasi(QString::fromUtf8(zip_strerror(z.get())));
        char parca[64 * 1024];
        for (;;) {
            const zip_int64_t okunan = zip_fread(dosya.get(), parca, sizeof parca);
            if (okunan < 0)
                throw ZipHatasi(QString::fromUtf8(zip_file_strerror(dosya.get())));
            if (okunan == 0)
                break;
            toplam += okunan;
            if (toplam > sinir)
                throw ZipHatasi(sinirMetni(sinir));
            girdi.veri.append(parca, static_cast<qsizetype>(okunan));
        }
        girdiler.append(std::move(girdi));
    }
    return girdiler;
}

QByteArray ZipArsivi::yaz(const QList<ZipGirdisi> &girdiler)
{
    if (girdiler.isEmpty()) {
        // libzip writes nothing for an empty archive; the end record alone is one.
        QByteArray bos(22, '\0');
        bos[0] = 'P', bos[1] = 'K', bos[2] = 5, bos[3] = 6;
        return bos;
    }
    zip_error_t hata;
    zip_error_init(&hata);
    zip_source_t *kaynak = zip_source_buffer_create(nullptr, 0, 0, &hata);
    if (!kaynak)
        hataAt(&hata);
    zip_t *z = zip_open_from_source(kaynak, ZIP_TRUNCATE, &hata);
    if (!z) {
        zip_source_free(kaynak);
        hataAt(&hata);
    }
    zip_error_fini(&hata);
    // Keep the buffer alive past zip_close: the written archive is read from it.
    zip_source_keep(kaynak);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> kaynakTutucu(kaynak,
                                                                           &zip_source_free);
    ZipTutucu arsiv(z);

    for (const ZipGirdisi &girdi : girdiler) {
        zip_source_t *veri = zip_source_buffer(z, girdi.veri.constData(),
                                               static_cast<zip_uint64_t>(girdi.veri.size()), 0);
        const QByteArray ad = girdi.ad.toUtf8();
        const zip_int64_t no = veri ? zip_file_add(z, ad.constData(), veri, ZIP_FL_ENC_UTF_8) : -1;
        if (no < 0) {
            if (veri)
                zip_source_free(veri);
            throw ZipHatasi(QString::fromUtf8(zip_strerror(z)));
        }
        const auto i = static_cast<zip_uint64_t>(no);
        zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 0);
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    if (zip_close(z) < 0)
        throw ZipHatasi(QString::fromUtf8(zip_strerror(z)));
    arsiv.release(); // closed and freed by zip_close

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(kaynak) < 0 || zip_source_stat(kaynak, &st) < 0)
        throw ZipHatasi(QString::fromUtf8(zip_error_strerror(zip_source_error(kaynak))));
    QByteArray sonuc(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t okunan =
        zip_source_read(kaynak, sonuc.data(), static_cast<zip_uint64_t>(sonuc.size()));
    zip_source_close(kaynak);
    if (okunan != sonuc.size())
        throw ZipHatasi(QString::fromUtf8(zip_error_strerror(zip_source_error(kaynak))));
    return sonuc;
}

} // namespace mirvane
