#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

namespace mirvane::tema {

inline constexpr QRgb tohumRengi = 0xFFB02A1E;
inline constexpr QRgb acikBirincil = 0xFFB02A1E;
inline constexpr QRgb koyuBirincil = 0xFFE57368;

// The colour scheme grown from the seed colour: neutral tones share its hue.
QPalette palet(bool koyu);

// Button and panel styles, drawn from the palette so they follow light and dark.
QString stilSayfasi();

// Whether the system asks for dark windows.
bool sistemKoyu();

// Applies the palette that matches the system and re-applies it when the
// system setting changes while the program runs.
class TemaIzleyici : public QObject {
    Q_OBJECT
public:
    explicit TemaIzleyici(QObject *ust = nullptr);
    bool koyu() const { return m_koyu; }

protected:
    bool eventFilter(QObject *nesne, QEvent *olay) override;

private:
    void uygula(bool koyu);
    bool m_koyu = false;
};

} // namespace mirvane::tema
