/*
 * Turns image file bytes into a `QImage`. `resimCoz` tries Qt's own readers first and passes the
 * bytes to `heifCoz` only when Qt yields a null image. `heifCoz` goes through libheif from
 * file-type check to a decoded RGBA plane. The three deleter structs let `unique_ptr` release the
 * context, handle and image on every early return. Any failure along the way gives a null image.
 */
#include "resim_coz.h"

#include <libheif/heif.h>
#include <memory>

namespace mirvane {
namespace {

struct HeifBaglamSil {
    void operator()(heif_context *b) const { heif_context_free(b); }
};
struct HeifTutamacSil {
    void operator()(heif_image_handle *t) const { heif_image_handle_release(t); }
};
struct HeifResimSil {
    void operator()(heif_image *r) const { heif_image_release(r); }
};

QImage heifCoz(const QByteArray &veri)
{
    // Only the first bytes are sniffed, at most 64; a 10-byte input passes all 10. Only a definite
    // "no" stops here, and every other answer goes on to a full decode.
    if (heif_check_filetype(reinterpret_cast<const uint8_t *>(veri.constData()),
                            int(std::min<qsizetype>(veri.size(), 64))) == heif_filetype_no)
        return {};
    std::unique_ptr<heif_context, HeifBaglamSil> baglam(heif_context_alloc());
    // Reading without a copy means libheif uses `veri`'s buffer directly; it stays alive because
    // `veri` outlives `baglam` in this function.
    if (heif_context_read_from_memory_without_copy(baglam.get(), veri.constData(),
                                                   size_t(veri.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *t = nullptr;
    if (heif_context_get_primary_image_handle(baglam.get(), &t).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HeifTutamacSil> tutamac(t);
    heif_image *r = nullptr;
    // Asks for interleaved RGBA, one plane of four bytes per pixel, which is exactly the layout of
    // `Format_RGBA8888` used below.
    if (heif_decode_image(tutamac.get(), &r, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifResimSil> resim(r);
    // Filled with the row stride in bytes, which may exceed four times the width, so it is passed
    // to `QImage` rather than derived.
    int adim = 0;
    const uint8_t *pikseller =
        heif_image_get_plane_readonly(resim.get(), heif_channel_interleaved, &adim);
    const int genislik = heif_image_get_width(resim.get(), heif_channel_interleaved);
    const int yukseklik = heif_image_get_height(resim.get(), heif_channel_interleaved);
    if (!pikseller || genislik <= 0 || yukseklik <= 0)
        return {};
    // The copy owns its pixels; libheif's buffer goes with the image above.
    return QImage(pikseller, genislik, yukseklik, adim, QImage::Format_RGBA8888).copy();
}

} // namespace

QImage resimCoz(const QByteArray &veri)
{
    // Qt is tried first, so HEIF is only the fallback for bytes no Qt image plugin reads.
    QImage resim = QImage::fromData(veri);
    return resim.isNull() ? heifCoz(veri) : resim;
}

} // namespace mirvane
