#pragma once

#include <QByteArray>

namespace mirvane {

// Overwrites the bytes of a buffer in place, through its shared data, so that
// every shallow copy of it (a worker's, a coroutine's) is wiped as well.
inline void baytlariSil(const QByteArray &b)
{
    // Static data (a literal) is read-only and holds no secret.
    if (b.isEmpty() || !const_cast<QByteArray &>(b).data_ptr().isMutable())
        return;
    volatile char *p = const_cast<char *>(b.constData());
    for (qsizetype i = 0; i < b.size(); ++i)
        p[i] = 0;
}

// Encoded PIN bytes with one owner: moved, never copied, and overwritten with
// zeros when the owner is done with them, on every path.
class PinBaytlari {
public:
    PinBaytlari() = default;
    explicit PinBaytlari(QByteArray baytlar) : m_baytlar(std::move(baytlar)) {}
    PinBaytlari(PinBaytlari &&o) noexcept : m_baytlar(std::move(o.m_baytlar)) { o.m_baytlar = {}; }
    PinBaytlari &operator=(PinBaytlari &&o) noexcept
    {
        if (this != &o) {
            sil();
            m_baytlar = std::move(o.m_baytlar);
            o.m_baytlar = {};
        }
        return *this;
    }
    PinBaytlari(const PinBaytlari &) = delete;
    PinBaytlari &operator=(const PinBaytlari &) = delete;
    ~PinBaytlari() { sil(); }

    const QByteArray &baytlar() const { return m_baytlar; }
    qsizetype size() const { return m_baytlar.size(); }
    bool isEmpty() const { return m_baytlar.isEmpty(); }

    void sil() { baytlariSil(m_baytlar); }

private:
    QByteArray m_baytlar;
};

} // namespace mirvane
