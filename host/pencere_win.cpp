/*
 * Windows host hooks: a console for output when a debugger runs the program, and a main-window
 * title bar that follows the user's light or dark app setting. The theme is read from the registry
 * and applied when the window is prepared, then applied again by a native event filter whenever
 * the system reports a colour or settings change for that window. pencereyiHazirla needs the main
 * window to exist already.
 */
#include "pencere_platform.h"
#include "uygulama.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <cstdio>
#include <dwmapi.h>
#include <iostream>
#include <windows.h>

namespace mirvane::host {
namespace {

constexpr DWORD koyuModOzniteligi = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

void baslikTemasiniUygula(HWND pencere)
{
    // If the registry read fails, the function returns and the window keeps its current theme.
    DWORD acik = 1;
    DWORD boyut = sizeof acik;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &acik, &boyut) != ERROR_SUCCESS)
        return;
    // AppsUseLightTheme 0 gives a dark title bar; any other value gives a light one.
    const BOOL koyu = acik == 0;
    DwmSetWindowAttribute(pencere, koyuModOzniteligi, &koyu, sizeof koyu);
}

class TemaSuzgeci : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &tur, void *ileti, qintptr *) override
    {
        // Only Windows MSG events are checked here; other event kinds pass through.
        if (tur != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(ileti);
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED || msg->message == WM_SETTINGCHANGE) {
            // Other windows get these messages too, so only the main window's handle triggers a
            // reapply.
            if (QWidget *pencere = anaPencere();
                pencere && reinterpret_cast<HWND>(pencere->winId()) == msg->hwnd)
                baslikTemasiniUygula(msg->hwnd);
        }
        // Returning false lets Qt handle every message as usual; the filter only watches.
        return false;
    }
};

} // namespace

void konsoluBagla()
{
    // A console is made only when attaching to the parent's console fails and a debugger is
    // present.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        if (AllocConsole()) {
            FILE *akis = nullptr;
            // Reopening stdout and stderr on CONOUT$ sends C output to the new console.
            freopen_s(&akis, "CONOUT$", "w", stdout);
            freopen_s(&akis, "CONOUT$", "w", stderr);
            // Keeps the C++ streams in step with the reopened C streams.
            std::ios::sync_with_stdio();
        }
    }
}

void pencereyiHazirla()
{
    QWidget *pencere = anaPencere();
    // Without a main window, neither the theme nor the filter is set up.
    if (!pencere)
        return;
    baslikTemasiniUygula(reinterpret_cast<HWND>(pencere->winId()));
    // Static, so the filter stays alive after this function returns.
    static TemaSuzgeci suzgec;
    QCoreApplication::instance()->installNativeEventFilter(&suzgec);
}

} // namespace mirvane::host
