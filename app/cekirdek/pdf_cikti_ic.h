#pragma once
// Shared by the pdf_cikti source files only: what is put on the pages, as
// plain values that may cross to the worker thread.

#include "cekirdek/pdf_cikti.h"
#include "cekirdek/udf_belge.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace mirvane::pdf_ic {

// A font as the text layout asks for it.
struct Yazi {
    QString aile; // the family name inside the font file
    bool kalin = false;
    bool italik = false;
};

struct Parca {
    QString metin;
    Yazi yazi;
    double boyut = 12;
    bool altiCizili = false;
};

struct Oge {
    enum class Tur { paragraf, bosluk, gorsel, tablo };
    Tur tur = Tur::bosluk;
    int hiza = 0;
    QList<Parca> parcalar;       // paragraf
    QByteArray gorsel;           // gorsel: the encoded image
    GorselBoyutu kutu;           // gorsel: its run's box in points
    QSize boyut;                 // gorsel: the image's own size in pixels
    QList<QStringList> satirlar; // tablo
};

struct Plan {
    SayfaBicimi sayfa;
    QString baslik;
    Yazi temel; // the base style and the table cells: (no family, regular)
    QList<Oge> ogeler;
};

// Items laid out together, in characters (pictures count by pixels).
inline constexpr qsizetype parcaAgirligi = 200'000;

// Lays the plan out and encodes it, a piece at a time; runs on any thread
// once the fonts are registered. Throws UdfHatasi.
PdfBelgesi planiYaz(const Plan &plan, qsizetype parcaAgirligi = pdf_ic::parcaAgirligi);

} // namespace mirvane::pdf_ic
