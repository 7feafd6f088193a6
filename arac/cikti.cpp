/*
 * Helpers shared by the command-line subcommands for turning values into JSON and writing one
 * compact JSON line per file to standard output. herDosyaIcin reads each file through dosyaOku,
 * lets the subcommand's work fill the line, swaps in the error fields when reading or the work
 * fails, and writes the line with satirYaz.
 */
#include "cikti.h"

#include "altyapi/hata.h"
#include "cekirdek/dosya_oku_io.h"

#include <iostream>

using namespace Qt::StringLiterals;

namespace mirvane::arac {

std::string utf8(const QString &metin)
{
    return metin.toStdString();
}

Json secimli(const std::optional<QString> &metin)
{
    return metin ? Json(utf8(*metin)) : Json(nullptr);
}

Json zamanJson(const std::optional<QDateTime> &an, Qt::DateFormat bicim)
{
    return an ? Json(utf8(an->toUTC().toString(bicim))) : Json(nullptr);
}

std::string jsonMetni(const Json &deger)
{
    // Indent -1 gives one line without added spaces; invalid UTF-8 is replaced instead of
    // throwing.
    return deger.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json hamJson(const std::string &metin)
{
    return Json::binary(Json::binary_t::container_type(metin.begin(), metin.end()));
}

void satirYaz(const Json &nesne)
{
    // The fields one by one, so that a hamJson value goes out as it is; the
    // rest is the same text as dumping the object whole.
    if (!nesne.is_object()) {
        std::cout << jsonMetni(nesne) << '\n';
        return;
    }
    std::string satir = "{";
    for (const auto &[ad, deger] : nesne.items()) {
        // A size above 1 means a field is already written, so commas go only between fields.
        if (satir.size() > 1)
            satir += ',';
        satir += jsonMetni(ad);
        satir += ':';
        if (deger.is_binary())
            satir.append(deger.get_binary().begin(), deger.get_binary().end());
        else
            satir += jsonMetni(deger);
    }
    satir += '}';
    std::cout << satir << '\n';
}

OkunanDosya dosyaOku(const QString &yol)
{
    try {
        if (std::optional<QByteArray> bayt = yoldanOkuHemen(yol))
            return {std::move(bayt), {}};
        return {std::nullopt, u"Dosya bulunamadı: "_s + yol};
    } catch (const Hata &h) {
        return {std::nullopt, h.mesaj()};
    }
}

int herDosyaIcin(const QStringList &dosyalar, const Json &hataAlanlari, const DosyaIsi &isle)
{
    if (dosyalar.isEmpty())
        return 2;
    int sonuc = 0;
    for (const QString &yol : dosyalar) {
        Json satir;
        satir["dosya"] = utf8(yol);
        QString hata;
        const OkunanDosya okunan = dosyaOku(yol);
        if (!okunan.bayt) {
            hata = okunan.hata;
        } else {
            try {
                // A false result marks the run as failed but keeps the fields the work wrote.
                if (!isle(yol, *okunan.bayt, satir))
                    sonuc = 1;
            } catch (const Hata &h) {
                hata = h.mesaj();
            }
        }
        if (!hata.isEmpty()) {
            // Only what the work added before it failed goes; "dosya" stays first.
            satir = Json{{"dosya", utf8(yol)}};
            satir.update(hataAlanlari);
            satir["hata"] = utf8(hata);
            sonuc = 1;
        }
        satirYaz(satir);
    }
    return sonuc;
}

bool dosyaYaz(const QString &yol, const QByteArray &bayt)
{
    // yolaYaz returns an empty message on success.
    return yolaYaz(yol, bayt).isEmpty();
}

} // namespace mirvane::arac
