// mirvane-arac: the libraries from the command line, for batches and scripts.
// Only dispatching lives here; each subcommand is a thin file over a library.
#include "altyapi/qt_iletileri.h"
#include "arac_komutlari.h"
#include "komutlar.h"
#include "metin_sarma.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>
#include <memory>
#include <span>

using namespace Qt::StringLiterals;

namespace {

struct AltKomut {
    std::string_view ad;
    int (*calistir)(const QStringList &);
    bool yaziTipleri = false; // needs the GUI application object (fonts), not a display
};

// The texts of each subcommand are in kilavuz/arac_komutlari.h; this table only says
// what runs it, in the same order.
constexpr AltKomut altKomutlar[] = {
    {"udf", mirvane::arac::udfKomutu},         {"tur", mirvane::arac::turKomutu},
    {"onizle", mirvane::arac::onizleKomutu},   {"imza", mirvane::arac::imzaKomutu},
    {"dogrula", mirvane::arac::dogrulaKomutu}, {"yaz", mirvane::arac::yazKomutu},
    {"pdf", mirvane::arac::pdfKomutu, true},   {"kart", mirvane::arac::kartKomutu},
    {"imzala", mirvane::arac::imzalaKomutu},
};

constexpr bool tablolarUyar()
{
    if (std::size(altKomutlar) != std::size(mirvane::kilavuz::altKomutMetinleri))
        return false;
    for (std::size_t i = 0; i < std::size(altKomutlar); ++i) {
        if (altKomutlar[i].ad != mirvane::kilavuz::altKomutMetinleri[i].ad)
            return false;
    }
    return true;
}
static_assert(tablolarUyar(),
              "every subcommand needs its texts in kilavuz/arac_komutlari.h, in order");

// Fonts need QGuiApplication, but the tool draws nothing: it always runs on
// the offscreen platform, so a display named in the environment that is not
// there (QT_QPA_PLATFORM=xcb without X) cannot stop it.
std::unique_ptr<QCoreApplication> uygulamaKur(int &argc, char *argv[])
{
    for (const AltKomut &komut : std::span(altKomutlar)) {
        if (argc > 1 && komut.yaziTipleri && komut.ad == argv[1]) {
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
    using namespace mirvane::kilavuz;
    akis << "Kullanım: mirvane-arac KOMUT [SEÇENEK…] DOSYA…\n\n"
            "Komutlar:\n";
    for (const AltKomutMetni &komut : altKomutMetinleri)
        akis << komutSatirlari(komut);
    akis << '\n' << aracSonNotu << '\n' << sar(u"Çıkış kodu: "_s + utf8(aracCikisKodlari), 0);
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
    if (komutAdi == u"--version") {
        std::cout << "mirvane-arac " MIRVANE_SURUM "\n";
        return 0;
    }
    for (const AltKomut &komut : std::span(altKomutlar)) {
        if (komutAdi == mirvane::kilavuz::utf8(komut.ad)) {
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
