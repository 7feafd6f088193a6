#pragma once
// The subcommands of mirvane-arac as users read them. The usage text
// (--help), the manual page and the shell completion are all made from this
// one table, so they cannot tell different stories.
#include <string_view>

namespace mirvane::kilavuz {

struct AltKomutMetni {
    std::string_view ad;
    std::string_view sozdizimi;  // after the program name: "pdf DOSYA… [--klasor KLASÖR]"
    std::string_view aciklama;   // one paragraph, wrapped where it is shown
    std::string_view secenekler; // the options it takes, space-separated
    // The files it is meant for, as a bash extended pattern; empty: any file.
    std::string_view dosyaDeseni;
};

inline constexpr AltKomutMetni altKomutMetinleri[] = {
    {"udf", "udf DOSYA…", "Her UDF dosyasını okur, özetini bir JSON satırı olarak yazar.", "",
     "*.@(udf|UDF)"},
    {"tur", "tur DOSYA…", "Her dosyanın türünü (kod ve Türkçe ad) bir JSON satırı olarak yazar.",
     "", ""},
    {"onizle", "onizle DOSYA…", "Önizlemeyi yazar: tür, metin, liste, görsel sayısı ve not.", "",
     ""},
    {"imza", "imza DOSYA…",
     "İmza kabının imzacısını, yayıncısını, zamanını ve içerik boyutunu yazar.", "",
     "*.@(imz|IMZ|p7s|P7S|p7m|P7M)"},
    {"dogrula", "dogrula DOSYA…",
     "İmzalı UDF ya da .imz dosyasındaki imzaları doğrular (zincir ve iptal durumu "
     "denetlenmez), her dosya için bir JSON satırı yazar.",
     "", "*.@(udf|UDF|imz|IMZ|p7s|P7S|p7m|P7M)"},
    {"yaz", "yaz GİRDİ ÇIKTI", "Belgeyi okuyup yeniden yazar (değişmeyen belge aynı baytlarla).",
     "", "*.@(udf|UDF)"},
    {"pdf", "pdf DOSYA… [--klasor KLASÖR]",
     "Her UDF belgesini aynı adla .pdf olarak yanına ya da KLASÖR'e yazar.", "--klasor",
     "*.@(udf|UDF)"},
    {"kart", "kart [--gunluk]",
     "Okuyuculardaki kartları PIN göndermeden denetler: profil, sertifika sahibi, sağlayıcı, "
     "geçerlilik, anahtar ve kart bildirebiliyorsa kalan PIN hakkı; her okuyucu için bir JSON "
     "satırı. --gunluk kart günlüğünü standart hataya yazar.",
     "--gunluk", ""},
    {"imzala", "imzala DOSYA… [--klasor KLASÖR] [--pin-yenilendi] [--gunluk]",
     "Dosyaları karttaki e-imzayla, hepsini tek PIN ile imzalar: UDF belgesi \"ad-imzali.udf\" "
     "olur (önceki imzalar korunur), diğer dosyalar içeriği gömülü \"ad.imz\" olarak yanına ya "
     "da KLASÖR'e yazılır. PIN terminalden gösterilmeden okunur; girdi terminal değilse ilk "
     "satırıdır. Kart son PIN'i reddettiyse PIN'i sağlayıcınızın programıyla denetleyip bir kez "
     "--pin-yenilendi ile çalıştırın.",
     "--klasor --pin-yenilendi --gunluk", ""},
};

inline constexpr std::string_view aracOzeti =
    "UDF belgelerini ve e-imzalı dosyaları komut satırından okur, dönüştürür ve imzalar";

inline constexpr std::string_view aracSonNotu =
    "Her dosya için standart çıktıya bir JSON satırı yazılır.";

inline constexpr std::string_view aracCikisKodlari =
    "0 her dosya başarıyla işlendi (dogrula için: her dosyada en az bir imza var ve hepsi "
    "geçerli), 1 en az bir dosya işlenemedi ya da geçersiz, 2 hatalı kullanım.";

} // namespace mirvane::kilavuz
