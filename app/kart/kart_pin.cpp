/*
 * Wipes a buffer with the platform's zeroing call, which the compiler may not drop; null or zero
 * size does nothing.
 */
#include "kart_pin.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <string.h>
#endif

namespace mirvane {

void guvenliSil(void *bellek, std::size_t boy) noexcept
{
    if (!bellek || boy == 0)
        return;
#ifdef Q_OS_WIN
    SecureZeroMemory(bellek, boy);
#else
    explicit_bzero(bellek, boy);
#endif
}

} // namespace mirvane
