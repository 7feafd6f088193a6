/*
 * Holds the texts that describe the mirvane program: a one-line summary, the syntax line and a
 * table of options with their descriptions. The generator passes each of them through roff(), so
 * the hyphens in them come out escaped on the manual page.
 */
#pragma once
// What `mirvane --help` says; the manual page is made from the same texts.
#include <string_view>

namespace mirvane::kilavuz {

inline constexpr std::string_view programOzeti =
    "UDF belgelerini ve yaygın dosyaları açan, düzenleyen ve e-imza ile imzalayan masaüstü "
    "programı";

inline constexpr std::string_view sozdizimi = "mirvane [DOSYA…] [--ekran=giris|uyap]";

struct SecenekMetni {
    std::string_view ad;
    std::string_view aciklama;
};

// Row order here is the order of the option paragraphs on the manual page.
inline constexpr SecenekMetni secenekler[] = {
    {"DOSYA…", "Açılacak dosyalar: UDF belgeleri, .imz dosyaları ve önizlenen diğer türler. "
               "Mirvane zaten açıksa dosyalar o pencerede açılır ve pencere öne gelir."},
    {"--ekran=giris", "Açılışta e-İmza ile giriş penceresini (e-Devlet, e-Tebligat, PTT KEP) "
                      "gösterir."},
    {"--ekran=uyap", "Açılışta UYAP e-imza hizmeti penceresini gösterir."},
    {"--help", "Bu yardımı yazar ve çıkar."},
    {"--version", "Sürümü yazar ve çıkar."},
};

} // namespace mirvane::kilavuz
