// The login providers' answers, as a server might send them (JSON, or an
// HTML/XML page in its place), through everything that reads them before the
// PIN: the answer check, the login data, what is signed and the send result.
// Nothing may crash or throw anything but a login error; a digest to sign is
// always a SHA-256 value, of the content when there is one; messages stay short.
//
// Input: one header byte, then the body. Header bits 0–1: the provider
// (e-Devlet, UETS, PTT KEP); bit 2 set: the server answered HTTP 503.
#include "fuzz_ortak.h"
#include "giris/eimza_giris.h"
#include "imza/der.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    if (boyut < 1)
        return 0;
    static const QList<EimzaSaglayici> saglayicilar = eimzaSaglayicilari();
    const EimzaSaglayici &saglayici = saglayicilar[(veri[0] & 3) % 3];
    const bool hataDurumu = veri[0] & 4;
    const QByteArray govde(reinterpret_cast<const char *>(veri + 1), qsizetype(boyut - 1));

    nlohmann::json yanit;
    try {
        yanit = EimzaGirisAg::_json(hataDurumu ? 503 : 200, govde, QStringLiteral("veri"));
    } catch (const Hata &h) {
        FUZZ_DENETLE(h.mesaj().size() <= 240, "a refused answer's message stays short");
        return 0;
    }
    FUZZ_DENETLE(!hataDurumu && yanit.is_object(), "only a 200 JSON object is accepted");

    const GirisVeri v = EimzaGiris::veriCoz(saglayici.tip, yanit, QStringLiteral("KOD"));
    FUZZ_DENETLE(!v.veri.contains(u'\n') || saglayici.tip != GirisTipi::edevlet,
                 "e-Devlet data has no line breaks");
    try {
        const std::optional<ImzaGirdisi> g = EimzaGiris::imzaGirdisi(saglayici, v);
        if (g) {
            FUZZ_DENETLE(g->ozet.size() == 32, "the signed digest is a SHA-256 value");
            FUZZ_DENETLE(!g->icerik || g->ozet == sha256(*g->icerik),
                         "embedded content matches the digest");
        } else {
            const QString neden = EimzaGiris::desteklenmeyenNedeni(saglayici, v);
            FUZZ_DENETLE(!neden.isEmpty() && neden.size() < 400, "a short reason is given");
        }
    } catch (const Hata &h) {
        FUZZ_DENETLE(!h.mesaj().isEmpty() && h.mesaj().size() < 400, "a short error is given");
    }
    (void)EimzaGiris::gonderimSonucu(saglayici.tip, yanit);
    return 0;
}
