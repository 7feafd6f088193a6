/*
 * Lays usage texts out for a terminal 78 columns wide. sar wraps words into lines with an indent.
 * komutSatirlari uses sar to put a subcommand's description in a second column that starts at
 * column 18, either beside its syntax or below it.
 */
#include "metin_sarma.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace mirvane::kilavuz {
namespace {

constexpr int satirGenisligi = 78;
constexpr int ikinciSutun = 18;

} // namespace

std::string sar(const QString &metin, int girinti)
{
    const QString bosluk(girinti, u' ');
    QString sonuc;
    QString satir;
    for (const QString &sozcuk : metin.split(u' ', Qt::SkipEmptyParts)) {
        // With an indent of 18, a line has 60 columns for text. A 57-character line plus a space
        // plus a 3-letter word gives 18+57+1+3 = 79, which is over 78, so that word starts a new
        // line. Runs of spaces collapse because empty parts are skipped, and empty text gives an
        // empty string.
        if (!satir.isEmpty() && girinti + satir.size() + 1 + sozcuk.size() > satirGenisligi) {
            sonuc += bosluk + satir + u'\n';
            satir.clear();
        }
        if (!satir.isEmpty())
            satir += u' ';
        satir += sozcuk;
    }
    if (!satir.isEmpty())
        sonuc += bosluk + satir + u'\n';
    return sonuc.toStdString();
}

std::string komutSatirlari(const AltKomutMetni &komut)
{
    const QString sozdizimi = u"  "_s + utf8(komut.sozdizimi);
    const std::string aciklama = sar(utf8(komut.aciklama), ikinciSutun);
    // Syntax of up to 16 characters, its two leading spaces included, leaves a gap of at least two
    // spaces. It is padded to 18 and takes the place of the 18 indent spaces on the description's
    // first line. Longer syntax gets a line of its own.
    if (sozdizimi.size() + 2 <= ikinciSutun)
        return (sozdizimi.leftJustified(ikinciSutun)).toStdString() +
               aciklama.substr(std::size_t(ikinciSutun));
    return sozdizimi.toStdString() + '\n' + aciklama;
}

} // namespace mirvane::kilavuz
