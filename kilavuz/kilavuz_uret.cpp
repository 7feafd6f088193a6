// Build-time generator: the manual pages of both programs and the bash
// completion of mirvane-arac, from the same tables as their --help texts.
//   kilavuz_uret KLASÖR SÜRÜM
#include "arac_komutlari.h"
#include "metin_sarma.h"
#include "mirvane_secenekleri.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace mirvane::kilavuz;

namespace {

// Text as roff reads it: backslashes and minus signs escaped, and no line
// that roff would take for a request.
QString roff(std::string_view metin)
{
    QString s = utf8(metin);
    // Backslashes are escaped first because the later replacements insert backslashes of their
    // own, and this step would turn those into "\e". Example: "a-b\c" becomes "a\-b\ec".
    s.replace(u'\\', u"\\e"_s);
    s.replace(u'-', u"\\-"_s);
    // The zero-width "\&" after each line feed stops a later line that begins with "." or "'" from
    // running as a roff request. The first line gets the same guard below.
    s.replace(u"\n"_s, u"\n\\&"_s);
    if (s.startsWith(u'.') || s.startsWith(u'\''))
        s.prepend(u"\\&"_s);
    return s;
}

// Starts a page with a roff comment line and then the .TH line: the upper-cased name, section 1,
// an empty date field, the version and the section title. The .nh request comes after it.
QString baslik(const QString &ad, const QString &surum)
{
    return u".\\\" Derlemede programın kendi kullanım metinlerinden üretilir; elle "
           u"değiştirmeyin.\n"_s
           u".TH "_s +
           ad.toUpper() + u" 1 \"\" \"Mirvane "_s + surum + u"\" \"Kullanıcı Komutları\"\n"_s +
           // English hyphenation patterns would break Turkish words wrongly.
           u".nh\n"_s;
}

// Raw roff for the DOSYALAR section of both pages. It already holds font escapes such as \fI, so
// it is appended as it stands; roff() would escape those backslashes.
const QString mirvaneKlasoru =
    u".SH DOSYALAR\n"
    u"Ayarlar ve kayıtlar Mirvane klasöründedir: \\fI$APPDATA/Mirvane\\fR, o yoksa "
    u"\\fI$USERPROFILE/Mirvane\\fR, o da yoksa \\fI~/.config/Mirvane\\fR.\n"
    u".TP\n.I ayarlar.json\n"
    u"Dış sunucuların adresleri (örneğin \\fBureticiSitesi\\fR, \\fBadaletImzaSunucusu\\fR, "
    u"\\fBedevletPortali\\fR). Her anahtarı aynı adlı \\fBMIRVANE_\\fR ortam değişkeni "
    u"geçersiz kılar.\n"
    u".TP\n.I kart.json\n"
    u"Kartın reddettiği son PIN'den sonra bildirdiği kalan PIN hakkı.\n"
    u".TP\n.I uyap.json\n"
    u"UYAP e\\-imza hizmetinin açık olup olmadığı.\n"_s;

// Table texts from mirvane_secenekleri.h go through roff(). The fixed sections are written with
// their escapes already in place.
QString mirvaneSayfasi(const QString &surum)
{
    QString s = baslik(u"mirvane"_s, surum);
    s += u".SH AD\nmirvane \\- "_s + roff(programOzeti) + u'\n';
    s += u".SH KULLANIM\n"_s + roff(sozdizimi) + u'\n';
    s += u".SH AÇIKLAMA\n"
         u"Mirvane, UYAP ile çalışan avukatlar, kalem personeli ve vatandaşlar için bir masaüstü "
         u"programıdır. UDF belgelerini açar, gösterir ve düzenler; PDF, Word, Excel, resim, "
         u"e\\-posta gibi dosya türlerini önizler; belgeleri PDF olarak kaydeder ve nitelikli "
         u"e\\-imza kartıyla imzalar. UYAP portallarının bilgisayardaki imza hizmetini "
         u"(127.0.0.1:5975) yanıtlayabilir. Kullanıcı başına bir Mirvane çalışır.\n"_s;
    s += u".SH SEÇENEKLER\n"_s;
    // One tagged paragraph for each option row, in table order: the bold name is the tag and the
    // description sits indented below it.
    for (const SecenekMetni &secenek : secenekler)
        s += u".TP\n.B "_s + roff(secenek.ad) + u'\n' + roff(secenek.aciklama) + u'\n';
    s += mirvaneKlasoru;
    s += u".SH İLGİLİ BELGELER\n.BR mirvane\\-arac (1)\n"_s;
    return s;
}

QString aracSayfasi(const QString &surum)
{
    QString s = baslik(u"mirvane-arac"_s, surum);
    s += u".SH AD\nmirvane\\-arac \\- "_s + roff(aracOzeti) + u'\n';
    // The synopsis is written by hand because no single table text holds the general command form.
    s += u".SH KULLANIM\n.B mirvane\\-arac\n.I KOMUT\n[\\fISEÇENEK\\fR…] \\fIDOSYA\\fR…\n"
         u".br\n.B mirvane\\-arac \\-\\-help\n"_s;
    s += u".SH AÇIKLAMA\n"
         u"Mirvane'nin kitaplıklarını pencere açmadan kullanır: UDF belgelerini okur, yazar ve "
         u"PDF'ye çevirir, dosya türlerini bulur ve önizler, imzaları okur ve doğrular, kartla "
         u"imzalar. "_s +
         roff(aracSonNotu) + u'\n';
    s += u".SH KOMUTLAR\n"_s;
    for (const AltKomutMetni &komut : altKomutMetinleri)
        s += u".TP\n.B "_s + roff(komut.sozdizimi) + u'\n' + roff(komut.aciklama) + u'\n';
    // Passed through roff() like the other table texts, so any line break inside it gets the "\&"
    // guard.
    s += u".SH ÇIKIŞ DURUMU\n"_s + roff(aracCikisKodlari) + u'\n';
    s += u".SH ORTAM\n"
         u".TP\n.B MIRVANE_QT_ILETILERI=1\n"
         u"Qt'nin ve resim kitaplıklarının iletilerini standart hataya yazar.\n"
         u".TP\n.B MIRVANE_\\fIANAHTAR\\fR\n"
         u"\\fIayarlar.json\\fR içindeki aynı adlı ayarı geçersiz kılar.\n"_s;
    s += mirvaneKlasoru;
    // .nf and .fi keep each example command on its own line; without them roff would fill the
    // commands into one paragraph.
    s += u".SH ÖRNEKLER\n"
         u".nf\nmirvane\\-arac pdf dilekce.udf \\-\\-klasor pdf/\n"
         u"mirvane\\-arac dogrula imzali.udf rapor.pdf.imz\n"
         u"mirvane\\-arac imzala dilekce.udf rapor.pdf \\-\\-klasor imzali/\n.fi\n"_s;
    s += u".SH İLGİLİ BELGELER\n.BR mirvane (1)\n"_s;
    return s;
}

// Completion: subcommands first, then each one's options and the files it
// is meant for (folders always, to walk into).
QString aracTamamlamasi()
{
    // adlar feeds the completion list for the first word. durumlar collects one bash case arm per
    // subcommand, and each arm sets only the variables whose table field is non-empty. The other
    // variables stay empty from their "local" declaration.
    QStringList adlar;
    QString durumlar;
    for (const AltKomutMetni &komut : altKomutMetinleri) {
        adlar.append(utf8(komut.ad));
        durumlar += u"        "_s + utf8(komut.ad) + u")\n"_s;
        if (!komut.secenekler.empty())
            durumlar += u"            secenekler=\""_s + utf8(komut.secenekler) + u"\"\n"_s;
        // The pattern is single-quoted so that bash keeps its glob characters literal in the
        // assignment instead of expanding them.
        if (!komut.dosyaDeseni.empty())
            durumlar += u"            desen='"_s + utf8(komut.dosyaDeseni) + u"'\n"_s;
        durumlar += u"            ;;\n"_s;
    }
    // How the script completes: word 1 offers subcommands plus --help and --version. After
    // --klasor it offers only directories. An unknown subcommand gets nothing. A word starting
    // with "-" gets that subcommand's options. Anything else gets files matching the pattern (-X
    // "!pattern" drops the rest) plus directories. IFS is set to a newline so names with spaces
    // stay whole.
    return u"# bash completion for mirvane-arac; made at build time from its command table.\n"
           u"_mirvane_arac()\n"
           u"{\n"
           u"    local cur prev secenekler desen\n"
           u"    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
           u"    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           u"    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           u"        COMPREPLY=($(compgen -W \""_s +
           adlar.join(u' ') +
           u" --help --version\" -- \"$cur\"))\n"
           u"        return\n"
           u"    fi\n"
           u"    if [ \"$prev\" = --klasor ]; then\n"
           u"        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
           u"        return\n"
           u"    fi\n"
           u"    case \"${COMP_WORDS[1]}\" in\n"_s +
           durumlar +
           u"        *)\n"
           u"            return\n"
           u"            ;;\n"
           u"    esac\n"
           u"    if [[ \"$cur\" == -* ]]; then\n"
           u"        COMPREPLY=($(compgen -W \"$secenekler\" -- \"$cur\"))\n"
           u"        return\n"
           u"    fi\n"
           u"    local IFS=$'\\n'\n"
           u"    if [ -n \"$desen\" ]; then\n"
           u"        COMPREPLY=($(compgen -f -X \"!$desen\" -- \"$cur\") $(compgen -d -- "
           u"\"$cur\"))\n"
           u"    else\n"
           u"        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           u"    fi\n"
           u"    compopt -o filenames 2>/dev/null\n"
           u"}\n"
           u"complete -F _mirvane_arac mirvane-arac\n"_s;
}

// Writes the text as UTF-8 over any existing file. If the open, write or flush fails, it names the
// path on stderr and returns false.
bool yaz(const QString &yol, const QString &metin)
{
    QFile dosya(yol);
    if (!dosya.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        dosya.write(metin.toUtf8()) < 0 || !dosya.flush()) {
        std::fprintf(stderr, "kilavuz_uret: %s yazılamadı\n", qPrintable(yol));
        return false;
    }
    return true;
}

} // namespace

// Exits with 2 on a wrong argument count and with 1 when a file was not written. The && chain
// stops at the first failed write, so the files after it are left unwritten. The completion script
// is named plain mirvane-arac, with no extension.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("Kullanım: kilavuz_uret KLASÖR SÜRÜM\n", stderr);
        return 2;
    }
    const QDir klasor(QString::fromLocal8Bit(argv[1]));
    const QString surum = QString::fromLocal8Bit(argv[2]);
    const bool tamam = yaz(klasor.filePath(u"mirvane.1"_s), mirvaneSayfasi(surum)) &&
                       yaz(klasor.filePath(u"mirvane-arac.1"_s), aracSayfasi(surum)) &&
                       yaz(klasor.filePath(u"mirvane-arac"_s), aracTamamlamasi());
    return tamam ? 0 : 1;
}
