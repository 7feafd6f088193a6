#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>

namespace mirvane {

// The most a PIN format carries: padded ASCII or BCD PINs are far shorter,
// so a card layout asking for more is refused rather than honoured.
inline constexpr qsizetype pinEnFazla = 64;

// Overwrites memory in a way the compiler may not drop as a dead store.
void guvenliSil(void *bellek, std::size_t boy) noexcept;

// Secret bytes in storage of their own. Nothing else ever holds them: the
// buffer is never shared and never reallocated, a move hands the bytes over
// and wipes the source, and the destructor wipes them on every path.
template <qsizetype N> class GizliTampon {
public:
    static constexpr qsizetype kapasite = N;

    GizliTampon() = default;
    GizliTampon(GizliTampon &&o) noexcept { devral(o); }
    GizliTampon &operator=(GizliTampon &&o) noexcept
    {
        if (this != &o) {
            sil();
            devral(o);
        }
        return *this;
    }
    GizliTampon(const GizliTampon &) = delete;
    GizliTampon &operator=(const GizliTampon &) = delete;
    ~GizliTampon() { sil(); }

    const char *data() const { return m_baytlar.data(); }
    qsizetype size() const { return m_boy; }
    bool isEmpty() const { return m_boy == 0; }

    // False, with nothing written, when the bytes would not fit.
    bool ekle(QByteArrayView b)
    {
        if (b.size() > N - m_boy)
            return false;
        for (qsizetype i = 0; i < b.size(); ++i)
            m_baytlar[std::size_t(m_boy + i)] = b[i];
        m_boy += b.size();
        return true;
    }
    bool ekle(char c) { return ekle(QByteArrayView(&c, 1)); }
    // Grows to `boy` bytes of `dolgu`; false when `boy` is beyond the capacity.
    bool doldur(qsizetype boy, char dolgu)
    {
        if (boy < 0 || boy > N)
            return false;
        while (m_boy < boy)
            m_baytlar[std::size_t(m_boy++)] = dolgu;
        return true;
    }
    char &operator[](qsizetype i) { return m_baytlar[std::size_t(i)]; }

    // The bytes for a card channel without copying them: valid while this
    // object lives and is not changed. Nothing that takes it may write to it
    // (a write would detach it into an unwiped copy).
    QByteArray gorunum() const { return QByteArray::fromRawData(m_baytlar.data(), m_boy); }

    void sil() noexcept
    {
        // Both through the wiper: a plain store in a destructor may be dropped.
        guvenliSil(m_baytlar.data(), m_baytlar.size());
        guvenliSil(&m_boy, sizeof m_boy);
    }

private:
    void devral(GizliTampon &o) noexcept
    {
        m_baytlar = o.m_baytlar;
        m_boy = o.m_boy;
        o.sil();
    }

    std::array<char, std::size_t(N)> m_baytlar{};
    qsizetype m_boy = 0;
};

// Encoded PIN bytes with one owner.
using PinBaytlari = GizliTampon<pinEnFazla>;
// A VERIFY command: its header and the PIN bytes.
using PinKomutu = GizliTampon<5 + pinEnFazla>;

} // namespace mirvane
