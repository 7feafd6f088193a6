// mirvane-arac imzala: signs files with the e-signature card from a terminal,
// every file with one PIN entry (one VERIFY). A UDF gets its sign.sgn, with
// the signers already there kept; any other file an attached .imz beside it
// or in the folder given. The PIN comes from the terminal without echo, or
// from the first line of standard input; never from an argument or the
// environment.
//
// A terminal program can be run again and again, so the run-wide rule alone
// would not protect the card: while the PIN record holds a refused PIN, no
// PIN is sent until the user says it has been checked (--pin-yenilendi).
#include "cekirdek/dosya_oku_io.h"
#include "cekirdek/dosya_turu.h"
#include "cikti.h"
#include "imza/cms.h"
#include "imza/imza_hatasi.h"
#include "imza/udf_imza.h"
#include "imza/udf_kabi.h"
#include "kart/imza_akisi.h"
#include "kart/pin_kaydi.h"
#include "komutlar.h"
#include "pin_girisi.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <iostream>

using namespace Qt::StringLiterals;

namespace mirvane::arac {
namespace {

const QString gonderilmedi = u"\n\nPIN karta GÖNDERİLMEDİ; PIN hakkınız etkilenmedi."_s;

struct Secenekler {
    QStringList dosyalar;
    std::optional<QString> klasor;
    bool pinYenilendi = false;
    bool gunluk = false;
};

// One file of the command and what became of it.
struct Is {
    QString yol;
    QString hedef;
    QByteArray veri;
    bool udf = false;
    std::optional<QByteArray> eskiImza; // a UDF's sign.sgn before signing
    QString hata;                       // empty while the file is still in the run
    std::optional<ImzaSonucu> sonuc;
    QString not_;
};

QString yolAnahtari(const QString &yol)
{
    const QString temiz = QDir::cleanPath(QFileInfo(yol).absoluteFilePath());
#ifdef Q_OS_WIN
    return temiz.toLower();
#else
    return temiz;
#endif
}

// Whether a file can be created in the folder, tried with a file of our own.
QString klasorDenetle(const QString &klasor)
{
    if (!QFileInfo(klasor).isDir())
        return u"Çıktı klasörü bulunamadı: "_s + klasor;
    QTemporaryFile deneme(QDir(klasor).filePath(u".mirvane-deneme-XXXXXX"_s));
    if (!deneme.open())
        return u"Çıktı klasörüne yazılamıyor (izin yok ya da salt okunur): "_s + klasor;
    return {};
}

// Everything that can be known without the card: the file read, its kind,
// that it can be signed, and where its output goes.
void hazirla(QList<Is> &isler, const Secenekler &s)
{
    QSet<QString> alinan;
    for (const Is &is : std::as_const(isler))
        alinan.insert(yolAnahtari(is.yol));
    const ImzaAkisi sessiz({});
    for (Is &is : isler) {
        const QFileInfo bilgi(is.yol);
        const QString klasor = s.klasor.value_or(bilgi.absolutePath());
        const OkunanDosya okunan = dosyaOku(is.yol);
        if (!okunan.bayt) {
            is.hata = okunan.hata;
            continue;
        }
        is.veri = *okunan.bayt;
        // A file named .udf is meant as one, whatever its content turns out to be.
        is.udf = bilgi.suffix().compare(u"udf"_s, Qt::CaseInsensitive) == 0 ||
                 turBul(is.veri, bilgi.fileName()) == DosyaTuru::udf;
        is.hedef = QDir(klasor).absoluteFilePath(ImzaAkisi::onerilenAd(bilgi.fileName(), is.udf));
        try {
            const ImzaAkisi::OkunanBelge b = sessiz._hazirla(is.veri, bilgi.fileName(), is.udf);
            if (b.girdiler)
                is.eskiImza = udfKabi(*b.girdiler).imza;
        } catch (const Hata &h) {
            is.hata = h.mesaj();
            continue;
        }
        const QString anahtar = yolAnahtari(is.hedef);
        if (alinan.contains(anahtar)) {
            is.hata = u"Çıktı bu komuttaki başka bir dosyanın yerine yazılacaktı: "_s + is.hedef;
            continue;
        }
        alinan.insert(anahtar);
        is.hata = klasorDenetle(klasor);
    }
}

// The record of a refused PIN, as a reason to send none.
QString kayitEngeli(const PinKaydi::Kayit &k)
{
    const QString hak =
        k.kalan == 0 ? u"PIN bloke"_s : u"kalan deneme hakkı "_s + QString::number(k.kalan);
    return u"Kart son PIN denemesini reddetmişti ("_s + hak + u", "_s +
           k.zaman.toString(u"yyyy-MM-dd HH:mm"_s) +
           u"). PIN'inizi kart sağlayıcınızın programıyla doğrulayın ya da yenileyin; sonra "
           u"komutu bir kez --pin-yenilendi ile çalıştırın."_s;
}

// The reader to use, as the signing window chooses it: the first card this
// program can sign with, else the first card at all.
QCoro::Task<QString> okuyucuSec(QByteArray &atr)
{
    const QList<OkuyucuBilgisi> okuyucular = co_await KartErisim::okuyucular();
    if (okuyucular.isEmpty())
        throw KartHatasi(u"Kart okuyucu bulunamadı."_s);
    const OkuyucuBilgisi *secilen = nullptr;
    for (const OkuyucuBilgisi &o : okuyucular) {
        if (o.atr && Uyum::kartBul(*o.atr).destek != Destek::taninir) {
            secilen = &o;
            break;
        }
    }
    for (const OkuyucuBilgisi &o : okuyucular) {
        if (!secilen && o.atr)
            secilen = &o;
    }
    if (!secilen)
        throw KartHatasi(u"Okuyucu bulundu ama içinde kart yok. e-İmza kartını takıp komutu "
                         u"yeniden çalıştırın."_s);
    atr = *secilen->atr;
    co_return secilen->okuyucu;
}

// The PIN as typed, encoded for the card; a PIN the signing window would not
// take is refused here, before the card sees it.
PinBaytlari pinAl(const KartHazir &hazir, qsizetype dosyaSayisi)
{
    std::cerr << "Kart: " << utf8(hazir.profil.ad) << " · İmzalayan: " << utf8(hazir.sertifika.ad)
              << " · " << dosyaSayisi << " dosya\n";
    PinMetni pin;
    if (!pinOku(pin, "e-İmza PIN: "))
        throw KartHatasi(u"PIN girilmedi."_s);
    const QStringView metin = pin.metin();
    const bool rakam =
        std::all_of(metin.begin(), metin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (pin.tasti() || !rakam || metin.size() < 4 || metin.size() > 8)
        throw KartHatasi(u"PIN 4 ile 8 arasında rakamdan oluşmalı."_s);
    return hazir.kart->duzen().pinKodla(metin);
}

// The card part: open, prepare, the PIN rules, one VERIFY, every signature.
// `pinGitti` tells whether the card may have received the PIN.
QCoro::Task<> kartla(QList<Is *> imzalanacak, bool &pinGitti, KartGunlugu gunluk)
{
    QByteArray atr;
    const QString okuyucu = co_await okuyucuSec(atr);
    AcikKart a = co_await KartErisim::ac(okuyucu);
    auto acik = std::make_shared<AcikKart>(std::move(a));
    std::optional<QString> hata;
    try {
        ImzaAkisi akis(gunluk);
        akis.imzacilariKoru(); // birlestir() below keeps the signers already there
        const KartHazir hazir = co_await akis.hazirla(acik, atr);
        const std::optional<QString> engel = co_await akis.pinOncesiEngel(hazir);
        if (engel)
            throw KartHatasi(*engel);
        QList<ImzaBelgesi> belgeler;
        for (const Is *is : std::as_const(imzalanacak))
            belgeler.append({is->veri, QFileInfo(is->yol).fileName(), is->udf});
        PinBaytlari pin = pinAl(hazir, belgeler.size());
        const ImzaAkisi::PinGeriBildirimi sonuc = [&pinGitti](const PinSonucu &s) {
            pinGitti = true;
            PinKaydi::sonucuYaz(s);
        };
        QList<ImzaSonucu> sonuclar = co_await akis.cokluImzala(hazir, belgeler, pin, sonuc);
        for (qsizetype i = 0; i < sonuclar.size(); ++i)
            imzalanacak[i]->sonuc = std::move(sonuclar[i]);
    } catch (const Hata &h) {
        hata = h.mesaj();
    }
    // A connection lost during VERIFY calls no callback but marks the run.
    pinGitti = pinGitti || ImzaAkisi::pinBasarisiz();
    co_await acik->kapat();
    if (hata)
        throw KartHatasi(*hata);
}

QCoro::Task<std::optional<QString>> kartlaYakala(QList<Is *> imzalanacak, bool &pinGitti,
                                                 KartGunlugu gunluk)
{
    try {
        co_await kartla(std::move(imzalanacak), pinGitti, std::move(gunluk));
    } catch (const Hata &h) {
        co_return h.mesaj();
    }
    co_return std::nullopt;
}

// The new signer added to those of the document as it came, unless the same
// person has signed it already.
void birlestir(Is &is)
{
    if (!is.eskiImza)
        return;
    try {
        const QList<ZipGirdisi> girdiler = Imza::udfAc(is.sonuc->veri);
        const BirlesimSonucu b = UdfImza::birlestir(*is.eskiImza, *udfKabi(girdiler).imza);
        if (!b.eklendi) {
            is.hata = u"Bu kimlik numarası belgeyi zaten imzalamış; önceki imza korundu."_s;
            return;
        }
        is.sonuc->veri = Imza::udfYaz(girdiler, b.imza, false, is.sonuc->veri);
    } catch (const ImzaHatasi &) {
        // An old signature that cannot be read cannot be kept either.
        is.not_ = u"Belgedeki eski imza okunamadı; yerine yeni imza yazıldı."_s;
    }
}

void satirlariYaz(const QList<Is> &isler)
{
    for (const Is &is : isler) {
        Json satir;
        satir["dosya"] = utf8(is.yol);
        if (is.hata.isEmpty()) {
            satir["cikti"] = utf8(is.hedef);
            satir["tamam"] = true;
            satir["imzalayan"] = utf8(is.sonuc->imzaci);
            if (!is.not_.isEmpty())
                satir["not"] = utf8(is.not_);
        } else {
            satir["tamam"] = false;
            satir["hata"] = utf8(is.hata);
        }
        satirYaz(satir);
    }
}

std::optional<Secenekler> secenekleriOku(const QStringList &argumanlar)
{
    Secenekler s;
    for (qsizetype i = 0; i < argumanlar.size(); ++i) {
        const QString &a = argumanlar[i];
        if (a == u"--klasor") {
            if (i + 1 >= argumanlar.size())
                return std::nullopt;
            s.klasor = argumanlar[++i];
        } else if (a == u"--pin-yenilendi") {
            s.pinYenilendi = true;
        } else if (a == u"--gunluk") {
            s.gunluk = true;
        } else if (a.startsWith(u"--")) {
            return std::nullopt; // never a PIN on the command line
        } else {
            s.dosyalar.append(a);
        }
    }
    if (s.dosyalar.isEmpty())
        return std::nullopt;
    return s;
}

} // namespace

int imzalaKomutu(const QStringList &argumanlar)
{
    const std::optional<Secenekler> s = secenekleriOku(argumanlar);
    if (!s)
        return 2;
    QList<Is> isler;
    for (const QString &yol : s->dosyalar) {
        Is is;
        is.yol = yol;
        isler.append(std::move(is));
    }
    if (s->klasor && !QDir().mkpath(*s->klasor)) {
        for (Is &is : isler)
            is.hata = u"Çıktı klasörü oluşturulamadı: "_s + *s->klasor;
    } else {
        hazirla(isler, *s);
    }

    QList<Is *> imzalanacak;
    for (Is &is : isler) {
        if (is.hata.isEmpty())
            imzalanacak.append(&is);
    }
    std::optional<QString> hata;
    bool pinGitti = false;
    if (!imzalanacak.isEmpty()) {
        const std::optional<PinKaydi::Kayit> kayit = PinKaydi::oku();
        if (kayit && !s->pinYenilendi) {
            hata = kayitEngeli(*kayit);
        } else {
            const KartGunlugu gunluk = [yaz = s->gunluk](const QString &satir) {
                if (yaz)
                    std::cerr << satir.toStdString() << '\n';
            };
            hata = QCoro::waitFor(kartlaYakala(imzalanacak, pinGitti, gunluk));
        }
    }
    for (Is *is : std::as_const(imzalanacak)) {
        if (hata) {
            is->hata = *hata + (pinGitti ? QString() : gonderilmedi);
            continue;
        }
        birlestir(*is);
        if (is->hata.isEmpty())
            is->hata = yolaYaz(is->hedef, is->sonuc->veri);
    }
    satirlariYaz(isler);
    const bool hepsi =
        std::all_of(isler.cbegin(), isler.cend(), [](const Is &is) { return is.hata.isEmpty(); });
    return hepsi ? 0 : 1;
}

} // namespace mirvane::arac
