// mirvane-arac imzala with the virtual cards in pcscd's vpcd readers: the
// built program, its PIN on standard input, its PIN record in a folder of
// the test's own.
#include "altyapi/zip_arsivi.h"
#include "arac_yardim.h"
#include "imza/udf_imza.h"
#include "imza/udf_kabi.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"
#include "sanal_kart_sureci.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <openssl/evp.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

// Minimal PDF bytes used as the non-UDF input; a later check pulls exactly these bytes back out of
// the .imz signature.
const QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n% rapor\n1 0 obj << >> endobj\n%%EOF\n");
// The tail the program appends to refusals made before any PIN is sent; tests compare message
// endings against it.
const QString gonderilmedi = u"\n\nPIN karta GÖNDERİLMEDİ; PIN hakkınız etkilenmedi."_s;

class AracImzalaTesti : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
        ASSERT_TRUE(klasor.isValid());
        // The program keeps its PIN record under APPDATA; pointing it into this test's temporary
        // folder means each test, with its fresh fixture and folder, starts with no record.
        ortam.insert(u"APPDATA"_s, klasor.filePath(u"ayar"_s));
    }

    QString yaz(const QString &ad, const QByteArray &bayt)
    {
        QFile f(klasor.filePath(ad));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; on failure the path is still returned and the caller's later checks
        // fail.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bayt);
        return f.fileName();
    }

    QByteArray oku(const QString &yol)
    {
        QFile f(yol);
        // A missing or unreadable file yields an empty array, so checks such as startsWith fail
        // instead of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The PIN goes to standard input ended by a newline, 123456 unless a test passes another, with
    // "imzala" put before the arguments.
    AracSonucu imzala(const QStringList &argumanlar, const QByteArray &pin = "123456\n")
    {
        return calistir(QStringList{u"imzala"_s} + argumanlar, pin, ortam);
    }

    // The PIN record path under the APPDATA folder set in SetUp; tests check it appears after a
    // rejected PIN and is deleted afterwards.
    QString kayitYolu() const { return klasor.filePath(u"ayar/Mirvane/kart.json"_s); }

    // VERIFY commands that carried a PIN.
    static int dogrulamalar(SanalKart &kart)
    {
        int n = 0;
        for (const QString &k : kart.komutlar())
            n += k.startsWith(u"002000"_s) && k.size() > 8;
        return n;
    }

    QTemporaryDir klasor;
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
};

std::string metin(const QString &s)
{
    return s.toStdString();
}

} // namespace

TEST_F(AracImzalaTesti, UcDosyaTekPinVeOncekiImzaciKorunur)
{
    SanalKart kart(u"akis2x-pkcs15"_s);
    ASSERT_TRUE(kart.hazir()) << metin(kart.hata());

    // A UDF someone else has signed already.
    const QByteArray udf = veri(u"udf/basit.udf"_s);
    // The earlier signer signs these content.xml bytes, and openssl is later handed the same bytes
    // to check the merged signature.
    const QByteArray icerik = *ZipArsivi::girdi(udf, u"content.xml"_s);
    const Anahtar baskasi = rsaAnahtari(2048);
    SertifikaAyari ayar;
    ayar.konu = {{u"CN"_s, u"Mehmet Önceki"_s}, {u"serialNumber"_s, u"98765432109"_s}};
    const QByteArray onceki =
        cmsImzala(baskasi, sertifika(baskasi, ayar), icerik, EVP_sha256(), true);
    QList<ZipGirdisi> girdiler = ZipArsivi::oku(udf);
    // Appending sign.sgn to the unsigned archive's entries makes imzali.udf a file already signed
    // by someone else.
    girdiler.append({u"sign.sgn"_s, onceki});

    const QString dilekce = yaz(u"dilekce.UDF"_s, udf);
    const QString imzali = yaz(u"imzali.udf"_s, ZipArsivi::yaz(girdiler));
    const QString rapor = yaz(u"rapor.pdf"_s, pdf);
    const QString cikti = klasor.filePath(u"cikti"_s);

    // Three files in one call, written to a separate folder; the warning about the earlier signer
    // is checked in standard error.
    const AracSonucu s = imzala({dilekce, imzali, rapor, u"--klasor"_s, cikti, u"--gunluk"_s});
    EXPECT_EQ(s.kod, 0) << metin(s.hataCiktisi) << metin(s.cikti);
    // The log says what the command does with the signer already there.
    EXPECT_TRUE(s.hataCiktisi.contains(
        u"Uyarı: imzali.udf zaten imzalı; yeni imza önceki imzacıların yanına eklenecek."_s))
        << metin(s.hataCiktisi);
    EXPECT_FALSE(s.hataCiktisi.contains(u"değiştirilecek"_s));
    ASSERT_EQ(s.satirlar.size(), 3u) << metin(s.cikti);
    // A UDF gets "-imzali" before a lower-case .udf even from dilekce.UDF; any other file keeps
    // its name with .imz appended.
    const QStringList hedefler{u"dilekce-imzali.udf"_s, u"imzali-imzali.udf"_s, u"rapor.pdf.imz"_s};
    const QStringList girisler{dilekce, imzali, rapor};
    for (int i = 0; i < 3; ++i) {
        const Json &j = s.satirlar[std::size_t(i)];
        EXPECT_EQ(anahtarlar(j),
                  (std::vector<std::string>{"dosya", "cikti", "tamam", "imzalayan"}));
        EXPECT_EQ(j["dosya"], metin(girisler[i]));
        EXPECT_EQ(j["cikti"], metin(QDir(cikti).filePath(hedefler[i])));
        EXPECT_EQ(j["tamam"], true);
        EXPECT_EQ(j["imzalayan"], "Ayşe Çağlar Sınama");
    }
    // One PIN entry covers all three files.
    EXPECT_EQ(dogrulamalar(kart), 1);
    // Only the three outputs: no temporary left behind.
    EXPECT_EQ(QDir(cikti).entryList(QDir::Files | QDir::Hidden), hedefler);

    const DosyaDogrulamasi yeni = UdfImza::dosyaDogrula(oku(QDir(cikti).filePath(hedefler[0])));
    ASSERT_EQ(yeni.imzacilar.size(), 1);
    EXPECT_TRUE(yeni.gecerli());

    // The earlier signer stays, the new one follows, both valid.
    const QByteArray birlesik = oku(QDir(cikti).filePath(hedefler[1]));
    const DosyaDogrulamasi d = UdfImza::dosyaDogrula(birlesik);
    ASSERT_EQ(d.imzacilar.size(), 2);
    EXPECT_TRUE(d.gecerli());
    EXPECT_EQ(d.imzacilar[0].sertifika->ad, u"Mehmet Önceki"_s);
    EXPECT_EQ(d.imzacilar[1].sertifika->der, kart.sertifika());
    QString hata;
    // Given content.xml as detached content, openssl must verify the merged sign.sgn and return
    // those bytes, so the file checks outside this program too.
    EXPECT_EQ(opensslCmsKomutu(*ZipArsivi::girdi(birlesik, u"sign.sgn"_s), icerik, &hata), icerik)
        << metin(hata);

    const QByteArray imz = oku(QDir(cikti).filePath(hedefler[2]));
    // With no detached content, openssl must find the PDF inside the .imz and return it unchanged.
    EXPECT_EQ(opensslCmsKomutu(imz, std::nullopt, &hata), pdf) << metin(hata);
    EXPECT_TRUE(UdfImza::dosyaDogrula(imz).gecerli());

    // Signing again what this card has signed: the document is left as it was.
    const AracSonucu tekrar = imzala({QDir(cikti).filePath(hedefler[0])});
    EXPECT_EQ(tekrar.kod, 1);
    ASSERT_EQ(tekrar.satirlar.size(), 1u);
    EXPECT_EQ(tekrar.satirlar[0]["hata"],
              "Bu kimlik numarası belgeyi zaten imzalamış; önceki imza korundu.");
    EXPECT_FALSE(QFile::exists(QDir(cikti).filePath(u"dilekce-imzali-imzali.udf"_s)));
}

TEST_F(AracImzalaTesti, YanlisPinSonrakiCalismayiDurdurur)
{
    // The virtual card starts with five tries, so one wrong PIN leaves the 4 that the message and
    // the record report.
    SanalKart kart(u"akis2x-pkcs15"_s, {u"--hak"_s, u"5"_s});
    ASSERT_TRUE(kart.hazir()) << metin(kart.hata());
    const QString rapor = yaz(u"rapor.pdf"_s, pdf);

    const AracSonucu yanlis = imzala({rapor}, "000000\n");
    EXPECT_EQ(yanlis.kod, 1);
    ASSERT_EQ(yanlis.satirlar.size(), 1u) << metin(yanlis.cikti);
    EXPECT_EQ(anahtarlar(yanlis.satirlar[0]), (std::vector<std::string>{"dosya", "tamam", "hata"}));
    EXPECT_EQ(yanlis.satirlar[0]["hata"],
              "PIN yanlış; kalan deneme hakkı 4 (SW 63C4). Bu oturumda yeniden denenmeyecek.");
    EXPECT_TRUE(oku(kayitYolu()).startsWith("{\"kalan\":4,\"zaman\":"));
    // Exactly one VERIFY carried data: the wrong PIN was not retried in the same run.
    EXPECT_EQ(dogrulamalar(kart), 1);
    EXPECT_FALSE(QFile::exists(rapor + u".imz"_s));
    // Neither the PIN nor its bytes in anything the program wrote.
    EXPECT_FALSE((yanlis.cikti + yanlis.hataCiktisi).contains(u"000000"_s));

    // The next run refuses before it opens the card, right PIN or not.
    const int once = int(kart.komutlar().size());
    const AracSonucu sonraki = imzala({rapor});
    EXPECT_EQ(sonraki.kod, 1);
    ASSERT_EQ(sonraki.satirlar.size(), 1u);
    const QString engel = QString::fromStdString(sonraki.satirlar[0]["hata"].get<std::string>());
    EXPECT_TRUE(engel.startsWith(u"Kart son PIN denemesini reddetmişti (kalan deneme hakkı 4, "_s))
        << metin(engel);
    EXPECT_TRUE(engel.endsWith(u"PIN'inizi kart sağlayıcınızın programıyla doğrulayın ya da "
                               u"yenileyin; sonra komutu bir kez --pin-yenilendi ile "
                               u"çalıştırın."_s +
                               gonderilmedi))
        << metin(engel);
    EXPECT_EQ(kart.komutlar().size(), once);

    // Once the user says the PIN was checked: signed, and the record goes.
    const AracSonucu yenilendi = imzala({rapor, u"--pin-yenilendi"_s});
    EXPECT_EQ(yenilendi.kod, 0) << metin(yenilendi.cikti);
    // Two PIN-carrying VERIFY commands in the card's log: the wrong one and this one.
    EXPECT_EQ(dogrulamalar(kart), 2);
    EXPECT_FALSE(QFile::exists(kayitYolu()));
    EXPECT_TRUE(QFile::exists(rapor + u".imz"_s));
}

// The card pulled out while it checks the PIN: whether the PIN arrived is
// unknown, so the message never says it was not sent.
TEST_F(AracImzalaTesti, VerifySirasindaKartCikarilir)
{
    const QString rapor = yaz(u"rapor.pdf"_s, pdf);
    int sira = 0;
    {
        // A first card inside braces: a normal run finds which command carries the PIN, and the
        // braces end this card before the second one is made.
        SanalKart kart(u"akis252"_s);
        ASSERT_TRUE(kart.hazir()) << metin(kart.hata());
        ASSERT_EQ(imzala({rapor}).kod, 0);
        // indexOf is zero-based, so adding one gives the position counted from one; a missing
        // command gives 0, which the next assertion rejects.
        sira = int(kart.komutlar().indexOf(u"0020008106313233343536"_s)) + 1;
        ASSERT_GT(sira, 0);
    }
    // The same card type again, told through --cikar to drop out at that command number.
    SanalKart kart(u"akis252"_s, {u"--cikar"_s, QString::number(sira)});
    ASSERT_TRUE(kart.hazir()) << metin(kart.hata());
    const AracSonucu s = imzala({rapor});
    EXPECT_EQ(s.kod, 1);
    ASSERT_EQ(s.satirlar.size(), 1u) << metin(s.cikti);
    EXPECT_EQ(s.satirlar[0]["hata"],
              "PIN komutu sırasında bağlantı koptu (karta komut gönderilemedi: kart çıkarıldı). "
              "PIN'in karta ulaşıp ulaşmadığı bilinmiyor; yeniden DENEMEYİN.");
    // No PIN record is written when it is unknown whether the PIN reached the card.
    EXPECT_FALSE(QFile::exists(kayitYolu()));
}

TEST_F(AracImzalaTesti, IkiHakKalanKartaPinGitmez)
{
    SanalKart kart(u"iki-hak"_s);
    ASSERT_TRUE(kart.hazir()) << metin(kart.hata());
    const QString rapor = yaz(u"rapor.pdf"_s, pdf);
    // Once plain and once with --pin-yenilendi, showing that the flag does not lift the rule for
    // fewer than three tries.
    for (const QStringList &ekler : {QStringList{}, QStringList{u"--pin-yenilendi"_s}}) {
        const AracSonucu s = imzala(QStringList{rapor} + ekler);
        EXPECT_EQ(s.kod, 1);
        ASSERT_EQ(s.satirlar.size(), 1u);
        EXPECT_EQ(s.satirlar[0]["hata"],
                  metin(u"Kalan PIN hakkı 3'ten az (2): güvenlik için bu uygulama PIN denemez. "
                        u"PIN'i sağlayıcınızın programıyla doğrulayın ya da yenileyin."_s +
                        gonderilmedi));
        // Nobody asked for the PIN.
        EXPECT_FALSE(s.hataCiktisi.contains(u"İmzalayan"_s));
    }
    EXPECT_EQ(dogrulamalar(kart), 0);
}

// Files that cannot be signed or written are named with their own message
// before the PIN; the rest are signed.
TEST_F(AracImzalaTesti, BozukGirdilerVeYazilamayanKlasor)
{
    SanalKart kart(u"akis2x-pkcs15"_s);
    ASSERT_TRUE(kart.hazir()) << metin(kart.hata());
    // These bytes are not a ZIP at all; xmlsiz is a ZIP fixture without content.xml, and yok is
    // never created.
    const QString bozuk = yaz(u"bozuk.udf"_s, "UDF değil");
    const QString xmlsiz = yaz(u"xmlsiz.udf"_s, veri(u"udf/icinde-xml-yok.zip"_s));
    const QString rapor = yaz(u"rapor.pdf"_s, pdf);
    const QString yok = klasor.filePath(u"yok.pdf"_s);

    // Rows come back in argument order: the three bad inputs each get their own message, the
    // fourth is signed, and the exit code is 1.
    const AracSonucu s = imzala({bozuk, xmlsiz, yok, rapor});
    EXPECT_EQ(s.kod, 1);
    ASSERT_EQ(s.satirlar.size(), 4u) << metin(s.cikti);
    EXPECT_EQ(s.satirlar[0]["hata"], "bozuk.udf: dosya UDF değil");
    EXPECT_EQ(s.satirlar[1]["hata"], "xmlsiz.udf: UDF içinde content.xml yok");
    EXPECT_EQ(s.satirlar[2]["hata"], metin(u"Dosya bulunamadı: "_s + yok));
    EXPECT_EQ(s.satirlar[3]["tamam"], true);
    // The failures do not block the remaining file: one PIN entry signs rapor.pdf.
    EXPECT_EQ(dogrulamalar(kart), 1);

    // A folder where nobody may create a file, root included: the card is
    // never opened.
    const int once = int(kart.komutlar().size());
    const AracSonucu k = imzala({rapor, u"--klasor"_s, u"/proc"_s});
    EXPECT_EQ(k.kod, 1);
    ASSERT_EQ(k.satirlar.size(), 1u);
    EXPECT_EQ(k.satirlar[0]["hata"],
              "Çıktı klasörüne yazılamıyor (izin yok ya da salt okunur): /proc");
    EXPECT_EQ(kart.komutlar().size(), once);

    // Usage errors: no PIN on the command line, no file.
    EXPECT_EQ(imzala({rapor, u"--pin"_s, u"123456"_s}).kod, 2);
    EXPECT_EQ(imzala({}).kod, 2);
}
