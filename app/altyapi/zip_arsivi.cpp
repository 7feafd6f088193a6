#include "zip_arsivi.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <zip.h>
#include <zlib.h>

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

// libzip's codes in Turkish; its own texts are English.
QString hataMetni(int kod)
{
    switch (kod) {
    case ZIP_ER_MULTIDISK:
        return u"çok parçalı zip arşivleri desteklenmiyor"_s;
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return u"arşivde konum hatası"_s;
    case ZIP_ER_READ:
        return u"okuma hatası"_s;
    case ZIP_ER_WRITE:
        return u"yazma hatası"_s;
    case ZIP_ER_CRC:
        return u"CRC denetimi tutmadı (veri bozuk)"_s;
    case ZIP_ER_NOENT:
        return u"böyle bir girdi yok"_s;
    case ZIP_ER_EXISTS:
        return u"aynı adla girdi zaten var"_s;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return u"sıkıştırılmış veri bozuk"_s;
    case ZIP_ER_MEMORY:
        return u"bellek yetmedi"_s;
    case ZIP_ER_COMPNOTSUPP:
        return u"sıkıştırma yöntemi desteklenmiyor"_s;
    case ZIP_ER_EOF:
        return u"veri beklenenden önce bitiyor"_s;
    case ZIP_ER_INVAL:
        return u"geçersiz değer"_s;
    case ZIP_ER_NOZIP:
        return u"zip arşivi değil"_s;
    case ZIP_ER_INCONS:
        return u"zip arşivi tutarsız"_s;
    case ZIP_ER_ENCRNOTSUPP:
        return u"şifreleme yöntemi desteklenmiyor"_s;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return u"girdi parolayla şifrelenmiş"_s;
    case ZIP_ER_OPNOTSUPP:
        return u"işlem desteklenmiyor"_s;
    default:
        return u"zip hatası (kod %1)"_s.arg(kod);
    }
}

[[noreturn]] void hataAt(zip_error_t *hata)
{
    QString metin = hataMetni(zip_error_code_zip(hata));
    zip_error_fini(hata);
    throw ZipHatasi(metin);
}

QString arsivHatasi(zip_t *z)
{
    return hataMetni(zip_error_code_zip(zip_get_error(z)));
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
        throw ZipHatasi(arsivHatasi(z));
    return QString::fromUtf8(ad);
}

QString sinirMetni(qint64 sinir)
{
    return u"içindeki dosyalar açıldığında %1 MB sınırını aşıyor"_s.arg(sinir / sinir::MiB);
}

// The entry's uncompressed size as the archive states it; -1 when unstated.
qint64 bildirilenBoyut(zip_t *z, zip_uint64_t i)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        return static_cast<qint64>(std::min<zip_uint64_t>(st.size, INT64_MAX));
    return -1;
}

// Entry i inflated into one buffer, sized by the stated size and grown only
// when that lies; more than `kalan` bytes throws `asim`.
QByteArray ac(zip_t *z, zip_uint64_t i, qint64 kalan, const QString &asim)
{
    const qint64 bildirilen = bildirilenBoyut(z, i);
    if (bildirilen > kalan)
        throw ZipHatasi(asim);
    ZipDosyaTutucu dosya(zip_fopen_index(z, i, 0));
    if (!dosya)
        throw ZipHatasi(arsivHatasi(z));
    // One byte beyond the stated size shows at once whether it lied.
    QByteArray veri(std::max<qint64>(bildirilen, 0) + 1, Qt::Uninitialized);
    qint64 n = 0;
    for (;;) {
        if (n == veri.size()) {
            if (n > kalan)
                throw ZipHatasi(asim);
            veri.resize(std::min(kalan + 1, n * 2 + 64 * 1024));
        }
        const zip_int64_t okunan =
            zip_fread(dosya.get(), veri.data() + n, static_cast<zip_uint64_t>(veri.size() - n));
        if (okunan < 0)
            throw ZipHatasi(hataMetni(zip_error_code_zip(zip_file_get_error(dosya.get()))));
        if (okunan == 0)
            break;
        n += okunan;
    }
    if (n > kalan)
        throw ZipHatasi(asim);
    veri.truncate(n);
    veri.squeeze();
    return veri;
}

// The entries of the archive an entry may be copied from: name to index,
// -1 for a name that repeats (which of them was read cannot be told).
QHash<QString, qint64> tekAdlar(zip_t *z)
{
    QHash<QString, qint64> adlar;
    const zip_int64_t sayi = zip_get_num_entries(z, 0);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(sayi); ++i) {
        const char *ad = zip_get_name(z, i, ZIP_FL_ENC_GUESS);
        if (!ad)
            continue;
        const QString s = QString::fromUtf8(ad);
        adlar.insert(s, adlar.contains(s) ? -1 : static_cast<qint64>(i));
    }
    return adlar;
}

struct Kopya {
    zip_uint64_t no;
    zip_uint16_t yontem;
};

// The source entry whose compressed data gives exactly these bytes: the
// same name, once, plain stored or deflated, and the stated size and CRC-32
// of the bytes. Anything else is compressed again.
std::optional<Kopya> kopyaKaynagi(zip_t *kaynak, const QHash<QString, qint64> &adlar,
                                  const ZipGirdisi &girdi)
{
    const qint64 no = adlar.value(girdi.ad, -1);
    if (no < 0)
        return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    constexpr zip_uint64_t gerekli = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                     ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (zip_stat_index(kaynak, static_cast<zip_uint64_t>(no), 0, &st) != 0 ||
        (st.valid & gerekli) != gerekli)
        return std::nullopt;
    if (st.encryption_method != ZIP_EM_NONE || st.size != zip_uint64_t(girdi.veri.size()))
        return std::nullopt;
    if (!(st.comp_method == ZIP_CM_DEFLATE ||
          (st.comp_method == ZIP_CM_STORE && st.comp_size == st.size)))
        return std::nullopt;
    const auto crc = crc32_z(0, reinterpret_cast<const Bytef *>(girdi.veri.constData()),
                             static_cast<z_size_t>(girdi.veri.size()));
    if (crc != st.crc)
        return std::nullopt;
    return Kopya{static_cast<zip_uint64_t>(no), st.comp_method};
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
        oge.boyut = std::max<qint64>(bildirilenBoyut(z.get(), i), 0);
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
        bildirilen += std::min(std::max<qint64>(bildirilenBoyut(z.get(), i), 0), sinir + 1);
        if (bildirilen > sinir)
            throw ZipHatasi(sinirMetni(sinir));
    }

    QList<ZipGirdisi> girdiler;
    qint64 toplam = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(sayi); ++i) {
        ZipGirdisi girdi;
        girdi.ad = girdiAdi(z.get(), i);
        if (girdi.ad.endsWith(u'/'))
            continue;
        girdi.veri = ac(z.get(), i, sinir - toplam, sinirMetni(sinir));
        toplam += girdi.veri.size();
        girdiler.append(std::move(girdi));
    }
    return girdiler;
}

std::optional<QByteArray> ZipArsivi::girdi(const QByteArray &arsiv, const QString &ad, qint64 sinir)
{
    ZipTutucu z = okumayaAc(arsiv);
    // The last entry of the name, as a map of the archive would keep it.
    const zip_int64_t sayi = zip_get_num_entries(z.get(), 0);
    zip_int64_t bulunan = -1;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(sayi); ++i) {
        if (girdiAdi(z.get(), i) == ad)
            bulunan = static_cast<zip_int64_t>(i);
    }
    if (bulunan < 0 || ad.endsWith(u'/'))
        return std::nullopt;
    return ac(z.get(), static_cast<zip_uint64_t>(bulunan), sinir,
              u"%1 açıldığında %2 MB sınırını aşıyor"_s.arg(ad).arg(sinir / sinir::MiB));
}

QList<ZipGirdisi> ZipArsivi::tekAdli(QList<ZipGirdisi> girdiler)
{
    QHash<QString, qsizetype> yer;
    QList<ZipGirdisi> sonuc;
    for (ZipGirdisi &g : girdiler) {
        const auto it = yer.constFind(g.ad);
        if (it != yer.cend()) {
            sonuc[*it].veri = std::move(g.veri);
        } else {
            yer.insert(g.ad, sonuc.size());
            sonuc.append(std::move(g));
        }
    }
    return sonuc;
}

QByteArray ZipArsivi::yaz(const QList<ZipGirdisi> &girdiler, const QByteArray &kaynak)
{
    if (girdiler.isEmpty()) {
        // libzip writes nothing for an empty archive; the end record alone is one.
        QByteArray bos(22, '\0');
        bos[0] = 'P', bos[1] = 'K', bos[2] = 5, bos[3] = 6;
        return bos;
    }
    // Opened before the new archive so that it outlives it: zip_close reads
    // the copied entries from it.
    ZipTutucu eski;
    QHash<QString, qint64> eskiAdlar;
    if (!kaynak.isEmpty()) {
        try {
            eski = okumayaAc(kaynak);
            eskiAdlar = tekAdlar(eski.get());
        } catch (const ZipHatasi &) {
            eski.reset(); // nothing to copy from; every entry is compressed anew
        }
    }

    zip_error_t hata;
    zip_error_init(&hata);
    zip_source_t *kaynakTampon = zip_source_buffer_create(nullptr, 0, 0, &hata);
    if (!kaynakTampon)
        hataAt(&hata);
    zip_t *z = zip_open_from_source(kaynakTampon, ZIP_TRUNCATE, &hata);
    if (!z) {
        zip_source_free(kaynakTampon);
        hataAt(&hata);
    }
    zip_error_fini(&hata);
    // Keep the buffer alive past zip_close: the written archive is read from it.
    zip_source_keep(kaynakTampon);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> kaynakTutucu(kaynakTampon,
                                                                           &zip_source_free);
    ZipTutucu arsiv(z);

    for (const ZipGirdisi &girdi : girdiler) {
        const std::optional<Kopya> kopya =
            eski ? kopyaKaynagi(eski.get(), eskiAdlar, girdi) : std::nullopt;
        // A copied entry keeps its compressed bytes; zlib never sees it.
        zip_source_t *veri =
            kopya ? zip_source_zip(z, eski.get(), kopya->no, ZIP_FL_COMPRESSED, 0, -1)
                  : zip_source_buffer(z, girdi.veri.constData(),
                                      static_cast<zip_uint64_t>(girdi.veri.size()), 0);
        const QByteArray ad = girdi.ad.toUtf8();
        const zip_int64_t no = veri ? zip_file_add(z, ad.constData(), veri, ZIP_FL_ENC_UTF_8) : -1;
        if (no < 0) {
            if (veri)
                zip_source_free(veri);
            throw ZipHatasi(arsivHatasi(z));
        }
        const auto i = static_cast<zip_uint64_t>(no);
        zip_set_file_compression(z, i, kopya ? kopya->yontem : ZIP_CM_DEFLATE, 0);
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    if (zip_close(z) < 0)
        throw ZipHatasi(arsivHatasi(z));
    arsiv.release(); // closed and freed by zip_close

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(kaynakTampon) < 0 || zip_source_stat(kaynakTampon, &st) < 0)
        throw ZipHatasi(hataMetni(zip_error_code_zip(zip_source_error(kaynakTampon))));
    QByteArray sonuc(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t okunan =
        zip_source_read(kaynakTampon, sonuc.data(), static_cast<zip_uint64_t>(sonuc.size()));
    zip_source_close(kaynakTampon);
    if (okunan != sonuc.size())
        throw ZipHatasi(hataMetni(zip_error_code_zip(zip_source_error(kaynakTampon))));
    return sonuc;
}

} // namespace mirvane
