// The preview content of a non-UDF file, built by kind.
#include "altyapi/json_derinligi.h"
#include "altyapi/sinirlar.h"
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

constexpr int enFazlaTiffSayfasi = sinir::tiffSayfasi;
// A page is shown at most this wide or high (an A4 page at 300 dpi fits);
// the view scales to fit anyway, and a larger page costs seconds. Smooth
// scaling of such a page alone took two seconds, so it is done fast.
constexpr int enFazlaSayfaKenari = 3600;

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

// The pages as PNG, at most 50 and within the pixel budget; a page that does
// not decode is left out. `kesildi` tells that the budget ended the list.
QList<QByteArray> tiffSayfalari(const QByteArray &veri, int &sayfaSayisi, bool &kesildi)
{
    QBuffer kaynak;
    kaynak.setData(veri);
    kaynak.open(QIODevice::ReadOnly);
    QImageReader okuyucu(&kaynak, "tiff");
    // A colour page of a 600-dpi scan is 140 MB decoded; the budget below
    // bounds the total.
    okuyucu.setAllocationLimit(256);
    sayfaSayisi = std::max(0, okuyucu.imageCount());
    QList<QByteArray> sayfalar;
    qint64 kalanPiksel = sinir::tiffPikselleri;
    kesildi = false;
    for (int i = 0; i < std::min(sayfaSayisi, enFazlaTiffSayfasi); ++i) {
        if (!okuyucu.jumpToImage(i))
            continue;
        const QSize boyut = okuyucu.size();
        const qint64 piksel = boyut.isValid() ? qint64(boyut.width()) * boyut.height() : 0;
        if (piksel > kalanPiksel) {
            kesildi = true;
            break;
        }
        kalanPiksel -= piksel;
        QImage sayfa = okuyucu.read();
        if (sayfa.isNull())
            continue;
        if (sayfa.width() > enFazlaSayfaKenari || sayfa.height() > enFazlaSayfaKenari)
            sayfa = sayfa.scaled(enFazlaSayfaKenari, enFazlaSayfaKenari, Qt::KeepAspectRatio,
                                 Qt::FastTransformation);
        QByteArray png;
        QBuffer hedef(&png);
        hedef.open(QIODevice::WriteOnly);
        if (sayfa.save(&hedef, "PNG"))
            sayfalar.append(png);
    }
    if (sayfalar.isEmpty())
        throw ic::OnizlemeHatasi(kesildi ? u"TIFF sayfaları önizleme için çok büyük"_s
                                         : u"TIFF çözülemedi"_s);
    return sayfalar;
}

// The text re-indented with two spaces, keys in their order; absent when it
// is no JSON (or nests deeper than any real data). The depth is measured in
// a pass of its own: a parser callback made arrays of objects quadratic.
std::optional<QString> girintiliJson(const QString &metin)
{
    using Json = nlohmann::ordered_json;
    const std::string utf8 = metin.toStdString();
    if (!jsonDerinligiUygun<Json>(utf8, sinir::jsonDerinligi))
        return std::nullopt;
    try {
        const Json kok = Json::parse(utf8);
        return QString::fromStdString(kok.dump(2, ' ', false, Json::error_handler_t::replace));
    } catch (const Json::exception &) {
    }
    return std::nullopt;
}

// The start of a text file, decoded as metinCoz decodes the whole file, from
// just enough bytes for the characters that are shown.
QString metinBasi(const QByteArray &veri)
{
    const qsizetype bayt = sinir::onizlemeMetni * 4;
    if (veri.size() <= bayt)
        return metinCoz(veri);
    const QByteArray on = veri.first(bayt);
    if (veri.startsWith("\xEF\xBB\xBF") || veri.startsWith("\xFF\xFE") ||
        veri.startsWith("\xFE\xFF"))
        return metinCoz(on);
    // Whether the whole file is UTF-8 decides, as for a small file.
    return veri.isValidUtf8() ? QString::fromUtf8(on) : ic::cp1254(on);
}

void boyutDenetle(const QByteArray &veri, QStringView ne)
{
    if (veri.size() > sinir::cikarilanMetin)
        throw ic::OnizlemeHatasi(u"%1 önizleme için çok büyük (sınır %2 MB)"_s.arg(ne).arg(
            sinir::cikarilanMetin / sinir::MiB));
}

void notEkle(Onizleme &o, const QString &ek)
{
    o.notu = o.notu ? *o.notu + u' ' + ek : ek;
}

// A long text is cut after its first characters, and the notice says so.
void metniKisalt(Onizleme &o)
{
    if (!o.metin || o.metin->size() <= sinir::onizlemeMetni)
        return;
    qsizetype n = sinir::onizlemeMetni;
    if (o.metin->at(n - 1).isHighSurrogate())
        --n;
    o.metin->truncate(n);
    o.metin->squeeze();
    notEkle(o, u"Metin uzun: yalnız ilk %1 milyon karakteri gösteriliyor; gerisi gösterilmiyor "
               u"ve UDF'ye çevrilmez."_s.arg(sinir::onizlemeMetni / 1000000));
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
        boyutDenetle(veri, u"RTF dosyası");
        o.metin = ic::rtf(veri);
        break;
    case DosyaTuru::txt:
    case DosyaTuru::csv:
    case DosyaTuru::xml:
        o.metin = metinBasi(veri);
        break;
    case DosyaTuru::html:
        boyutDenetle(veri, u"Web sayfası");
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
        bool kesildi = false;
        o.gorseller = tiffSayfalari(veri, sayfaSayisi, kesildi);
        if (kesildi)
            o.notu =
                u"Sayfalar çok büyük: yalnız ilk %1 sayfa gösteriliyor."_s.arg(o.gorseller.size());
        else if (sayfaSayisi > enFazlaTiffSayfasi)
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
        if (veri.size() > sinir::json) {
            o.metin = metinBasi(veri);
            o.notu = u"JSON önizleme için çok büyük (sınır %1 MB); ham metin gösteriliyor."_s.arg(
                sinir::json / sinir::MiB);
            break;
        }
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
        boyutDenetle(veri, u"E-posta");
        o.metin = ic::eml(veri);
        break;
    case DosyaTuru::bilinmeyen:
        o.metin = ic::metinMi(veri) ? metinBasi(veri) : ic::oleMetin(veri);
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
        Onizleme o = olustur(veri, tur);
        metniKisalt(o);
        return o;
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
