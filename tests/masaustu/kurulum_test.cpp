/*
 * Checks what `cmake --install` and the Debian package lay out, and that the laid-out programs
 * work. Each KurulumTest test first installs the build tree into a fresh temporary prefix, then
 * inspects that tree. It compares the file list with kurulanlar() and validates the icons, desktop
 * entry, AppStream data, manual page and bash completion. It also runs the installed programs.
 * Outside tools run through surecCalistir, and arac() turns a missing tool into a failure naming
 * the package to install. The Paket test builds a .deb with cpack and expects its contents to
 * equal the same list under usr/.
 */
#include "surec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane::test;

namespace {

const QString derleme = QStringLiteral(MIRVANE_DERLEME_KLASORU);
const QString veri = QStringLiteral(MIRVANE_TEST_VERI);
// A prefix-relative path, the library folder macro plus /libapp.so. It serves as an expected
// install entry and, placed after `$ORIGIN/../` or `bin/../`, in the RUNPATH and ldd checks.
const QString kitaplik = QStringLiteral(MIRVANE_KITAPLIK_KLASORU) + u"/libapp.so"_s;
// Each size N expects share/icons/hicolor/NxN/apps/mirvane.png, both in kurulanlar() and in the
// image check, so these seven sizes add seven PNG entries to the expected list.
const QList<int> pngBoyutlari = {16, 24, 32, 48, 64, 128, 256};

// Finds a tool on PATH. When the tool is absent, this records a non-fatal failure naming the
// package and still returns the empty path. The caller's later surecCalistir then fails to start
// it and reports that in hata.
QString arac(const char *ad, const char *paket)
{
    const QString yol = QStandardPaths::findExecutable(QString::fromLatin1(ad));
    if (yol.isEmpty())
        ADD_FAILURE() << ad << " yok: " << paket << " paketini kurun (tools/kurulum.sh kurar).";
    return yol;
}

// `cmake --install` of the build tree into a temporary prefix.
class KurulumTest : public ::testing::Test {
protected:
    // Every test of the fixture starts from its own fresh install. If the prefix cannot be created
    // or cmake exits non-zero, the test stops before its body, with cmake's stderr shown.
    void SetUp() override
    {
        ASSERT_TRUE(onek.isValid());
        const SurecSonucu s = surecCalistir(QStringLiteral(MIRVANE_CMAKE),
                                            {u"--install"_s, derleme, u"--prefix"_s, onek.path()});
        ASSERT_EQ(s.kod, 0) << s.hata.toStdString();
    }

    // Turns a prefix-relative path such as bin/mirvane into its absolute place under the temporary
    // prefix.
    QString yol(const QString &goreli) const { return onek.filePath(goreli); }

    QTemporaryDir onek;
};

// Lists every file under kok recursively, hidden ones included, as sorted paths relative to kok.
// Directories are filtered out, so an empty folder does not show up in the comparison.
QStringList dosyalar(const QString &kok)
{
    QStringList sonuc;
    QDirIterator gezen(kok, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (gezen.hasNext())
        sonuc << QDir(kok).relativeFilePath(gezen.next());
    sonuc.sort();
    return sonuc;
}

} // namespace

// Everything that is installed; tests and benchmarks are not.
QStringList kurulanlar(const QString &onEk = {})
{
    // Paths are relative to a prefix. onEk is prepended to each one, so kurulanlar(u"usr/"_s)
    // yields usr/bin/mirvane and so on, for comparison with the extracted .deb.
    QStringList sonuc = {
        u"bin/mirvane"_s,
        u"bin/mirvane-arac"_s,
        kitaplik,
        u"share/applications/mirvane.desktop"_s,
        u"share/bash-completion/completions/mirvane-arac"_s,
        u"share/doc/mirvane/changelog.gz"_s,
        u"share/doc/mirvane/copyright"_s,
        u"share/icons/hicolor/scalable/apps/mirvane.svg"_s,
        u"share/man/man1/mirvane-arac.1.gz"_s,
        u"share/man/man1/mirvane.1.gz"_s,
        u"share/metainfo/tr.com.mirvane.mirvane.metainfo.xml"_s,
        u"share/mime/packages/mirvane.xml"_s,
    };
    for (int boyut : pngBoyutlari)
        sonuc << u"share/icons/hicolor/%1x%1/apps/mirvane.png"_s.arg(boyut);
    for (QString &yol : sonuc)
        yol.prepend(onEk);
    // Sorted after the prefix is added, so the order matches the sorted dosyalar() output line for
    // line.
    sonuc.sort();
    return sonuc;
}

// The whole installed tree is compared as one newline-joined string, so an extra or missing file
// shows up as a readable diff rather than a bare count.
TEST_F(KurulumTest, ProgramlarKitaplikSimgelerVeMasaustuDosyalariKurulurBaskaBirSeyKurulmaz)
{
    const QStringList beklenen = kurulanlar();
    EXPECT_EQ(dosyalar(onek.path()).join(u'\n').toStdString(), beklenen.join(u'\n').toStdString());

    for (int boyut : pngBoyutlari) {
        // The format and size come from the file itself, so a file with a .png name but other
        // content, or the wrong pixel size, fails here.
        QImageReader okuyucu(yol(u"share/icons/hicolor/%1x%1/apps/mirvane.png"_s.arg(boyut)));
        EXPECT_EQ(okuyucu.format(), "png");
        EXPECT_EQ(okuyucu.size(), QSize(boyut, boyut));
    }
}

// The programs find their library, fonts and icons from where they are,
// and nothing of the build folder is written into them.
TEST_F(KurulumTest, BaskaYereTasinanKurulumCalisir)
{
    // The absolute build folder path must not occur anywhere in the bytes of either program or the
    // library. Otherwise the install would still depend on the build tree.
    for (const QString &program : {u"bin/mirvane"_s, u"bin/mirvane-arac"_s, kitaplik}) {
        QFile dosya(yol(program));
        ASSERT_TRUE(dosya.open(QIODevice::ReadOnly));
        EXPECT_FALSE(dosya.readAll().contains(derleme.toUtf8())) << program.toStdString();
    }
    // readelf -d prints the dynamic section. The regex captures the bracketed value of the RUNPATH
    // or RPATH line, e.g. `(RUNPATH) Library runpath: [X]` gives X.
    const SurecSonucu elf =
        surecCalistir(arac("readelf", "binutils"), {u"-d"_s, yol(u"bin/mirvane"_s)});
    static const QRegularExpression yolKaydi(u"\\((?:RUNPATH|RPATH)\\).*\\[(.*)\\]"_s);
    const QRegularExpressionMatch eslesme = yolKaydi.match(elf.cikti);
    ASSERT_TRUE(eslesme.hasMatch()) << elf.cikti.toStdString();
    // $ORIGIN is expanded by the loader to the binary's own folder, which is what lets the prefix
    // move.
    EXPECT_EQ(eslesme.captured(1), u"$ORIGIN/../"_s + QStringLiteral(MIRVANE_KITAPLIK_KLASORU));

    // A copy elsewhere, with the first prefix gone.
    QTemporaryDir baska;
    const QString kopya = baska.filePath(u"kopya"_s);
    // cp -a keeps modes and links. Removing the original prefix afterwards means any path still
    // pointing into it would break the copy.
    ASSERT_EQ(surecCalistir(u"cp"_s, {u"-a"_s, onek.path(), kopya}).kod, 0);
    ASSERT_TRUE(QDir(onek.path()).removeRecursively());

    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    // Without LD_LIBRARY_PATH the loader can reach libapp.so only through the RUNPATH.
    ortam.remove(u"LD_LIBRARY_PATH"_s);
    const SurecSonucu ldd = surecCalistir(u"ldd"_s, {kopya + u"/bin/mirvane"_s}, ortam);
    // ldd prints the resolved path. With $ORIGIN taken as kopya/bin, it should read kopya/bin/../
    // followed by the library path.
    EXPECT_TRUE(ldd.cikti.contains(u"libapp.so => "_s + kopya + u"/bin/../"_s + kitaplik))
        << ldd.cikti.toStdString();

    // The fonts come with the programs: a PDF made by the copied tool embeds them.
    ASSERT_TRUE(QFile::copy(veri + u"/udf/basit.udf"_s, baska.filePath(u"basit.udf"_s)));
    // The tool writes basit.pdf next to the input, which pdffonts then reads. Finding Liberation
    // among its listed fonts shows the fonts came from the copied install.
    const SurecSonucu pdf = surecCalistir(kopya + u"/bin/mirvane-arac"_s,
                                          {u"pdf"_s, baska.filePath(u"basit.udf"_s)}, ortam);
    ASSERT_EQ(pdf.kod, 0) << pdf.hata.toStdString();
    const SurecSonucu yazitipleri =
        surecCalistir(arac("pdffonts", "poppler-utils"), {baska.filePath(u"basit.pdf"_s)});
    EXPECT_TRUE(yazitipleri.cikti.contains(u"Liberation"_s)) << yazitipleri.cikti.toStdString();

    // The copied program starts: its window comes up and stays until it is closed.
    QTemporaryDir calisma;
    // offscreen needs no display. APPDATA and XDG_RUNTIME_DIR point into a private folder, where
    // the socket file is then awaited.
    ortam.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    ortam.insert(u"APPDATA"_s, calisma.path());
    ortam.insert(u"XDG_RUNTIME_DIR"_s, calisma.path());
    // This process is started directly rather than through surecCalistir, because it keeps running
    // and must be checked while alive.
    QProcess mirvane;
    mirvane.setProcessEnvironment(ortam);
    mirvane.start(kopya + u"/bin/mirvane"_s, {baska.filePath(u"basit.udf"_s)});
    ASSERT_TRUE(mirvane.waitForStarted());
    // Its socket appears once the window is up.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(calisma.filePath(u"mirvane.soket"_s)); }, 20000))
        << mirvane.readAllStandardError().toStdString();
    // Still running after its socket appeared, so it neither exited nor crashed once started.
    EXPECT_EQ(mirvane.state(), QProcess::Running) << mirvane.readAllStandardError().toStdString();
    // Killed and awaited so the QProcess is not destroyed while the child still runs.
    mirvane.kill();
    mirvane.waitForFinished();
}

// The desktop entry must pass desktop-file-validate without even a hint, then its keys are checked
// one by one.
TEST_F(KurulumTest, MasaustuGirdisiGecerli)
{
    const QString girdi = yol(u"share/applications/mirvane.desktop"_s);
    const SurecSonucu s =
        surecCalistir(arac("desktop-file-validate", "desktop-file-utils"), {girdi});
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ((s.cikti + s.hata).toStdString(), ""); // not even a hint

    QFile dosya(girdi);
    ASSERT_TRUE(dosya.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> degerler;
    // Each line is split at its first '='. Lines without one, such as the group header, or
    // starting with '=' are skipped. A repeated key keeps its last value, since QMap::insert
    // overwrites.
    for (const QString &satir : QString::fromUtf8(dosya.readAll()).split(u'\n')) {
        const qsizetype esit = satir.indexOf(u'=');
        if (esit > 0)
            degerler.insert(satir.left(esit), satir.mid(esit + 1));
    }
    // A missing key yields an empty string, so the failing EXPECT shows "" instead of aborting.
    const auto deger = [&](const char *anahtar) {
        return degerler.value(QString::fromLatin1(anahtar)).toStdString();
    };
    EXPECT_EQ(deger("Type"), "Application");
    EXPECT_EQ(deger("Name"), "Mirvane");
    EXPECT_EQ(deger("Comment"),
              "UDF belgelerini ve yaygın dosyaları açın, düzenleyin, e-imza ile imzalayın");
    EXPECT_EQ(deger("Exec"), "mirvane %F");
    EXPECT_EQ(deger("Icon"), "mirvane");
    EXPECT_EQ(deger("Categories"), "Office;Viewer;");
    EXPECT_EQ(deger("MimeType"), "application/x-udf;application/x-imz;");
}

// Software centres list the program from its AppStream data.
TEST_F(KurulumTest, AppStreamBilgisiGecerli)
{
    // Unlike arac(), a missing appstreamcli skips this test instead of failing it.
    const QString appstreamcli = QStandardPaths::findExecutable(u"appstreamcli"_s);
    if (appstreamcli.isEmpty())
        GTEST_SKIP() << "appstreamcli yok: appstream paketini kurun (tools/kurulum.sh kurar).";
    // --no-net keeps the validation offline; --explain adds explanations to each issue.
    const SurecSonucu s =
        surecCalistir(appstreamcli, {u"validate"_s, u"--no-net"_s, u"--explain"_s,
                                     yol(u"share/metainfo/tr.com.mirvane.mirvane.metainfo.xml"_s)});
    EXPECT_EQ(s.kod, 0) << (s.cikti + s.hata).toStdString();
    // Errors fail the command; warnings are shown with "W:".
    EXPECT_FALSE((s.cikti + s.hata).contains(u"\nW: "_s) || (s.cikti + s.hata).startsWith(u"W: "_s))
        << s.cikti.toStdString();
}

// The manual pages say what the programs' own --help says, and bash offers
// the subcommands, their options and the files each is meant for.
TEST_F(KurulumTest, KilavuzSayfalariVeTamamlamaKurulur)
{
    const SurecSonucu yardim = surecCalistir(yol(u"bin/mirvane-arac"_s), {u"--help"_s});
    ASSERT_EQ(yardim.kod, 0);
    // The path is passed as $1 instead of being spliced into the script, so spaces in the
    // temporary path need no quoting. The second "sh" becomes $0.
    const SurecSonucu sayfa = surecCalistir(u"sh"_s, {u"-c"_s, u"gzip -dc \"$1\""_s, u"sh"_s,
                                                      yol(u"share/man/man1/mirvane-arac.1.gz"_s)});
    ASSERT_EQ(sayfa.kod, 0);
    // Each subcommand must appear in --help as an indented entry (two spaces, the name, a space)
    // and in the page as a `.B` bold line.
    for (const char *ad :
         {"udf", "tur", "onizle", "imza", "dogrula", "yaz", "pdf", "kart", "imzala"}) {
        const QString komut = QString::fromUtf8(ad);
        EXPECT_TRUE(yardim.cikti.contains(u"  "_s + komut + u' ')) << ad;
        EXPECT_TRUE(sayfa.cikti.contains(u".B "_s + komut)) << ad;
    }
    // The GUI program must answer --version with exit 0 and output starting with its name.
    const SurecSonucu surum = surecCalistir(yol(u"bin/mirvane"_s), {u"--version"_s});
    EXPECT_EQ(surum.kod, 0);
    EXPECT_TRUE(surum.cikti.startsWith(u"mirvane "_s)) << surum.cikti.toStdString();

    QTemporaryDir klasor;
    // Three empty files of different kinds plus a subfolder. The expected completions show which
    // kinds each subcommand offers, while the folder alt is offered to all of them.
    for (const char *ad : {"dilekce.udf", "rapor.pdf", "imzali.imz"}) {
        QFile f(klasor.filePath(QString::fromUtf8(ad)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(klasor.path()).mkdir(u"alt"_s));
    // Each case gives a typed line and the sorted, space-joined completions expected for its last
    // word.
    const struct {
        const char *satir; // the words typed so far; the last one is completed
        const char *beklenen;
    } durumlar[] = {
        {"mirvane-arac pd", "pdf"},
        {"mirvane-arac do", "dogrula"},
        {"mirvane-arac imzala --", "--gunluk --klasor --pin-yenilendi"},
        {"mirvane-arac pdf ", "alt dilekce.udf"},
        {"mirvane-arac dogrula ", "alt dilekce.udf imzali.imz"},
        {"mirvane-arac tur ", "alt dilekce.udf imzali.imz rapor.pdf"},
        {"mirvane-arac pdf --klasor ", "alt"},
    };
    const QString betik = yol(u"share/bash-completion/completions/mirvane-arac"_s);
    for (const auto &d : durumlar) {
        // Sources the script, moves into the sample folder so file completion lists its entries,
        // and splits the line into COMP_WORDS. A trailing space appends an empty word, e.g.
        // "mirvane-arac pdf " gives (mirvane-arac pdf '') and COMP_CWORD 2. Finally it calls
        // _mirvane_arac and prints COMPREPLY sorted on one line.
        const QString komut =
            u"shopt -s extglob; source \"$1\"; cd \"$2\"; read -ra COMP_WORDS <<< \"$3\"; "
            u"[[ \"$3\" == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
            u"_mirvane_arac; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '"_s;
        const SurecSonucu s = surecCalistir(u"bash"_s, {u"-c"_s, komut, u"bash"_s, betik,
                                                        klasor.path(), QString::fromUtf8(d.satir)});
        // trimmed() drops the trailing space that tr leaves after the last entry.
        EXPECT_EQ(s.cikti.trimmed().toStdString(), d.beklenen) << d.satir << s.hata.toStdString();
    }
}

// The kinds are recognised by name and, where a file has no known name, by
// content; xdg-mime asks the MIME database that the installed XML builds.
TEST_F(KurulumTest, MimeTurleriAdaVeIcerigeGoreTaninir)
{
    const QString guncelle = arac("update-mime-database", "shared-mime-info");
    const QString xdgMime = arac("xdg-mime", "xdg-utils");
    // Only its presence is checked; the returned path is unused.
    arac("mimetype", "libfile-mimeinfo-perl"); // xdg-mime's generic desktop asks it
    const QString mimeKlasoru = yol(u"share/mime"_s);
    // Builds the MIME database inside the installed share/mime, so that folder can be listed in
    // XDG_DATA_DIRS below.
    ASSERT_EQ(surecCalistir(guncelle, {mimeKlasoru}).kod, 0);

    QTemporaryDir ornekler, bosEv;
    // One source file appears under several names, so the name-based and content-based answers can
    // be told apart.
    const struct {
        const char *kaynak;
        const char *ad;
        const char *tur;
    } durumlar[] = {
        {"udf/basit.udf", "dilekce.udf", "application/x-udf"},
        // content.xml is the first entry: known without a name
        {"udf/basit.udf", "adsiz", "application/x-udf"},
        // another entry comes first: only its name tells
        {"udf/arabuluculuk-formu-tablolu.udf", "form.udf", "application/x-udf"},
        {"udf/arabuluculuk-formu-tablolu.udf", "form", "application/zip"},
        {"udf/icinde-xml-yok.zip", "arsiv", "application/zip"},
        {"imza/ekli.p7s", "imzali.imz", "application/x-imz"},
        {"imza/ekli.p7s", "imzali", "application/x-imz"},
        {"imza/sertifikasiz.p7s", "kisa", "application/x-imz"},
        // a known name of another kind keeps its kind
        {"imza/ayrik.p7s", "ayrik.p7s", "application/pkcs7-signature"},
    };
    for (const auto &d : durumlar) {
        const QString hedef = ornekler.filePath(QString::fromUtf8(d.ad));
        ASSERT_TRUE(QFile::copy(veri + u'/' + QString::fromUtf8(d.kaynak), hedef));
    }

    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    // With every desktop-session variable removed, xdg-mime takes its generic path, the one that
    // asks mimetype.
    for (const char *ad : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DE"})
        ortam.remove(QString::fromLatin1(ad));
    // An empty XDG_DATA_HOME keeps the user's own MIME data from changing the answers.
    ortam.insert(u"XDG_DATA_HOME"_s, bosEv.path());
    // Sets XDG_DATA_DIRS for each query, since the last check runs without the installed share
    // folder.
    const auto tur = [&](const QString &dosya, const QString &veriKlasorleri) {
        ortam.insert(u"XDG_DATA_DIRS"_s, veriKlasorleri);
        return surecCalistir(xdgMime, {u"query"_s, u"filetype"_s, dosya}, ortam)
            .cikti.trimmed()
            .toStdString();
    };
    for (const auto &d : durumlar) {
        // The installed share comes first and /usr/share after it, so the system's own types stay
        // known.
        EXPECT_EQ(
            tur(ornekler.filePath(QString::fromUtf8(d.ad)), yol(u"share"_s) + u":/usr/share"_s),
            d.tur)
            << d.ad;
    }
    // Without the installed data the system knows neither kind.
    EXPECT_EQ(tur(ornekler.filePath(u"adsiz"_s), u"/usr/share"_s), "application/zip");
}

// The Debian package, where dpkg is: its dependencies come from the linked
// libraries, it holds what `cmake --install` lays out under /usr, and apt
// can install it. (MIRVANE_PAKET_KUR=1, as root: really installed and removed.)
TEST(Paket, DebBagimliliklariBulunurIcerigiKurulumunAynisidir)
{
    // Skipped, not failed, when any of the three Debian tools is missing.
    for (const char *gerekli : {"dpkg-deb", "dpkg-shlibdeps", "apt-get"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(gerekli)).isEmpty())
            GTEST_SKIP() << gerekli << " yok: Debian paketi yalnız Debian'da yapılır.";
    }
    QTemporaryDir cikti;
    // cpack reads the build's CPackConfig.cmake and writes into a temporary folder, where exactly
    // one mirvane_*.deb must appear.
    const SurecSonucu cpack = surecCalistir(QStringLiteral(MIRVANE_CPACK),
                                            {u"--config"_s, derleme + u"/CPackConfig.cmake"_s,
                                             u"-G"_s, u"DEB"_s, u"-B"_s, cikti.path()});
    ASSERT_EQ(cpack.kod, 0) << (cpack.cikti + cpack.hata).toStdString();
    const QStringList paketler = QDir(cikti.path()).entryList({u"mirvane_*.deb"_s}, QDir::Files);
    ASSERT_EQ(paketler.size(), 1);
    const QString deb = cikti.filePath(paketler.first());

    // The Depends field is matched by substring, so version constraints and alternatives around
    // each name do not matter.
    const QString bagimliliklar =
        surecCalistir(u"dpkg-deb"_s, {u"-f"_s, deb, u"Depends"_s}).cikti.trimmed();
    for (const char *paket :
         {"libqt6widgets6", "libqt6svg6", "libqt6pdf6", "libzip4", "libheif1", "libtiff6",
          "libgmp10", "libqcoro6core0", "qt6-qpa-plugins", "libpcsclite1"})
        EXPECT_TRUE(bagimliliklar.contains(QString::fromLatin1(paket)))
            << paket << " yok: " << bagimliliklar.toStdString();

    QTemporaryDir acilan;
    // The extracted tree must equal the install list with every path under usr/.
    ASSERT_EQ(surecCalistir(u"dpkg-deb"_s, {u"-x"_s, deb, acilan.path()}).kod, 0);
    EXPECT_EQ(dosyalar(acilan.path()).join(u'\n').toStdString(),
              kurulanlar(u"usr/"_s).join(u'\n').toStdString());
    // Running the extracted tool directly checks that it works from the package layout.
    const SurecSonucu tur = surecCalistir(acilan.filePath(u"usr/bin/mirvane-arac"_s),
                                          {u"tur"_s, veri + u"/udf/basit.udf"_s});
    EXPECT_TRUE(tur.cikti.contains(u"\"tur\":\"udf\""_s)) << (tur.cikti + tur.hata).toStdString();

    // Debian's own checks, where they are installed (tools/kurulum.sh installs
    // them): informational tags may stay, nothing else.
    const QString lintian = QStandardPaths::findExecutable(u"lintian"_s);
    if (!lintian.isEmpty()) {
        // Lintian gets a 600000 ms timeout instead of the default 120000. With --fail-on
        // error,warning, any tag above informational gives a non-zero exit.
        const SurecSonucu denetim =
            surecCalistir(lintian, {u"--fail-on"_s, u"error,warning"_s, deb},
                          QProcessEnvironment::systemEnvironment(), 600000);
        EXPECT_EQ(denetim.kod, 0) << (denetim.cikti + denetim.hata).toStdString();
    }

    // -s only simulates. A plan line starting with "Inst mirvane " shows apt would install it with
    // the dependencies resolvable.
    const SurecSonucu deneme = surecCalistir(u"apt-get"_s, {u"install"_s, u"-s"_s, deb});
    EXPECT_EQ(deneme.kod, 0) << (deneme.cikti + deneme.hata).toStdString();
    EXPECT_TRUE(deneme.cikti.contains(u"Inst mirvane "_s)) << deneme.cikti.toStdString();

    // The real install and removal run only when the variable is exactly "1".
    if (qEnvironmentVariable("MIRVANE_PAKET_KUR") != u"1"_s)
        return;
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    // Keeps apt and dpkg from asking questions during the run.
    ortam.insert(u"DEBIAN_FRONTEND"_s, u"noninteractive"_s);
    const SurecSonucu kur =
        surecCalistir(u"apt-get"_s, {u"install"_s, u"-y"_s, deb}, ortam, 600000);
    ASSERT_EQ(kur.kod, 0) << (kur.cikti + kur.hata).toStdString();
    EXPECT_TRUE(QFile::exists(u"/usr/share/mime/application/x-udf.xml"_s)); // the trigger ran
    // No maintainer scripts and no conffiles: a plain remove leaves nothing,
    // not even a package record in the "rc" state.
    const SurecSonucu kaldir =
        surecCalistir(u"apt-get"_s, {u"remove"_s, u"-y"_s, u"mirvane"_s}, ortam, 600000);
    EXPECT_EQ(kaldir.kod, 0) << (kaldir.cikti + kaldir.hata).toStdString();
    EXPECT_FALSE(QFile::exists(u"/usr/bin/mirvane"_s));
    EXPECT_FALSE(QFile::exists(u"/usr/share/mime/application/x-udf.xml"_s));
    // dpkg-query -W exits non-zero when no record of the package is left.
    EXPECT_NE(surecCalistir(u"dpkg-query"_s, {u"-W"_s, u"mirvane"_s}).kod, 0); // not even a record
}
