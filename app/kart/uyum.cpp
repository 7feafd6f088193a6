/*
 * Recognises a card from its ATR against a fixed table of profiles and supplies the layout used to
 * sign with it. kartBul walks the table from tabloyuKur in order and tries each pattern either as
 * hex text with wildcard digits or as value/mask bytes, falling back to genelProfil. One static
 * layout from akis252 is shared by the profiles that use it. The idprime profiles get layouts from
 * idprimeSablon, which idprimeKesfiGerekir recognises until discovery replaces their certificate
 * path, and idprimeAnahtar gives key references per model. pinKodla turns a PIN into the bytes a
 * layout's PIN format requires.
 */
#include "uyum.h"

#include "imza/der.h"
#include "kart_hatasi.h"

using namespace Qt::StringLiterals;

namespace mirvane {
namespace {

// Character comparison per hexadecimal digit; "X" and "." match any digit.
bool esle(QStringView metin, QStringView desen)
{
    // Only the first desen.size() characters are compared, so a longer metin still matches;
    // callers enforce the lengths themselves. For example, "3B9X" matches "3B9F".
    if (metin.size() < desen.size())
        return false;
    for (qsizetype i = 0; i < desen.size(); ++i) {
        const QChar d = desen[i];
        if (d != u'X' && d != u'.' && d != metin[i])
            return false;
    }
    return true;
}

// ikiNokta is set for text patterns, so "3B:9F" reads like "3B9F". Value/mask patterns keep their
// colons.
QString bosluksuz(QStringView metin, bool ikiNokta)
{
    QString s;
    s.reserve(metin.size());
    for (const QChar c : metin) {
        if (!c.isSpace() && !(ikiNokta && c == u':'))
            s.append(c);
    }
    return s;
}

KartProfili satir(QString kimlik, QString ad, QString aile, QString saglayicilar,
                  QStringList desenler, Destek destek, std::optional<KartDuzeni> duzen,
                  QString algoritmalar, QString notlar = {})
{
    return {std::move(kimlik),       std::move(ad),           std::move(aile),
            std::move(saglayicilar), std::move(desenler),     destek,
            std::move(duzen),        std::move(algoritmalar), std::move(notlar)};
}

// Order matters because kartBul returns the first match. The exact akis252 pattern precedes the
// wildcard akis2x ones, and the general "idprime" row follows the specific models. The two akis2x
// patterns differ by a final XX, and text patterns must match the whole length, so each covers one
// ATR length.
QList<KartProfili> tabloyuKur()
{
    const KartDuzeni &akis = Uyum::akis252();
    return {
        satir(u"akis252-eimzatr"_s, u"AKİS 2.5.2 — e-İmzaTR (NES_EC-AKİS252)"_s,
              u"AKİS 2.5.2 · TÜBİTAK BİLGEM"_s, u"E-İmzaTR"_s,
              {u"3B9F978131FE4580655443D3230231C073F62180810552"_s}, Destek::sinandi, akis,
              u"RSA 2048"_s,
              u"MF/3D01 · sertifika 2F10 · PIN 81 (ASCII) · anahtar 01 · MSE + PSO CDS. UYAP "
              u"Vatandaş imzalı UDF'i kabul etti (05.10.2026)."_s),
        satir(u"akis2x"_s, u"AKİS 2.x — Kamu SM, TÜRKTRUST, e-Tuğra, E-Güven, E-İmzaTR"_s,
              u"AKİS 2.0 / 2.2 / 2.5 · TÜBİTAK BİLGEM"_s,
              u"Kamu SM · TÜRKTRUST · e-Tuğra · E-Güven (AKİS kart) · E-İmzaTR"_s,
              {u"3B9F9X8131FE4580655443XXXXXX31C073F621808105XX"_s,
               u"3B9F9X8131FE4580655443XXXXXX31C073F621808105"_s},
              Destek::uyumlu, akis, u"RSA 2048/3072, ECC"_s,
              u"Sınanan kartla aynı aile ve imza yolu; düzen tutmazsa kartın PKCS#15 dizini "
              u"okunur. Aynı ATR deseni çipli TC kimlik kartında da kullanılır; kimlik kartına "
              u"yüklenmiş e-imzanın dosya düzeni bilinmiyor (o durumda PKCS#15 keşfi denenir)."_s),
        satir(u"akis1x"_s, u"AKİS 1.x (UEKAE) / UKİS"_s, u"AKİS 1.2–1.3 · UKİS 1.2.1"_s,
              u"Kamu SM ve eski ESHS kartları"_s,
              {u"3B9F9X8131FE45806755454B414512XX318073B3A180XX"_s,
               u"3B9F158131FE45806755454B41451221318073B3A1805A"_s,
               u"3B9F138131FE45806755454B414512XX318073B3A180XX"_s},
              Destek::deneysel, std::nullopt, u"RSA ≤ 2048"_s,
              u"Eski kuşak; düzen karttan okunur."_s),
        satir(u"akis10"_s, u"AKİS 1.0"_s, u"AKİS v1.0 (Infineon)"_s, u"Kamu SM (çok eski)"_s,
              {u"3BBA11008131FE4D55454B41452056312E30AE"_s}, Destek::deneysel, std::nullopt,
              u"RSA"_s, u"OpenSC 0.19 card-akis: MSE 0022 C3 <anahtar> + PSO CDS."_s),
        satir(
            u"idprime840"_s, u"Thales IDPrime MD 840 / 3840"_s, u"IDPrime MD 840"_s,
            u"E-Güven? (SafeNet sürücüsü)"_s,
            {u"3B7F96000080318065B0850300EF120FFE829000/FFFF00FFFFFFFFFFFFFFFFFFFFFFFF0000FFFFFF"_s},
            Destek::deneysel, Uyum::idprimeSablon(u"840"_s), u"RSA 2048, ECC"_s),
        satir(u"idprime930p"_s, u"SafeNet eToken 5110+ FIPS (IDPrime 930)"_s,
              u"Thales IDPrime 930"_s, u"E-Güven?"_s,
              {u"3BFF9600008131FE4380318065B0846566FB12017882900085/"
               u"FFFF00FFFFFFFF00FFFFFFFFFFFFFF000000FFFFFFFFFFFF00"_s},
              Destek::deneysel, Uyum::idprimeSablon(u"930+"_s), u"RSA 2048+, ECC"_s),
        satir(
            u"idprime940"_s, u"SafeNet eToken 5110 / IDPrime MD 940"_s, u"Thales IDPrime 940"_s,
            u"E-Güven (E-Token)"_s,
            {u"3BFF9600008131FE4380318065B0855956FB120FFE82900000/"
             u"FFFF00FFFFFFFFFFFFFFFFFFFFFF00000000FFF000FFFFFF00"_s,
             u"3B7F96000080318065B0855956FB120FFE829000/FFFF00FFFFFFFFFFFFFFFF000000FF0000FFFFFF"_s,
             u"3B7F96000080318065B085050039120FFE829000/FFFF00FFFFFFFFFFFFFFFFFFFFFFFF0000FFFFFF"_s},
            Destek::deneysel, Uyum::idprimeSablon(u"940"_s), u"RSA 2048/3072, ECC P-256/384"_s),
        satir(
            u"idprime930"_s, u"Thales IDPrime 930 / 3930"_s, u"Thales IDPrime 930"_s, u"—"_s,
            {u"3B7F96000080318065B0846160FB120FFE829000/FFFF00FFFFFFFFFFFFFFFFFFFFFFFF0000FFFFFF"_s},
            Destek::deneysel, Uyum::idprimeSablon(u"930"_s), u"RSA, ECC"_s),
        satir(
            u"idprime830"_s, u"Thales IDPrime 830"_s, u"Thales IDPrime 830"_s, u"—"_s,
            {u"3B7F96000080318065B084565110120FFE829000/FFFF00FFFFFFFFFFFFFFFFFFFFFFFF0000FFFFFF"_s},
            Destek::deneysel, Uyum::idprimeSablon(u"830"_s), u"RSA"_s),
        satir(
            u"idprime3810"_s, u"Thales IDPrime 3810"_s, u"Thales IDPrime 3810"_s, u"—"_s,
            {u"3B7F96000080318065B084413DF6120FFE829000/FFFF00FFFFFFFFFFFFFFFFFFFFFFFF0000FFFFFF"_s},
            Destek::deneysel, Uyum::idprimeSablon(u"3810"_s), u"RSA"_s),
        satir(
            u"idprime"_s, u"Thales IDPrime (genel)"_s, u"Thales IDPrime"_s, u"—"_s,
            {u"3B7F96000080318065B084413DF6120FFE829000/FFFF00FFFFFFFFFFFFFF00000000FF0000FFFFFF"_s},
            Destek::deneysel, Uyum::idprimeSablon(u"genel"_s), u"RSA, ECC"_s),
        satir(u"etokenjava"_s, u"SafeNet eToken Java (2018 öncesi 5110 / PRO 72K Java)"_s,
              u"SafeNet tescilli Java applet"_s, u"E-Güven (eski)"_s,
              {u"3BD518008131FE7D8073C82110F4"_s, u"3BD5180081313A7D8073C8211030"_s},
              Destek::taninir, std::nullopt, u"RSA 2048"_s,
              u"Komut seti açık değil. Bu çubukla bu uygulamada imza atılamaz; sağlayıcınızın "
              u"programını kullanın."_s),
        satir(u"cardos"_s, u"Aladdin eToken PRO (CardOS 4.2)"_s, u"CardOS M4"_s,
              u"E-Güven (çok eski)"_s, {u"3BE200FFC11031FE55C8029C"_s}, Destek::taninir,
              std::nullopt, u"RSA 1024/2048"_s, u"Bu uygulamada desteklenmiyor."_s),
    };
}

} // namespace

// A value outside the enum falls through to an empty string.
QString destekEtiketi(Destek destek)
{
    switch (destek) {
    case Destek::sinandi:
        return u"gerçek kartla sınandı"_s;
    case Destek::uyumlu:
        return u"uyumlu olmalı, sınanmadı"_s;
    case Destek::deneysel:
        return u"deneysel, sınanmadı"_s;
    case Destek::taninir:
        return u"tanınır, bu sürümde imza yok"_s;
    }
    return {};
}

QString pinBicimiAdi(PinBicimi bicim)
{
    switch (bicim) {
    case PinBicimi::ascii:
        return u"ascii"_s;
    case PinBicimi::asciiFF:
        return u"asciiFF"_s;
    case PinBicimi::ascii00:
        return u"ascii00"_s;
    case PinBicimi::bcd:
        return u"bcd"_s;
    }
    return {};
}

PinBaytlari KartDuzeni::pinKodla(QStringView pin) const
{
    // A length no PIN format has (a card's directory may claim 2 GiB) is
    // refused before anything is built for it.
    if (pinUzunluk < 0 || pinUzunluk > pinEnFazla)
        throw KartHatasi(
            u"kartın istediği PIN uzunluğu (%1 bayt) PIN biçimlerinin sınırı dışında"_s.arg(
                pinUzunluk));
    // This runs before encoding, so the char(...) casts below never drop bits of a character.
    for (const QChar c : pin) {
        if (c.unicode() > 0x7F)
            throw KartHatasi(u"PIN yalnızca ASCII karakterlerden oluşabilir"_s);
    }
    const qsizetype n = pin.size();
    const bool bcd = pinBicimi == PinBicimi::bcd;
    // BCD packs two digits per byte, so 5 digits need 3 bytes.
    if ((bcd ? (n + 1) / 2 : n) > pinEnFazla)
        throw KartHatasi(u"PIN çok uzun (en çok %1 bayt)"_s.arg(pinEnFazla));

    PinBaytlari b;
    if (bcd) {
        // Take "123" with pinUzunluk 8: eight FF bytes are laid down, then 12 and 3F are written
        // in, leaving FF in the rest. Even indexes fill the high nibble and odd ones the low.
        b.doldur(qMax((n + 1) / 2, qsizetype(pinUzunluk)), char(0xFF));
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = pin[i].unicode();
            if (c < u'0' || c > u'9')
                throw KartHatasi(u"BCD biçimindeki PIN yalnızca rakamlardan oluşabilir"_s);
            const auto rakam = quint8(c - u'0');
            const auto bayt = quint8(b[i / 2]);
            b[i / 2] = char((i % 2 == 0) ? quint8((bayt & 0x0F) | (rakam << 4))
                                         : quint8((bayt & 0xF0) | rakam));
        }
        return b;
    }
    for (qsizetype i = 0; i < n; ++i)
        b.ekle(char(pin[i].unicode()));
    // ascii sends exactly the characters. asciiFF and ascii00 are padded through doldur to
    // pinUzunluk with FF or 00, so "1234" with 8 and ascii00 gives 31 32 33 34 00 00 00 00.
    if (pinBicimi != PinBicimi::ascii)
        b.doldur(qsizetype(pinUzunluk), pinBicimi == PinBicimi::asciiFF ? char(0xFF) : '\0');
    return b;
}

const QByteArray Uyum::pkcs15Aid = QByteArray::fromHex("A000000063504B43532D3135");
const QByteArray Uyum::idprimeAid = QByteArray::fromHex("A000000018800000000662");

const KartDuzeni &Uyum::akis252()
{
    // Built once. The akis252-eimzatr and akis2x rows both refer to this same object.
    static const KartDuzeni d{
        u"AKİS 2.5.x (MF/3D01)"_s,
        {0x3D01},
        std::nullopt,
        QByteArray::fromHex("2F10"),
        0x81,
        0x01,
        PinBicimi::ascii,
        0,
        false,
        0x00,
        ImzaYolu::genel,
        {},
    };
    return d;
}

namespace {
// The template's name is this and the model; its certificate path stands
// in until discovery finds the real file.
const QString idprimeOneki = u"IDPrime "_s;
const QByteArray sablonSertifikaYolu = QByteArray::fromHex("3F00");
} // namespace

// A model beginning "930", including "930+", gets plain ascii PINs and every other model ascii00.
// The placeholder certificate path is what marks the layout as an unfinished template.
KartDuzeni Uyum::idprimeSablon(const QString &model)
{
    return {
        idprimeOneki + model,
        {},
        idprimeAid,
        sablonSertifikaYolu,
        0x11,
        0xF7,
        model.startsWith(u"930") ? PinBicimi::ascii : PinBicimi::ascii00,
        16,
        true,
        0x08,
        ImzaYolu::idprime,
        {},
    };
}

// All three conditions must hold. "IDPrime 940" with the placeholder path gives "940", while a
// layout whose path discovery has replaced gives nullopt.
std::optional<QString> Uyum::idprimeKesfiGerekir(const KartDuzeni &duzen)
{
    if (duzen.imzaYolu != ImzaYolu::idprime || duzen.sertifikaYolu != sablonSertifikaYolu ||
        !duzen.ad.startsWith(idprimeOneki))
        return std::nullopt;
    return duzen.ad.mid(idprimeOneki.size());
}

// "930+" is tested before "930" because the shorter prefix also matches "930+". With kap 1, 930+
// gives 0x12 and 930 gives 0x13. 940 gives an empty list, and an unlisted model such as "genel"
// gives kap + 0x56.
QList<int> Uyum::idprimeAnahtar(QStringView model, int kap)
{
    if (model.startsWith(u"3810"))
        return {kap + 0x31};
    if (model.startsWith(u"830"))
        return {kap + 0x41};
    if (model.startsWith(u"930+"))
        return {2 * kap + 0x10};
    if (model.startsWith(u"930"))
        return {2 * kap + 0x11};
    if (model.startsWith(u"840"))
        return {kap + 0xF7};
    if (model.startsWith(u"940"))
        return {};
    return {kap + 0x56};
}

const QList<KartProfili> &Uyum::kartlar()
{
    // The table is built once, on the first call.
    static const QList<KartProfili> tablo = tabloyuKur();
    return tablo;
}

const KartProfili &Uyum::genelProfil()
{
    static const KartProfili p = satir(u"genel"_s, u"Tanınmayan kart (genel PKCS#15)"_s, u"?"_s,
                                       u"?"_s, {}, Destek::deneysel, std::nullopt, u"?"_s,
                                       u"ATR tabloda yok; standart PKCS#15 dizini aranır."_s);
    return p;
}

// The first matching pattern of the first profile wins. A '/' splits a pattern into value and
// mask; no match returns a copy of genelProfil.
KartProfili Uyum::kartBul(const QByteArray &atr)
{
    for (const KartProfili &p : kartlar()) {
        for (const QString &desen : p.atrDesenleri) {
            const qsizetype bolu = desen.indexOf(u'/');
            const bool uyar = bolu >= 0 ? atrMaskeli(atr, QStringView(desen).left(bolu),
                                                     QStringView(desen).mid(bolu + 1))
                                        : atrUyar(atr, desen);
            if (uyar)
                return p;
        }
    }
    return genelProfil();
}

bool Uyum::atrUyar(const QByteArray &atr, QStringView desen)
{
    // Spaces and colons are dropped and the pattern is upper-cased. A trailing '*' allows a prefix
    // match, so "3B 9F*" accepts any ATR whose hex starts with 3B9F; otherwise the lengths must be
    // equal.
    const QString p = bosluksuz(desen, true).toUpper();
    const QString h = hex(atr);
    if (p.endsWith(u'*')) {
        const QStringView q = QStringView(p).chopped(1);
        return h.size() >= q.size() && esle(QStringView(h).left(q.size()), q);
    }
    return h.size() == p.size() && esle(h, p);
}

bool Uyum::atrMaskeli(const QByteArray &atr, QStringView deger, QStringView maske)
{
    const QByteArray v = hexCoz(bosluksuz(deger, false));
    const QByteArray m = hexCoz(bosluksuz(maske, false));
    // The ATR, value and mask must all have the same length. A zero mask bit ignores that bit, so
    // a mask byte of 00 accepts any value at that position.
    if (atr.size() != v.size() || atr.size() != m.size())
        return false;
    for (qsizetype i = 0; i < atr.size(); ++i) {
        if ((quint8(atr[i]) & quint8(m[i])) != (quint8(v[i]) & quint8(m[i])))
            return false;
    }
    return true;
}

} // namespace mirvane
