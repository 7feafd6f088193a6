#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace mirvane {

// Runs `is` on Qt's thread pool and gives its value, or rethrows its error, on
// the awaiting thread. QtConcurrent itself carries only QExceptions across; an
// error of ours thrown on the worker keeps its type and sentence this way.
template <typename Is> QCoro::Task<std::invoke_result_t<Is &>> arkadaCalistir(Is is)
{
    using Deger = std::invoke_result_t<Is &>;
    constexpr bool bos = std::is_void_v<Deger>;
    struct Sonuc {
        std::optional<std::conditional_t<bos, bool, Deger>> deger;
        std::exception_ptr hata;
    };
    auto sarili = [is = std::move(is)]() mutable {
        Sonuc s;
        try {
            if constexpr (bos) {
                is();
                s.deger.emplace(true);
            } else {
                s.deger.emplace(is());
            }
        } catch (...) {
            s.hata = std::current_exception();
        }
        return s;
    };
    // Named, never a temporary inside co_await: GCC 12 miscompiles those.
    QFuture<Sonuc> gelecek = QtConcurrent::run(std::move(sarili));
    Sonuc sonuc = co_await gelecek;
    if (sonuc.hata)
        std::rethrow_exception(sonuc.hata);
    if constexpr (!bos)
        co_return std::move(*sonuc.deger);
}

} // namespace mirvane
