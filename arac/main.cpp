// mirvane-arac: the libraries from the command line, for batches and scripts.
// Only dispatching lives here; each subcommand is a thin file over a library.
#include "komutlar.h"

#include <QCoreApplication>

#include <iostream>
#include <span>

using namespace Qt::StringLiterals;

namespace {

struct AltKomut {
    const char *ad;
    const char *kullanim;
    int (*calistir)(const QStringList &);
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
};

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
    QCoreApplication uygulama(argc, argv);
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
