#pragma once

#include <QDateTime>

#include <optional>

namespace mirvane {

struct PinSonucu;

// The remaining tries the card reported with the last refused PIN, kept in
// kart.json in the Mirvane folder so that the PIN windows can warn about
// them, also in later runs. Every file error is swallowed.
class PinKaydi {
public:
    struct Kayit {
        int kalan = 0;   // 0: blocked
        QDateTime zaman; // when it was written, local time
    };

    // Absent when the file is missing, unreadable or malformed.
    static std::optional<Kayit> oku();
    // A number writes the record, absent deletes it.
    static void yaz(std::optional<int> kalan,
                    const QDateTime &an = QDateTime::currentDateTimeUtc());
    // The card's answer to a VERIFY as the record keeps it: 63Cx writes x,
    // 6983 writes 0, anything else (9000 too) deletes the record.
    static void sonucuYaz(const PinSonucu &sonuc);
};

} // namespace mirvane
