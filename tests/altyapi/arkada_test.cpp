#include "altyapi/arkada.h"
#include "altyapi/hata.h"

#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <new>

using namespace mirvane;
using namespace Qt::StringLiterals;

namespace {

// What the awaiting coroutine saw: waitFor does not come back from a task
// that throws, so the error is caught inside.
struct Gorulen {
    int deger = 0;
    QString hata;
    bool hataTuru = false;
    QThread *isParcacigi = nullptr;
};

template <typename Is> Gorulen bekle(Is is)
{
    return QCoro::waitFor([](Is is) -> QCoro::Task<Gorulen> {
        Gorulen g;
        try {
            QCoro::Task<int> gorev = arkadaCalistir([&g, is = std::move(is)] {
                g.isParcacigi = QThread::currentThread();
                return is();
            });
            g.deger = co_await gorev;
        } catch (const Hata &h) {
            g.hata = h.mesaj();
            g.hataTuru = true;
        } catch (const std::bad_alloc &) {
            g.hata = u"bad_alloc"_s;
        }
        co_return g;
    }(std::move(is)));
}

} // namespace

TEST(Arkada, DegerVeHataBekleyenIsParcaciginaDoner)
{
    const Gorulen deger = bekle([] { return 42; });
    EXPECT_EQ(deger.deger, 42);
    EXPECT_TRUE(deger.hata.isEmpty());
    EXPECT_NE(deger.isParcacigi, QThread::currentThread());

    // Our own error keeps its type and its sentence across the threads.
    const Gorulen hata = bekle([]() -> int { throw Hata(u"Dosya okunamadı."_s); });
    EXPECT_TRUE(hata.hataTuru);
    EXPECT_EQ(hata.hata, u"Dosya okunamadı."_s);

    // So does a standard one; it never ends the program on the worker.
    const Gorulen bellek = bekle([]() -> int { throw std::bad_alloc(); });
    EXPECT_FALSE(bellek.hataTuru);
    EXPECT_EQ(bellek.hata, u"bad_alloc"_s);
}

TEST(Arkada, DegersizIsVeTasinabilirDeger)
{
    bool yapildi = false;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        QCoro::Task<> gorev = arkadaCalistir([&yapildi] { yapildi = true; });
        co_await gorev;
    }());
    EXPECT_TRUE(yapildi);

    const auto pay = std::make_shared<int>(7);
    const std::shared_ptr<int> donen = QCoro::waitFor(arkadaCalistir([pay] { return pay; }));
    EXPECT_EQ(donen.get(), pay.get());
}
