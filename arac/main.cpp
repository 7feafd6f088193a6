// mirvane-arac: the libraries from the command line, for batches and scripts.
// Only dispatching lives here; each subcommand is a thin file over a library.
#include "altyapi/qt_iletileri.h"
#include "komutlar.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <iostream>
#include <memory>
#include <span>

using namespace Qt::StringLiterals;

namespace {

struct AltKomut {
    const char *ad;
    const char *kullanim;
    int (*calistir)(const QStringList &);
    bool yaziTipleri = false; // needs the GUI application object (fonts), not a display
};

constexpr AltKomut altKomutlar[] = {
    {"udf", "udf DOSYA…      Her UDF dosyasını okur, özetini bir JSON satırı olarak yazar.",
     mirvane::arac::udfKomutu},
    {"tur", "tur DOSYA…      Her dosyanın türünü (kod ve Türkçe ad) bir JSON satırı olarak yazar.",
     mirvane::arac::turKomutu},
    {"onizle", "onizle DOSYA…   Önizlemeyi yazar: tür, metin, liste, görsel sayısı ve not.",
     mirvane::arac::onizleKomutu},
    {"imza",
     "imza DOSYA…     İmza kabının imzacısını, yayıncısını, zamanını ve içerik boyutunu yazar.",
     mirvane::arac::imzaKomutu},
    {"dogrula",
     "dogrula DOSYA…  İmzalı UDF ya da .imz dosyasındaki imzaları doğrular (zincir ve\n"
     "                  iptal durumu denetlenmez), her dosya için bir JSON satırı yazar.",
     mirvane::arac::dogrulaKomutu},
    {"yaz", "yaz GİRDİ ÇIKTI Belgeyi okuyup yeniden yazar (değişmeyen belge aynı baytlarla).",
     mirvane::arac::yazKomutu},
    {"pdf",
     "pdf DOSYA… [--klasor KLASÖR]\n"
     "                  Her UDF belgesini aynı adla .pdf olarak yanına ya da KLASÖR'e yazar.",
     mirvane::arac::pdfKomutu, true},
    {"kart",
     "kart [--gunluk]  Okuyuculardaki kartları PIN göndermeden denetler: profil, sertifika\n"
     "                  sahibi, sağlayıcı, geçerlilik, anahtar ve kart bildirebiliyorsa kalan\n"
     "                  PIN hakkı; her okuyucu için bir JSON satırı. --gunluk kart günlüğünü\n"
     "                  standart hataya yazar.",
     mirvane::arac::kartKomutu},
    {"imzala",
     "imzala DOSYA… [--klasor KLASÖR] [--pin-yenilendi] [--gunluk]\n"
     "                  Dosyaları karttaki e-imzayla, hepsini tek PIN ile imzalar: UDF\n"
     "                  belgesi \"ad-imzali.udf\" olur (önceki imzalar korunur), diğer\n"
     "                  dosyalar içeriği gömülü \"ad.imz\" olarak yanına ya da KLASÖR'e\n"
     "                  yazılır. PIN terminalden gösterilmeden okunur; girdi terminal\n"
     "                  değilse ilk satırıdır. Kart son PIN'i reddettiyse PIN'i\n"
     "                  sağlayıcınızın programıyla denetleyip bir kez --pin-yenilendi\n"
     "                  ile çalıştırın.",
     mirvane::arac::imzalaKomutu},
};

// Fonts need QGuiApplication, but the tool draws nothing: it always runs on
// the offscreen platform, so a display named in the environment that is not
// there (QT_QPA_PLATFORM=xcb without X) cannot stop it.
std::unique_ptr<QCoreApplication> uygulamaKur(int &argc, char *argv[])
{
    for (const AltKomut &komut : std::span(altKomutlar)) {
        if (argc > 1 && komut.yaziTipleri && std::strcmp(argv[1], komut.ad) == 0) {
#ifndef Q_OS_WIN
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

void kullanimYaz(std::ostream &akis)
{
    akis << "Kullanım: mirvane-arac KOMUT [SEÇENEK…] DOSYA…\n\n"
            "Komutlar:\n";
    for (const AltKomut &komut : altKomutlar)
        akis << "  " << komut.kullanim << '\n';
    akis << "\nHer dosya için standart çıktıya bir JSON satırı yazılır.\n"
            "Çıkış kodu: 0 her dosya başarıyla işlendi (dogrula için: her dosyada en az\n"
            "bir imza var ve hepsi geçerli), 1 en az bir dosya işlenemedi ya da geçersiz,\n"
            "2 hatalı kullanım.\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // Standard error carries only the tool's own words.
    mirvane::qtIletileriniSustur();
    const std::unique_ptr<QCoreApplication> uygulama = uygulamaKur(argc, argv);
    QStringList argumanlar = QCoreApplication::arguments();
    argumanlar.removeFirst();

    if (argumanlar.isEmpty()) {
        kullanimYaz(std::cerr);
        return 2;
    }
    const QString komutAdi = argumanlar.takeFirst();
    if (komutAdi == u"--help" || komutAdi == u"-h" || komutAdi == u"yardim") {
        kullanimYaz(std::cout);
        return 0;
    }
    for (const AltKomut &komut : std::span(altKomutlar)) {
        if (komutAdi == QLatin1StringView(komut.ad)) {
            const int kod = komut.calistir(argumanlar);
            if (kod == 2)
                kullanimYaz(std::cerr);
            return kod;
        }
    }
    std::cerr << "Bilinmeyen komut: " << komutAdi.toStdString() << "\n\n";
    kullanimYaz(std::cerr);
    return 2;
}
