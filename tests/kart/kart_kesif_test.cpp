// Discovery against a scripted file card: which location, file and key the
// layout is built from, what is logged, and that a failure leaves the layout.
#include "kart/kart.h"
#include "kart_test_yardim.h"
#include "ortak/test_veri.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

QByteArray h(QStringView s)
{
    return hexCoz(s);
}

QByteArray T(int etiket, const QList<QByteArray> &ic)
{
    return Der::tlv(etiket, birlestir(ic));
}

// Files by FID in one flat name space; a path selects its last FID.
struct DosyaKarti {
    // When set, SELECT by name (P1 04) answers 9000 only for exactly these bytes; when empty,
    // every such select answers 6A82.
    std::optional<QByteArray> aid;
    // These are selectable directories. Selecting one succeeds but leaves secili alone, so a READ
    // BINARY afterwards still reads the last selected file.
    QSet<quint16> dfler;
    // Transparent file contents by FID, served by READ BINARY for whichever FID is in secili.
    QMap<quint16, QByteArray> dosyalar;
    std::optional<quint16> kopan; // selecting it gets no answer
    bool cikar = false;           // ... because the card has left the reader
    // Starts at 0. With no file stored under 0, a read before any file is selected returns only
    // 9000.
    quint16 secili = 0;

    // Answers one command APDU: byte 1 is INS, byte 2 is P1, byte 4 is Lc, and the data follows
    // from byte 5. SELECT (A4) and READ BINARY (B0) are served; anything else gets 6D00.
    QByteArray yanitla(const QByteArray &k)
    {
        const quint8 ins = quint8(k[1]), p1 = quint8(k[2]);
        if (ins == 0xA4) {
            const QByteArray veri = k.mid(5, quint8(k[4]));
            if (p1 == 0x04)
                return aid && veri == *aid ? sw("9000") : sw("6A82");
            if (veri.size() < 2)
                return sw("6A82");
            // Only the last two data bytes count, so a path select such as 3F0050154345 picks
            // 4345, and 3F00 by itself picks the MF.
            const quint16 fid = quint16((quint8(veri[veri.size() - 2]) << 8) | quint8(veri.back()));
            // Checked before the MF and DF cases, so any FID, directory or file, can be made to
            // drop the answer. The empty reply carries no status word at all.
            if (kopan == fid) {
                if (cikar)
                    throw cikarildi();
                return {};
            }
            if (fid == 0x3F00 || dfler.contains(fid))
                return sw("9000");
            if (!dosyalar.contains(fid))
                return sw("6A82");
            secili = fid;
            return sw("9000");
        }
        if (ins == 0xB0) {
            // P1 and P2 give a big-endian offset and Le is ignored. At most 256 bytes come back,
            // so a 100-byte file read at offset 0 yields all 100 bytes plus 9000, and an offset
            // past the end yields 9000 alone.
            const int konum = (quint8(k[2]) << 8) | quint8(k[3]);
            return dosyalar.value(secili).mid(konum, 256) + sw("9000");
        }
        return sw("6D00");
    }
};

// Joins a scripted card to a SahteKanal and a Kart that logs into gunluk. Both lambdas hold this,
// so the fixture is used only where it was constructed.
struct Duzenek {
    DosyaKarti kart;
    std::shared_ptr<SahteKanal> kanal;
    QStringList gunluk;
    std::unique_ptr<Kart> k;

    // kart is moved in before the channel is made, because the channel's lambda reads it. The Kart
    // starts from the akis252 layout, which the failure tests expect to find unchanged.
    explicit Duzenek(DosyaKarti dosyaKarti) : kart(std::move(dosyaKarti))
    {
        kanal =
            std::make_shared<SahteKanal>([this](const QByteArray &c) { return kart.yanitla(c); });
        k = std::make_unique<Kart>(kanal, Uyum::akis252(),
                                   [this](const QString &s) { gunluk.append(s); });
    }

    // The log without the command traces.
    QStringList olaylar() const
    {
        QStringList s;
        for (const QString &g : gunluk) {
            // Lines starting with "> " are the command traces; every other line is kept in order.
            if (!g.startsWith(u"> "))
                s.append(g);
        }
        return s;
    }
};

// Builds one 21-byte directory entry: the FID big-endian, two zero bytes, then the file name and
// directory name, NUL-padded or cut to 8 and 9 bytes.
QByteArray idprimeGirdi(quint16 fid, const QByteArray &ad, const QByteArray &dizin)
{
    QByteArray g;
    g.append(char(fid >> 8));
    g.append(char(fid & 0xFF));
    g.append("\0\0", 2);
    g.append(ad.leftJustified(8, '\0', true));
    g.append(dizin.leftJustified(9, '\0', true));
    return g;
}

// A card with the IDPrime AID and a directory file 0101 listing three entries. Only 0211 has
// content, and 0211 is the FID the discovery is expected to choose as the certificate.
DosyaKarti idprimeKarti()
{
    DosyaKarti k;
    k.aid = Uyum::idprimeAid;
    // A count byte of 3 followed by 3 × 21 = 63 entry bytes, 64 in all.
    k.dosyalar[0x0101] = char(3) + idprimeGirdi(0x0202, "cmapfile", "mscp") +
                         idprimeGirdi(0x0210, "ksc00", "eski") +
                         idprimeGirdi(0x0211, "kxc01", "mscp");
    k.dosyalar[0x0211] = QByteArray(100, 'c');
    return k;
}

} // namespace

// For each model, discovery must end with the same IDPrime layout; only the key-candidate order,
// the PIN format and the optional map line differ.
TEST(IdprimeKesfi, ModeleGoreAnahtarAdaylari)
{
    const struct {
        QString model;
        // Contents for file 0005. When absent, the card has no such file and no map line is
        // logged.
        std::optional<QByteArray> harita;
        QString haritaSatiri;
        QString adaylar;
        PinBicimi pin;
    } durumlar[] = {
        {u"940"_s, std::nullopt, {}, u"F8, 13, 12, 42, 32, 57"_s, PinBicimi::ascii00},
        {u"3810"_s, std::nullopt, {}, u"32, F8, 13, 12, 42, 57"_s, PinBicimi::ascii00},
        // A later record for the same container wins; zero records are unused.
        {u"940"_s, h(u"0000000000000000 0104010000000000 0107010000000000 01AA"),
         u"Anahtar eşlemesi: 1→07"_s, u"07, F8, 13, 12, 42, 32, 57"_s, PinBicimi::ascii00},
        {u"940"_s, QByteArray(16, '\0'), u"Anahtar eşlemesi: "_s, u"F8, 13, 12, 42, 32, 57"_s,
         PinBicimi::ascii00},
        {u"930"_s, std::nullopt, {}, u"13, F8, 12, 42, 32, 57"_s, PinBicimi::ascii},
    };
    // A fresh card and fixture per case, so a map file from one case never reaches the next.
    for (const auto &d : durumlar) {
        DosyaKarti kart = idprimeKarti();
        if (d.harita)
            kart.dosyalar[0x0005] = *d.harita;
        Duzenek z(kart);
        // A found layout arrives as a set deger holding a non-empty value.
        const auto r = bitir(z.k->idprimeKesfet(d.model));
        ASSERT_TRUE(r.deger && *r.deger) << d.model.toStdString();
        const KartDuzeni &s = **r.deger;
        EXPECT_EQ(s.ad, u"IDPrime "_s + d.model);
        EXPECT_EQ(hex(s.sertifikaYolu), u"0211"_s);
        EXPECT_EQ(s.aid, Uyum::idprimeAid);
        EXPECT_EQ(s.pinRef, 0x11);
        EXPECT_EQ(s.pinBicimi, d.pin);
        EXPECT_EQ(s.secP1, 0x08);
        EXPECT_TRUE(s.hakOkunur);
        EXPECT_EQ(s.imzaYolu, ImzaYolu::idprime);
        // The Kart keeps the layout it returned.
        EXPECT_EQ(z.k->duzen(), s);

        // Expected events in order: the header, the map line if any, the directory summary and the
        // result.
        QStringList beklenen{u"── IDPrime keşfi ("_s + d.model + u"; PIN istemez) ──"_s};
        if (!d.haritaSatiri.isEmpty())
            beklenen.append(d.haritaSatiri);
        beklenen += {u"IDPrime dizini: 3 girdi · cmapfile@0202, ksc00@0210, kxc01@0211"_s,
                     u"IDPrime sonucu: sertifika 0211 (kxc01) · PIN ref 11 · anahtar adayları "_s +
                         d.adaylar};
        EXPECT_EQ(z.olaylar(), beklenen) << d.model.toStdString();
    }
}

// Each broken card makes discovery end without a layout, names its reason in the last log line,
// and keeps the Kart's starting layout.
TEST(IdprimeKesfi, BasarisizlikDuzeniDegistirmez)
{
    DosyaKarti aidsiz = idprimeKarti();
    // Without the AID, the first selection by name already fails.
    aidsiz.aid.reset();
    DosyaKarti sertifikasiz = idprimeKarti();
    // The directory's only entry is ksc00 at 0210.
    sertifikasiz.dosyalar[0x0101] = char(1) + idprimeGirdi(0x0210, "ksc00", "eski");
    DosyaKarti dizinsiz = idprimeKarti();
    dizinsiz.dosyalar.remove(0x0101);
    DosyaKarti kopan = idprimeKarti();
    // Selecting 0101 returns an empty reply, which Kart reports as a short answer.
    kopan.kopan = 0x0101;

    const struct {
        DosyaKarti kart;
        QString son;
    } durumlar[] = {
        {aidsiz, u"IDPrime uygulaması (AID) seçilemedi"_s},
        {sertifikasiz, u"dizinde sertifika yok"_s},
        {dizinsiz, u"IDPrime dizini (0101) okunamadı"_s},
        {kopan, u"IDPrime keşfi hatası: karttan kısa yanıt"_s},
    };
    for (const auto &d : durumlar) {
        Duzenek z(d.kart);
        const auto r = bitir(z.k->idprimeKesfet(u"940"_s));
        // A set deger means discovery finished without an error; its empty value means no layout
        // was found.
        ASSERT_TRUE(r.deger) << d.son.toStdString();
        EXPECT_FALSE(*r.deger);
        EXPECT_EQ(z.olaylar().last(), d.son);
        EXPECT_EQ(z.k->duzen(), Uyum::akis252());
    }

    // A pulled card is reported as such, not as a card without IDPrime files.
    kopan.cikar = true;
    Duzenek z(kopan);
    EXPECT_EQ(bitir(z.k->idprimeKesfet(u"940"_s)).hata, cikarildi().mesaj());
    EXPECT_EQ(z.k->duzen(), Uyum::akis252());
}

// The ODF at 5031 points to the AODF 4401 (tag A8), the PrKDF given as a full path (tag A0) and
// the CDF 4404 (tag A4).
TEST(Pkcs15Kesfi, YalnizSoPinVeYoldanAnahtar)
{
    DosyaKarti kart;
    kart.dfler = {0x5015};
    kart.dosyalar[0x5031] = h(u"A806300404024401") +
                            T(0xA0, {T(0x30, {Der::tlv(0x04, h(u"3F0050154402"))})}) +
                            h(u"A406300404024404");
    // One AODF entry with the given flag bytes and reference; the fixed bytes are an ENUMERATED
    // type and two INTEGERs.
    const auto pin = [](const char *bayrak, int ref) {
        return T(0x30, {T(0x30, {}), T(0x30, {}),
                        T(0xA1, {T(0x30, {Der::tlv(0x03, h(QString::fromLatin1(bayrak))),
                                          h(u"0A0101 020104 020108"),
                                          Der::tlv(0x80, QByteArray(1, char(ref)))})})});
    };
    kart.dosyalar[0x4401] = pin("0049", 0x02) + pin("0052", 0x03); // SO PIN, PUK
    // A key with id 45 and a path ending in 4B02 but no explicit reference, so the expected
    // anahtarRef 02 is the path's last byte.
    kart.dosyalar[0x4402] =
        T(0x30, {T(0x30, {}), T(0x30, {Der::tlv(0x04, h(u"45")), Der::tlv(0x03, h(u"0520"))}),
                 T(0xA1, {T(0x30, {T(0x30, {Der::tlv(0x04, h(u"3F0050154B02"))})})})});
    // The certificate's iD does not match the key's: the first one with a path is taken.
    kart.dosyalar[0x4404] =
        T(0x30, {T(0x30, {}), T(0x30, {Der::tlv(0x04, h(u"99"))}),
                 T(0xA1, {T(0x30, {T(0x30, {Der::tlv(0x04, h(u"3F0050154345"))})})})});
    Duzenek z(kart);
    const auto r = bitir(z.k->kesfet());
    ASSERT_TRUE(r.deger && *r.deger);
    const KartDuzeni &s = **r.deger;
    EXPECT_EQ(s.ad, u"PKCS#15 (MF/5015)"_s);
    EXPECT_EQ(s.dfYolu, QList<quint16>{0x5015});
    EXPECT_FALSE(s.aid);
    EXPECT_EQ(hex(s.sertifikaYolu), u"3F0050154345"_s);
    // Neither AODF reference (02 or 03) is expected; the PIN reference is 81 with ascii format and
    // length 0.
    EXPECT_EQ(s.pinRef, 0x81);
    EXPECT_EQ(s.pinBicimi, PinBicimi::ascii);
    EXPECT_EQ(s.pinUzunluk, 0);
    EXPECT_EQ(s.anahtarRef, 0x02);
    EXPECT_TRUE(s.hakOkunur);
    EXPECT_EQ(z.k->duzen(), s);
    EXPECT_EQ(z.olaylar(),
              (QStringList{u"── PKCS#15 keşfi (PIN istemez) ──"_s,
                           u"CDF: 1 sertifika · AODF: 2 PIN · PrKDF: 1 · PuKDF: 0"_s,
                           u"Keşif sonucu: sertifika 3F0050154345 · PIN ref 81 (ascii, 0) · "
                           u"anahtar 02"_s}));
    // The AID location first, in both forms; then MF/5015.
    EXPECT_EQ(z.kanal->komutlar.mid(0, 4), (QStringList{u"00A4040C0CA000000063504B43532D3135"_s,
                                                        u"00A404000CA000000063504B43532D313500"_s,
                                                        u"00A4000C023F00"_s, u"00A4000C025015"_s}));
}

// The card has the directories but no file 5031, so no ODF can be read.
TEST(Pkcs15Kesfi, DizinYoksaDuzenKalir)
{
    DosyaKarti kart;
    kart.dfler = {0x5015, 0x3D01, 0xDF01};
    Duzenek z(kart);
    const auto r = bitir(z.k->kesfet());
    ASSERT_TRUE(r.deger);
    EXPECT_FALSE(*r.deger);
    EXPECT_EQ(z.olaylar().last(), u"PKCS#15 dizini bulunamadı."_s);
    EXPECT_EQ(z.k->duzen(), Uyum::akis252());
    // Each of the three directory candidates must have been selected before discovery gives up.
    for (const QString &df : {u"00A4000C025015"_s, u"00A4000C023D01"_s, u"00A4000C02DF01"_s})
        EXPECT_TRUE(z.kanal->komutlar.contains(df)) << df.toStdString();
}

TEST(Pkcs15Kesfi, PinTanimiSinirDisindaReddedilir)
{
    // A PIN entry as the card's AODF gives it; the file padded with FF to the
    // 100 bytes a card answered with.
    const auto kart = [](const char *saklanan, const char *ref) {
        DosyaKarti k;
        k.dfler = {0x5015};
        // The ODF names only the AODF 4401 and the CDF 4404; there is no private key directory.
        k.dosyalar[0x5031] = h(u"A806300404024401 A406300404024404");
        // saklanan is the content of the stored-length INTEGER, and ref is the content of the [0]
        // reference.
        QByteArray aodf =
            T(0x30, {T(0x30, {}), T(0x30, {}),
                     T(0xA1, {T(0x30, {h(u"030202840A0101020104"),
                                       Der::tlv(0x02, h(QString::fromLatin1(saklanan))),
                                       Der::tlv(0x80, h(QString::fromLatin1(ref)))})})});
        // The FF bytes must not break the parse: the 64-byte case below still succeeds.
        aodf += QByteArray(100 - aodf.size(), char(0xFF));
        k.dosyalar[0x4401] = aodf;
        k.dosyalar[0x4404] =
            T(0x30, {T(0x30, {}), T(0x30, {Der::tlv(0x04, h(u"45"))}),
                     T(0xA1, {T(0x30, {T(0x30, {Der::tlv(0x04, h(u"3F0050154345"))})})})});
        return k;
    };
    const QString gecersiz = u"kartın PKCS#15 dizinindeki PIN tanımı geçersiz "_s;
    // Stored lengths 7FFFFFFF, FFFFFFFF (read unsigned as 4294967295) and 41 (65) are rejected, as
    // is reference 0181 (385); 40 (64) passes.
    const struct {
        const char *saklanan;
        const char *ref;
        std::optional<QString> hata;
    } durumlar[] = {
        {"7FFFFFFF", "01", gecersiz + u"(PIN uzunluğu 2147483647 bayt; en çok 64)"_s},
        {"FFFFFFFF", "01", gecersiz + u"(PIN uzunluğu 4294967295 bayt; en çok 64)"_s},
        {"41", "01", gecersiz + u"(PIN uzunluğu 65 bayt; en çok 64)"_s},
        {"0181", "0181", gecersiz + u"(PIN referansı 385)"_s},
        {"40", "01", std::nullopt},
    };
    for (const auto &d : durumlar) {
        Duzenek z(kart(d.saklanan, d.ref));
        const auto r = bitir(z.k->kesfet());
        // The error text must match exactly; a successful case has no hata.
        EXPECT_EQ(r.hata, d.hata) << d.saklanan;
        if (d.hata) {
            // A rejected PIN definition leaves the starting layout in place.
            EXPECT_EQ(z.k->duzen(), Uyum::akis252());
        } else {
            ASSERT_TRUE(r.deger && *r.deger);
            // At the limit: needs-padding, so the PIN is padded to all 64 bytes.
            EXPECT_EQ((*r.deger)->pinUzunluk, 64);
            EXPECT_EQ((*r.deger)->pinBicimi, PinBicimi::asciiFF);
            EXPECT_EQ((*r.deger)->pinKodla(u"1234").size(), 64);
        }
    }
}
