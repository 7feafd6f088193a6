#pragma once

#include "altyapi/http_sunucu.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirvane {

// A document signed for the web editor.
struct YerelSonuc {
    QByteArray udf;
    QString ad;
    QString imzalayan;
};

// What the bridge needs from the screens, installed by the application frame
// (the bridge itself has no widgets).
struct KopruKancalari {
    // Brings the main window up and runs the card signing window on the UDF;
    // absent when there is no window or the user cancelled.
    std::function<QCoro::Task<std::optional<YerelSonuc>>(QByteArray udf, QString ad)> imzala;
    // How many card signing windows are open (they hold the card).
    std::function<int()> acikKartPenceresi;
    // One line for the service log, which puts the time before it.
    std::function<void(const QString &)> gunlukYaz;
};

// The HTTP side of the bridge: only pages of the maker's site, one signing
// request at a time.
class YerelSunucu {
public:
    static constexpr quint16 varsayilanPort = 5980;
    static constexpr qsizetype enBuyukUdf = 26'214'400;
    static constexpr qsizetype enUzunAd = 120;

    explicit YerelSunucu(quint16 port = varsayilanPort);
    ~YerelSunucu();

    // Throws HttpHatasi when 127.0.0.1 cannot be bound.
    void baslat();
    quint16 port() const;
    bool mesgul() const { return m_mesgul->load(); }

    // The whole handling of one request (after the head check).
    QCoro::Task<HttpYanit> _isle(HttpIstek istek);
    // Before the body is read: a refused origin, or the busy answer to a
    // signing request; nothing otherwise. Safe on any thread.
    static std::optional<HttpYanit>
    _basDenetimi(const HttpIstek &istek, const std::atomic<bool> &mesgul, const QString &alan);

    // The allowed Origin values: the maker's site (`alan`) over HTTPS, with
    // or without "www.", exactly so: no port, path or other letter case.
    static bool kokenUygun(const QByteArray &koken, const QString &alan);
    // A file name from a web page, safe to propose: separators, reserved and
    // control characters become "_", at most the last 120 characters stay.
    static QString adTemizle(const QString &ad);
    // The maker's site's host name.
    static QString ureticiAlani();

private:
    QCoro::Task<HttpYanit> _imzalaIstegi(HttpIstek istek);

    quint16 m_port;
    QString m_alan; // the maker's site, read once
    std::shared_ptr<std::atomic<bool>> m_mesgul;
    std::unique_ptr<HttpSunucu> m_sunucu;
};

// The bridge for the maker's online editor on 127.0.0.1:5980: status, a card
// summary and signing in the desktop window. Lives until the program ends.
class WebKoprusu : public QObject {
    Q_OBJECT
public:
    // "kapalı", "açık" or "port 5980 dolu".
    static QString durum();
    static WebKoprusu *bildirici();

    // Starts once; a taken port only shows in the state.
    static QCoro::Task<> baslat(quint16 port = YerelSunucu::varsayilanPort);
    static YerelSunucu *sunucu();

    // One object per reader, in reader order; cards are read at most every
    // 30 seconds and never while a card signing window holds them.
    static QCoro::Task<nlohmann::ordered_json> kartOzeti();
    static QCoro::Task<std::optional<YerelSonuc>> _imzala(QByteArray udf, QString ad);

    static void kancalariKur(KopruKancalari kancalar);
    static const KopruKancalari &kancalar();
    // The clock of the cache (tests move it).
    static std::function<QDateTime()> saat;
    // A line for the service log.
    static void gunlukYaz(const QString &metin);

signals:
    void durumDegisti(const QString &durum);
    void okumaBitti();

private:
    WebKoprusu() = default;
};

} // namespace mirvane
