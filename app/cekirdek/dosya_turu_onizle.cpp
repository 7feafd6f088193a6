// The preview content of a non-UDF file, built by kind.
#include "altyapi/zip_arsivi.h"
#include "dosya_turu.h"
#include "dosya_turu_ic.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

constexpr int enFazlaTiffSayfasi = 50;
// Deeper than any real data; the re-encoder recurses once per level.
constexpr int enFazlaJsonDerinligi = 512;

QList<ZipListeOgesi> zipListesi(const QByteArray &veri)
{
    try {
        return ZipArsivi::listele(veri);
    } catch (const ZipHatasi &h) {
        throw ic::OnizlemeHatasi(u"Zip arşivi bozuk ya da yarım: "_s + h.mesaj());
    }
}

QStringList zipSatirlari(const QByteArray &veri)
{
    QStringList satirlar;
    for (const ZipListeOgesi &oge : zipListesi(veri))
        satirlar.append(oge.klasor ? oge.ad : u"%1  (%2 bayt)"_s.arg(oge.ad).arg(oge.boyut));
    return satirlar;
}

QString rol(const QString &ad)
{
    if (ad.startsWith(u"UstYazi/"))
        return u"üst yazı"_s;
    if (ad.startsWith(u"Ekler/"))
        return u"ek"_s;
    if (ad.startsWith(u"UstVeri/"))
        return u"üst veri"_s;
    if (ad.startsWith(u"Imzalar/") || ad.toLower().endsWith(u".p7s"))
        return u"imza"_s;
    return u"paket bilgisi"_s;
}

QStringList eypSatirlari(const QByteArray &veri)
{
    QStringList satirlar;
    for (const ZipListeOgesi &oge : zipListesi(veri)) {
        if (!oge.klasor)
            satirlar.append(u"%1  · %2 · %3 bayt"_s.arg(oge.ad, rol(oge.ad)).arg(oge.boyut));
    }
    return satirlar;
}

// The pages as PNG, at most 50; a page that does not decode is left out.
QList<QByteArray> tiffSayfalari(const QByteArray &veri, int &sayfaSayisi)
{
    QBuffer kaynak;
    kaynak.setData(veri);
    kaynak.open(QIODevice::ReadOnly);
    QImageReader okuyucu(&kaynak, "tiff");
    sayfaSayisi = std::max(0, okuyucu.imageCount());
    QList<QByteArray> sayfalar;
    for (int i = 0; i < std::min(sayfaSayisi, enFazlaTiffSayfasi); ++i) {
        if (!okuyucu.jumpToImage(i))
            continue;
        const QImage sayfa = okuyucu.read();
        if (sayfa.isNull())
            continue;
        QByteArray png;
        QBuffer hedef(&png);
        hedef.open(QIODevice::WriteOnly);
        if (sayfa.save(&hedef, "PNG"))
            sayfalar.append(png);
    }
    if (sayfalar.isEmpty())
        throw ic::OnizlemeHatasi(u"TIFF çözülemedi"_s);
    return sayfalar;
}

struct DerinJson {};

// The text re-indented with two spaces, keys in their order; absent when it
// is no JSON (or nests deeper than any real data).
std::optional<QString> girintiliJson(const QString &metin)
{
    using Json = nlohmann::ordered_json;
    const Json::parser_callback_t derinlik = [](int d, Json::parse_event_t, Json &) {
        if (d > enFazlaJsonDerinligi)
            throw DerinJson{};
        return true;
    };
    try {
        const Json kok = Json::parse(metin.toStdString(), derinlik);
        return QString::fromStdString(kok.dump(2, ' ', false, Json::error_handler_t::replace));
    } catch (const Json::exception &) {
    } catch (const DerinJson &) {
    }
    return std::nullopt;
}

Onizleme olustur(const QByteArray &veri, DosyaTuru tur)
{
    Onizleme o;
    o.tur = tur;
    switch (tur) {
    case DosyaTuru::docx:
        o.metin = ic::docx(veri);
        break;
    case DosyaTuru::doc:
    case DosyaTuru::xls:
    case DosyaTuru::ppt:
        o.metin = ic::oleMetin(veri);
        o.notu = u"Eski Office biçimi: yalnız metin önizlemesi (biçim gösterilmez). Dosya "
                 u"imzalanırken aynen korunur."_s;
        break;
    case DosyaTuru::xlsx:
        o.metin = ic::xlsx(veri);
        break;
    case DosyaTuru::pptx:
        o.metin = ic::pptx(veri);
        break;
    case DosyaTuru::odt:
        o.metin = ic::odt(veri);
        break;
    case DosyaTuru::rtf:
        o.metin = ic::rtf(veri);
        break;
    case DosyaTuru::txt:
    case DosyaTuru::csv:
    case DosyaTuru::xml:
        o.metin = metinCoz(veri);
        break;
    case DosyaTuru::html:
        o.metin = ic::html(metinCoz(veri));
        o.notu = u"Web sayfası güvenlik için düz metin olarak gösterilir (betikler "
                 u"çalıştırılmaz)."_s;
        break;
    case DosyaTuru::jpg:
    case DosyaTuru::png:
    case DosyaTuru::gif:
    case DosyaTuru::bmp:
    case DosyaTuru::webp:
    case DosyaTuru::heic:
        o.gorseller = {veri};
        break;
    case DosyaTuru::tif: {
        int sayfaSayisi = 0;
        o.gorseller = tiffSayfalari(veri, sayfaSayisi);
        if (sayfaSayisi > enFazlaTiffSayfasi)
            o.notu = u"İlk 50 sayfa gösteriliyor."_s;
        break;
    }
    case DosyaTuru::zip:
        o.liste = zipSatirlari(veri);
        break;
    case DosyaTuru::eyp:
        o.liste = eypSatirlari(veri);
        o.notu = u"e-Yazışma paketinin içindekiler: üst yazı (çoğunlukla PDF), ekler, üst veri "
                 u"ve imza dosyaları. Paket imzalanırken aynen korunur; içindeki imzaların "
                 u"doğrulaması bu sürümde yapılmaz."_s;
        break;
    case DosyaTuru::json: {
        const QString metin = metinCoz(veri);
        if (auto girintili = girintiliJson(metin)) {
            o.metin = std::move(*girintili);
        } else {
            o.metin = metin;
            o.notu = u"JSON çözülemedi; ham metin gösteriliyor."_s;
        }
        break;
    }
    case DosyaTuru::eml:
        o.metin = ic::eml(veri);
        break;
    case DosyaTuru::bilinmeyen:
        o.metin = ic::metinMi(veri) ? metinCoz(veri) : ic::oleMetin(veri);
        o.notu = u"Bu dosya türü henüz tam tanınmıyor; okunabilen metin gösteriliyor. Destek "
                 u"talebi kaydedildi. Dosya yine de imzalanabilir (.imz)."_s;
        break;
    case DosyaTuru::udf:
    case DosyaTuru::pdf:
    case DosyaTuru::imz:
        break; // the content panel shows these itself
    }
    return o;
}

} // namespace

Onizleme onizle(const QByteArray &veri, const QString &ad)
{
    const DosyaTuru tur = turBul(veri, ad);
    QString neden;
    try {
        return olustur(veri, tur);
    } catch (const Hata &h) {
        neden = h.mesaj();
    } catch (const std::bad_alloc &) {
        neden = u"bellek yetmedi"_s;
    } catch (const std::exception &e) {
        neden = QString::fromUtf8(e.what());
    }
    Onizleme o;
    o.tur = tur;
    o.notu = u"Önizleme oluşturulamadı ("_s + neden + u"). Dosya yine de imzalanabilir."_s;
    return o;
}

} // namespace mirvane
