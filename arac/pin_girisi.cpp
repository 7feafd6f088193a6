/*
 * Reads a PIN from standard input into a PinMetni, a fixed buffer of 64 UTF-16 units that is wiped
 * on destruction. On a terminal, pinOku writes the prompt to standard error and turns echo off for
 * the read through YankisizTerminal, whose destructor restores it. On POSIX, signal handlers also
 * restore echo if the read is cut off by Ctrl+C, termination or hangup. Input that is not a
 * terminal is read as its first line, with no prompt.
 */
#include "pin_girisi.h"

#include "kart/kart_pin.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace mirvane::arac {
namespace {

#ifndef Q_OS_WIN
// Saved terminal settings, shared by the echo guard and the signal handler, which can reach only
// file-scope state.
termios eskiAyar;
// Set only while echo is off, so the handler restores nothing when the change failed or was
// already undone.
volatile std::sig_atomic_t ayarDegisti = 0;

// Ctrl+C while the PIN is typed must not leave the terminal without echo.
extern "C" void kesildi(int isaret)
{
    if (ayarDegisti)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &eskiAyar);
    // Resets the default action and raises the signal again, so the process still ends as the
    // signal asks, after the terminal is restored.
    std::signal(isaret, SIG_DFL);
    std::raise(isaret);
}
#endif

bool terminalMi()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// Echo off while the PIN is typed, back on however the reading ends.
class YankisizTerminal {
public:
    YankisizTerminal()
    {
#ifdef Q_OS_WIN
        m_konsol = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(m_konsol, &m_eski))
            m_degisti = SetConsoleMode(m_konsol, m_eski & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#else
        // When stdin's settings cannot be read, nothing is changed and ayarDegisti stays 0.
        if (tcgetattr(STDIN_FILENO, &eskiAyar) != 0)
            return;
        termios yeni = eskiAyar;
        yeni.c_lflag &= ~tcflag_t(ECHO);
        yeni.c_lflag |= ECHONL; // the line feed still shows
        // Handlers go in before echo is switched off, so there is no moment with echo off and no
        // handler.
        for (const int isaret : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(isaret, kesildi);
        ayarDegisti = tcsetattr(STDIN_FILENO, TCSAFLUSH, &yeni) == 0;
#endif
    }
    ~YankisizTerminal()
    {
#ifdef Q_OS_WIN
        if (m_degisti) {
            SetConsoleMode(m_konsol, m_eski);
            // With echo off the Enter key is not shown, so the line feed is written here, as
            // ECHONL does on POSIX.
            std::cerr << '\n';
        }
#else
        if (ayarDegisti)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &eskiAyar);
        ayarDegisti = 0;
        // The handlers go back to the default action in every case.
        for (const int isaret : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(isaret, SIG_DFL);
#endif
    }
    YankisizTerminal(const YankisizTerminal &) = delete;
    YankisizTerminal &operator=(const YankisizTerminal &) = delete;

private:
#ifdef Q_OS_WIN
    HANDLE m_konsol = nullptr;
    DWORD m_eski = 0;
    bool m_degisti = false;
#endif
};

// One line up to its line feed, a byte at a time.
bool satirOku(PinMetni &pin)
{
    bool okundu = false;
    char c = 0;
    for (;;) {
#ifdef Q_OS_WIN
        const int n = _read(0, &c, 1);
#else
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // A signal that interrupts read is retried, not taken as the end of input.
        if (n < 0 && errno == EINTR)
            continue;
#endif
        // 0 is end of input and a negative value an error; both end the line.
        if (n <= 0)
            break;
        okundu = true;
        if (c == '\n')
            break;
        // A carriage return is dropped, so CRLF input gives the same PIN; each byte becomes one
        // char16_t, so a multi-byte UTF-8 character becomes several units.
        if (c != '\r')
            pin.ekle(char16_t(static_cast<unsigned char>(c)));
    }
    // The last byte read is wiped so no PIN character stays on the stack.
    guvenliSil(&c, sizeof c);
    // True when any byte was read, even just the line feed of an empty line.
    return okundu;
}

} // namespace

PinMetni::~PinMetni()
{
    guvenliSil(m_harfler.data(), sizeof m_harfler);
    guvenliSil(&m_boy, sizeof m_boy);
}

bool PinMetni::ekle(char16_t c)
{
    // Past 64 units the rest are dropped and m_tasti is set and stays set, while satirOku still
    // reads on to the line feed.
    if (m_boy >= enFazla) {
        m_tasti = true;
        return false;
    }
    m_harfler[std::size_t(m_boy++)] = c;
    return true;
}

bool pinOku(PinMetni &pin, const char *istem)
{
    if (!terminalMi())
        return satirOku(pin);
    std::cerr << istem << std::flush;
    // The guard lives until the function returns, so echo comes back after satirOku on every
    // return path.
    const YankisizTerminal yankisiz;
    return satirOku(pin);
}

} // namespace mirvane::arac
