// sanal_kart: a virtual smart card for pcscd's vpcd reader. It connects to the
// reader's port, answers the power, reset and ATR control messages and plays
// one card profile with its PIN, try counter, key and certificate.
#include "sanal_kart.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace sanal;
using namespace Qt::StringLiterals;

namespace {

// Runs one virtual card for pcscd's vpcd driver: it parses the options into Ayarlar, makes or
// loads the key, can write the certificate out, then connects to the vpcd port on loopback and
// loops over incoming messages. Each message is a 2-byte big-endian length and its bytes; one-byte
// messages are vpcd controls, where 0, 1 and 2 reset the card and 4 asks for the ATR, and every
// other message is an APDU answered by SanalKart::apdu. APDUs are numbered from 1, and that number
// drives --sifirla, which resets the card just before the given command, and --cikar, which closes
// the connection instead of answering it. Exit code 2 means bad arguments; 1 means a key, file or
// connection failure.
struct Ayarlar {
    QString profil;
    int port = 35963;
    QByteArray pin = "123456";
    std::optional<int> hak;
    bool gunluk = false;
    bool dogrula6c = false;
    int sifirlaSira = 0; // 0: never
    int cikarSira = 0;
    QString anahtarDosyasi, sertifikaDosyasi, sertifikaYaz;
    QString sahip = QStringLiteral("Ayşe Çağlar Sınama");
    QString tckn = QStringLiteral("12345678950");
};

// --help sends this to stdout; argument errors send it to stderr.
void kullanim(FILE *akis = stderr)
{
    std::fprintf(
        akis,
        "Kullanım: sanal_kart --profil AD [--port N] [--pin RAKAMLAR] [--hak N] "
        "[--gunluk]\n"
        "          [--dogrula-6c] [--sifirla N] [--cikar N] [--sahip AD] [--tckn 11RAKAM]\n"
        "          [--anahtar PEM --sertifika PEM|DER] [--sertifika-yaz DOSYA]\n"
        "Profiller: %s\n"
        "--sifirla N: kart N. komuttan hemen önce kendiliğinden sıfırlanır (PIN, seçili\n"
        "             dosya ve güvenlik ortamı silinir; okuyucu bunu bildirmez).\n"
        "--dogrula-6c: veri taşıyan VERIFY denetlenmeden 6Cxx (yanlış uzunluk) alır.\n"
        "--cikar N: N. komut gelince kart çıkarılır (komut yanıtsız kalır, bağlantı\n"
        "           kapanır, program biter).\n",
        qPrintable(profilAdlari().join(u", ")));
}

// The two flags take no value; every other option consumes the next argument, and an unknown name,
// a missing value or a non-number for port, hak, sifirla or cikar gives nullopt. A profile is
// required, and a key file and a certificate file must come together or not at all.
std::optional<Ayarlar> ayarlariOku(QStringList a)
{
    Ayarlar s;
    while (!a.isEmpty()) {
        const QString ad = a.takeFirst();
        if (ad == u"--gunluk") {
            s.gunluk = true;
            continue;
        }
        if (ad == u"--dogrula-6c") {
            s.dogrula6c = true;
            continue;
        }
        if (a.isEmpty())
            return std::nullopt;
        const QString deger = a.takeFirst();
        // Stays true for options whose value is not a number.
        bool sayi = true;
        if (ad == u"--profil")
            s.profil = deger;
        else if (ad == u"--port")
            s.port = deger.toInt(&sayi);
        else if (ad == u"--pin")
            s.pin = deger.toLatin1();
        else if (ad == u"--hak")
            s.hak = deger.toInt(&sayi);
        else if (ad == u"--sifirla")
            s.sifirlaSira = deger.toInt(&sayi);
        else if (ad == u"--cikar")
            s.cikarSira = deger.toInt(&sayi);
        else if (ad == u"--anahtar")
            s.anahtarDosyasi = deger;
        else if (ad == u"--sertifika")
            s.sertifikaDosyasi = deger;
        else if (ad == u"--sertifika-yaz")
            s.sertifikaYaz = deger;
        else if (ad == u"--sahip")
            s.sahip = deger;
        else if (ad == u"--tckn")
            s.tckn = deger;
        else
            return std::nullopt;
        if (!sayi)
            return std::nullopt;
    }
    if (s.profil.isEmpty() || s.anahtarDosyasi.isEmpty() != s.sertifikaDosyasi.isEmpty())
        return std::nullopt;
    return s;
}

// vpcd writes the length and the message separately: without these every
// exchange waits for a delayed ACK.
void hizli(int soket)
{
    // Linux does not keep TCP_QUICKACK on, so it is set again before every recv.
    int bir = 1;
    setsockopt(soket, IPPROTO_TCP, TCP_QUICKACK, &bir, sizeof bir);
}

// Reads exactly n bytes and retries after a signal; returns false on error or when the peer
// closes.
bool tamOku(int soket, char *hedef, std::size_t n)
{
    while (n > 0) {
        hizli(soket);
        const ssize_t r = recv(soket, hedef, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        hedef += r;
        n -= std::size_t(r);
    }
    return true;
}

// The message must stay under 65536 bytes to fit the prefix. MSG_NOSIGNAL turns a closed peer into
// a false return instead of SIGPIPE.
bool gonder(int soket, const QByteArray &ileti)
{
    QByteArray b;
    b.append(char(ileti.size() >> 8));
    b.append(char(ileti.size() & 0xFF));
    b += ileti;
    const char *p = b.constData();
    std::size_t kalan = std::size_t(b.size());
    while (kalan > 0) {
        const ssize_t w = send(soket, p, kalan, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        kalan -= std::size_t(w);
    }
    return true;
}

int baglan(int port)
{
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(quint16(port));
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Up to 100 tries, 100 ms apart (about ten seconds), so the card may start shortly before
    // pcscd opens the port.
    for (int deneme = 0; deneme < 100; ++deneme) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr *>(&adres), sizeof adres) == 0) {
            int bir = 1;
            // TCP_NODELAY sends each framed reply at once.
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &bir, sizeof bir);
            return s;
        }
        close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

// A log line: the direction mark, then the bytes in upper-case hex.
void yaz(const char *yon, const QByteArray &b)
{
    std::printf("%s %s\n", yon, b.toHex().toUpper().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication uygulama(argc, argv);
    QStringList argumanlar = QCoreApplication::arguments();
    argumanlar.removeFirst();
    if (argumanlar.contains(u"--help"_s) || argumanlar.contains(u"-h"_s)) {
        kullanim(stdout);
        return 0;
    }
    const auto ayar = ayarlariOku(argumanlar);
    if (!ayar) {
        kullanim();
        return 2;
    }
    auto profil = profilBul(ayar->profil);
    if (!profil) {
        std::fprintf(stderr, "Bilinmeyen profil: %s\n", qPrintable(ayar->profil));
        kullanim();
        return 2;
    }

    std::optional<Anahtar> anahtar;
    try {
        anahtar = ayar->anahtarDosyasi.isEmpty()
                      ? Anahtar::uret(profil->anahtarTuru, ayar->sahip, ayar->tckn)
                      : Anahtar::dosyadan(ayar->anahtarDosyasi, ayar->sertifikaDosyasi);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Anahtar hazırlanamadı: %s\n", e.what());
        return 1;
    }
    if (!ayar->sertifikaYaz.isEmpty()) {
        QFile f(ayar->sertifikaYaz);
        if (!f.open(QIODevice::WriteOnly) || f.write(anahtar->sertifikaDer()) < 0) {
            std::fprintf(stderr, "Sertifika yazılamadı: %s\n", qPrintable(ayar->sertifikaYaz));
            return 1;
        }
    }
    // --hak overrides the profile's own try count.
    SanalKart kart(*profil, *anahtar, ayar->pin, ayar->hak.value_or(profil->hak));
    kart.dogrulamadaUzunlukHatasi(ayar->dogrula6c);

    const int soket = baglan(ayar->port);
    if (soket < 0) {
        std::fprintf(stderr, "vpcd okuyucusuna bağlanılamadı (127.0.0.1:%d); pcscd çalışıyor mu?\n",
                     ayar->port);
        return 1;
    }
    // The hazır line on stdout tells whoever launched the card that it is connected.
    std::printf("hazır %s %d\n", qPrintable(profil->ad), ayar->port);
    std::fflush(stdout);

    int sira = 0;
    for (;;) {
        char boy[2];
        if (!tamOku(soket, boy, 2))
            break;
        // Big-endian length: bytes 01 02 give 258.
        const std::size_t n = (std::size_t(quint8(boy[0])) << 8) | quint8(boy[1]);
        QByteArray ileti(qsizetype(n), '\0');
        if (n > 0 && !tamOku(soket, ileti.data(), n))
            break;
        // Control messages are not counted as commands.
        if (n == 1) {
            const auto denetim = quint8(ileti[0]);
            switch (denetim) {
            case 0: // power off
            case 1: // power on
            case 2: // reset
                kart.sifirla();
                if (ayar->gunluk) {
                    std::printf("# %s\n", denetim == 0   ? "güç kesildi"
                                          : denetim == 1 ? "güç verildi"
                                                         : "sıfırlandı");
                    std::fflush(stdout);
                }
                break;
            // If the ATR cannot be sent, the program ends with 0.
            case 4:
                if (!gonder(soket, kart.atr()))
                    return 0;
                break;
            default:
                break;
            }
            continue;
        }
        // APDUs are numbered from 1, so --sifirla 1 resets the card before the very first command.
        ++sira;
        if (ayar->gunluk)
            yaz(">", ileti);
        if (sira == ayar->sifirlaSira) {
            // A reset the reader does not report: the card forgets its state.
            kart.sifirla();
            if (ayar->gunluk) {
                std::printf("# kendiliğinden sıfırlandı\n");
                std::fflush(stdout);
            }
        }
        // The command is left unanswered and the process ends, which the reader sees as the card
        // being pulled.
        if (sira == ayar->cikarSira) {
            std::printf("çıkarıldı %d\n", sira);
            std::fflush(stdout);
            shutdown(soket, SHUT_RDWR);
            close(soket);
            return 0;
        }
        const QByteArray yanit = kart.apdu(ileti);
        if (ayar->gunluk)
            yaz("<", yanit);
        // A failed send ends the loop, and the socket is closed below.
        if (!gonder(soket, yanit))
            break;
    }
    close(soket);
    return 0;
}
