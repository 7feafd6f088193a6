#pragma once

#include <QStringView>

#include <array>

namespace mirvane::arac {

// A PIN as typed, in storage of its own that is wiped when it ends.
class PinMetni {
public:
    static constexpr int enFazla = 64;

    PinMetni() = default;
    PinMetni(const PinMetni &) = delete;
    PinMetni &operator=(const PinMetni &) = delete;
    ~PinMetni();

    QStringView metin() const { return QStringView(m_harfler.data(), m_boy); }
    // False when the line was longer than enFazla.
    bool ekle(char16_t c);
    bool tasti() const { return m_tasti; }

private:
    std::array<char16_t, enFazla> m_harfler{};
    qsizetype m_boy = 0;
    bool m_tasti = false;
};

// Reads the PIN from the terminal without echo (the prompt on standard
// error), or, when standard input is not a terminal, its first line. Reads
// byte by byte, so that no stdio buffer keeps a copy. False at the end of
// input before anything was read.
bool pinOku(PinMetni &pin, const char *istem);

} // namespace mirvane::arac
