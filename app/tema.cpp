/*
 * Builds the program's palette from one seed colour, plus a stylesheet that takes its colours from
 * that palette, and keeps both in step with the system's light or dark setting. palet fills the
 * Active and Inactive groups alike and a Disabled group with faded text, primary and muted tones.
 * TemaIzleyici applies the scheme when built and again on a system change, reported by the Qt 6.5
 * signal or, before that version, by ThemeChange events on the application.
 */
#include "tema.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

using namespace Qt::StringLiterals;

namespace mirvane::tema {
namespace {

// A tone of the seed's hue: saturation and lightness in 0..1.
QColor ton(double doygunluk, double aciklik)
{
    const QColor tohum = QColor::fromRgb(tohumRengi);
    // Only the hue comes from the seed; its own saturation and lightness are replaced.
    return QColor::fromHslF(tohum.hslHueF(), doygunluk, aciklik);
}

void grupDoldur(QPalette &p, QPalette::ColorGroup g, const QColor &zemin, const QColor &yazi,
                const QColor &taban, const QColor &dugme, const QColor &birincil,
                const QColor &birincilUstu, const QColor &soluk)
{
    p.setColor(g, QPalette::Window, zemin);
    p.setColor(g, QPalette::WindowText, yazi);
    p.setColor(g, QPalette::Base, taban);
    // Alternate rows and buttons share one tone, which the stylesheet's hover rules read as
    // alternate-base.
    p.setColor(g, QPalette::AlternateBase, dugme);
    p.setColor(g, QPalette::Text, yazi);
    p.setColor(g, QPalette::Button, dugme);
    p.setColor(g, QPalette::ButtonText, yazi);
    p.setColor(g, QPalette::BrightText, birincilUstu);
    p.setColor(g, QPalette::Highlight, birincil);
    p.setColor(g, QPalette::HighlightedText, birincilUstu);
    p.setColor(g, QPalette::Link, birincil);
    // The stylesheet uses link-visited as the hover colour of filled buttons, a primary darkened
    // to 120.
    p.setColor(g, QPalette::LinkVisited, birincil.darker(120));
    p.setColor(g, QPalette::PlaceholderText, soluk);
    // Tooltips invert the window: the text colour as background and the window colour as text.
    p.setColor(g, QPalette::ToolTipBase, yazi);
    p.setColor(g, QPalette::ToolTipText, zemin);
    p.setColor(g, QPalette::Light, dugme.lighter(115));
    p.setColor(g, QPalette::Midlight, dugme.lighter(107));
    p.setColor(g, QPalette::Mid, soluk);
    p.setColor(g, QPalette::Dark, dugme.darker(130));
    p.setColor(g, QPalette::Shadow, QColor(0, 0, 0, 90));
}

QColor soldur(QColor renk, double oran)
{
    // Only alpha changes: 0.38 leaves the colour at 38 percent opacity over what lies below it.
    renk.setAlphaF(oran);
    return renk;
}

} // namespace

QPalette palet(bool koyu)
{
    const QColor birincil = QColor::fromRgb(koyu ? koyuBirincil : acikBirincil);
    // Light and dark differ mainly in lightness: window 0.985 against 0.07, text 0.12 against
    // 0.90, so the pair keeps its contrast.
    const QColor zemin = koyu ? ton(0.25, 0.07) : ton(0.6, 0.985);
    const QColor yazi = koyu ? ton(0.45, 0.90) : ton(0.2, 0.12);
    const QColor taban = koyu ? ton(0.18, 0.10) : QColor(Qt::white);
    const QColor dugme = koyu ? ton(0.15, 0.17) : ton(0.45, 0.93);
    // Text on the primary colour: white when light, a very dark tone of the seed when dark.
    const QColor birincilUstu = koyu ? ton(0.55, 0.18) : QColor(Qt::white);
    const QColor soluk = koyu ? ton(0.1, 0.58) : ton(0.1, 0.48);

    QPalette p;
    for (const auto g : {QPalette::Active, QPalette::Inactive})
        grupDoldur(p, g, zemin, yazi, taban, dugme, birincil, birincilUstu, soluk);
    // Disabled widgets keep their backgrounds; text and primary fade to 38 percent alpha, muted
    // tones to 60.
    grupDoldur(p, QPalette::Disabled, zemin, soldur(yazi, 0.38), taban, dugme,
               soldur(birincil, 0.38), birincilUstu, soldur(soluk, 0.6));
    return p;
}

QString stilSayfasi()
{
    // Rules match the dynamic property tur on buttons and the object names ileti and iletiMetni,
    // and every colour is a palette() role. Focus rules thicken the border and take the same
    // amount off the padding so the button keeps its size: a filled button gains a 2 px border,
    // padding 8 to 6 and 24 to 22.
    return uR"(
QPushButton[tur="dolu"] {
    background-color: palette(highlight);
    color: palette(highlighted-text);
    border: none;
    border-radius: 18px;
    min-height: 20px;
    padding: 8px 24px;
    font-weight: 600;
}
QPushButton[tur="dolu"]:hover { background-color: palette(link-visited); }
QPushButton[tur="cizgili"] {
    background: transparent;
    color: palette(highlight);
    border: 1px solid palette(mid);
    border-radius: 18px;
    min-height: 18px;
    padding: 8px 24px;
    font-weight: 600;
}
QPushButton[tur="cizgili"]:hover { background-color: palette(alternate-base); }
QPushButton[tur="son"] {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 8px;
    padding: 6px 12px;
    text-align: left;
}
QPushButton[tur="son"]:hover { background-color: palette(alternate-base); }
QPushButton[tur="son"]:focus { border-color: palette(highlight); }
QPushButton[tur="dolu"]:focus { border: 2px solid palette(text); padding: 6px 22px; }
QPushButton[tur="cizgili"]:focus { border: 2px solid palette(highlight); padding: 7px 23px; }
#ileti { background-color: palette(window-text); border-radius: 8px; }
#iletiMetni { color: palette(window); }
)"_s;
}

bool sistemKoyu()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Only Dark counts as dark; Light and Unknown both give false.
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#elif defined(Q_OS_WIN)
    const QSettings ayar(
        u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s,
        QSettings::NativeFormat);
    // A missing value reads as 1, which means light.
    return ayar.value(u"AppsUseLightTheme"_s, 1).toInt() == 0;
#else
    // Before Qt 6.5 the platform only tells through its own palette, which is
    // the application palette until ours replaces it.
    static const bool ilkPalet =
        QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    // The static keeps the first call's answer; a later read would find our own palette in place
    // of the platform's.
    return ilkPalet;
#endif
}

TemaIzleyici::TemaIzleyici(QObject *ust) : QObject(ust)
{
    uygula(sistemKoyu());
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this](Qt::ColorScheme sema) { uygula(sema == Qt::ColorScheme::Dark); });
#else
    // Without the signal, ThemeChange events sent to the application are watched instead.
    qApp->installEventFilter(this);
#endif
}

bool TemaIzleyici::eventFilter(QObject *nesne, QEvent *olay)
{
    // The palette is replaced only when the answer changes, since uygula re-polishes every widget.
    if (nesne == qApp && olay->type() == QEvent::ThemeChange) {
        const bool koyu = sistemKoyu();
        if (koyu != m_koyu)
            uygula(koyu);
    }
    // Returns the base filter's result, so the event goes on to the application.
    return QObject::eventFilter(nesne, olay);
}

void TemaIzleyici::uygula(bool koyu)
{
    // Stored first so eventFilter compares later answers against the scheme now applied.
    m_koyu = koyu;
    QApplication::setPalette(palet(koyu));
    // Setting the sheet again re-polishes every widget against the new palette.
    qApp->setStyleSheet(stilSayfasi());
}

} // namespace mirvane::tema
