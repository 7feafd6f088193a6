#pragma once

// Shared by the card tests: running a card operation to its end, and a
// channel whose answers a test decides.
#include "imza/der.h"
#include "kart/pcsc_io.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace mirvane::test {

// The result of a card operation, or the message of the error it raised.
template <typename T> struct Bitti {
    std::optional<T> deger;
    std::optional<QString> hata;
    std::optional<quint32> pcscKodu; // when the error was a PcscHatasi
};

template <typename T> QCoro::Task<Bitti<T>> yakala(QCoro::Task<T> is)
{
    Bitti<T> sonuc;
    try {
        T deger = co_await std::move(is);
        sonuc.deger = std::move(deger);
    } catch (const PcscHatasi &h) {
        sonuc.hata = h.mesaj();
        sonuc.pcscKodu = h.kod();
    } catch (const Hata &h) {
        sonuc.hata = h.mesaj();
    }
    co_return sonuc;
}

inline QCoro::Task<std::optional<QString>> yakalaBos(QCoro::Task<> is)
{
    QString hata;
    try {
        co_await std::move(is);
        co_return std::nullopt;
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    co_return hata;
}

// Waits at the top level of a test; an error comes back as its message.
template <typename T> Bitti<T> bitir(QCoro::Task<T> is)
{
    return QCoro::waitFor(yakala(std::move(is)));
}

inline std::optional<QString> bitirBos(QCoro::Task<> is)
{
    return QCoro::waitFor(yakalaBos(std::move(is)));
}

// A channel that answers with `yanitla` and keeps every command as hex.
class SahteKanal : public ApduKanali {
public:
    explicit SahteKanal(std::function<QByteArray(const QByteArray &)> yanitla)
        : m_yanitla(std::move(yanitla))
    {}

    QCoro::Task<QByteArray> apdu(QByteArray komut) override
    {
        komutlar.append(hex(komut));
        co_return m_yanitla(komut);
    }

    QStringList komutlar;

private:
    std::function<QByteArray(const QByteArray &)> m_yanitla;
};

// The transport's error for a card that has left the reader.
inline PcscHatasi cikarildi()
{
    return PcscHatasi(kartCikarildiKodu,
                      QStringLiteral("karta komut gönderilemedi: kart çıkarıldı"));
}

inline QByteArray sw(const char *onaltilik)
{
    return hexCoz(QString::fromLatin1(onaltilik));
}

// The attempts of a signing-command search, as its log names them.
inline QStringList denemeler(const QStringList &gunluk)
{
    QStringList s;
    for (const QString &g : gunluk) {
        if (g.startsWith(u"· deneme: "))
            s.append(g.mid(10));
    }
    return s;
}

} // namespace mirvane::test
