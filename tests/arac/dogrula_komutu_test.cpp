/*
 * Runs the tool's dogrula command on signed and unsigned files built with OpenSSL helpers. It
 * checks each output line's keys, their order and their values, along with the exit codes. All
 * files valid gives 0, any invalid or unreadable file gives 1, and no arguments gives 2.
 */
#include "arac_yardim.h"
#include "imza/imza.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace mirvane::test;
using namespace mirvane;

namespace {

// A failed open is recorded as a test failure, but the path is still returned.
QString yaz(const QTemporaryDir &klasor, const QString &ad, const QByteArray &veri)
{
    const QString yol = klasor.filePath(ad);
    QFile dosya(yol);
    EXPECT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.write(veri);
    return yol;
}

} // namespace

TEST(AracDogrula, ImzaliBelgelerVeHatalar)
{
    const test::Anahtar anahtar = test::ecAnahtari("P-384");
    // The subject's CN and serialNumber are expected back as the signer's `ad` and `kimlikNo`.
    const QByteArray sertifika = test::sertifika(
        anahtar, {.konu = {{u"CN"_s, u"Ayşe Yılmaz"_s}, {u"serialNumber"_s, u"12345678901"_s}}});
    const QByteArray icerik = "<template>dilekçe</template>";
    // A P-384 card signing with SHA-384, as real documents carry.
    const QByteArray imza = test::cmsImzala(anahtar, sertifika, icerik, EVP_sha384(), true);
    const QByteArray imzaliUdf = Imza::udfYaz({{u"content.xml"_s, icerik}}, imza);
    // Reuses the signature made over `icerik` on content with one extra space. The signature still
    // verifies, but its digest no longer matches the content.
    const QByteArray bozukUdf = Imza::udfYaz({{u"content.xml"_s, icerik + ' '}}, imza);
    const QByteArray imz = test::cmsImzala(anahtar, sertifika, "rapor", EVP_sha256(), false);

    QTemporaryDir klasor;
    const QString imzali = yaz(klasor, u"imzalı.udf"_s, imzaliUdf);
    const QString ekli = yaz(klasor, u"rapor.pdf.imz"_s, imz);
    const QString degismis = yaz(klasor, u"değişmiş.udf"_s, bozukUdf);
    const QString imzasiz = test::veriYolu(u"udf/basit.udf"_s);
    const QString metin = yaz(klasor, u"not.txt"_s, "merhaba");

    // Two valid files give exit code 0 and one line each, in argument order.
    const AracSonucu iyi = calistir({u"dogrula"_s, imzali, ekli});
    EXPECT_EQ(iyi.kod, 0) << iyi.cikti.toStdString();
    ASSERT_EQ(iyi.satirlar.size(), 2u);
    const Json &satir = iyi.satirlar[0];
    EXPECT_EQ(anahtarlar(satir), (std::vector<std::string>{"dosya", "gecerli", "imzacilar"}));
    EXPECT_EQ(satir["dosya"], imzali.toStdString());
    EXPECT_EQ(satir["gecerli"], true);
    ASSERT_EQ(satir["imzacilar"].size(), 1u);
    const Json &imzaci = satir["imzacilar"][0];
    EXPECT_EQ(anahtarlar(imzaci), (std::vector<std::string>{"ad", "kimlikNo", "ozetUyumlu",
                                                            "imzaGecerli", "zaman", "durum"}));
    EXPECT_EQ(imzaci["durum"], "gecerli");
    EXPECT_EQ(imzaci["ad"], "Ayşe Yılmaz");
    EXPECT_EQ(imzaci["kimlikNo"], "12345678901");
    EXPECT_EQ(imzaci["imzaGecerli"], true);
    // OpenSSL wrote the signing time: it is now, in UTC.
    const QDateTime zaman = QDateTime::fromString(
        QString::fromStdString(imzaci["zaman"].get<std::string>()), Qt::ISODate);
    EXPECT_EQ(zaman.timeZone(), QTimeZone::utc());
    // Allows up to 600 seconds between signing and checking.
    EXPECT_LT(qAbs(zaman.secsTo(QDateTime::currentDateTimeUtc())), 600);
    EXPECT_EQ(iyi.satirlar[1]["gecerli"], true);

    // Four failing inputs: changed content, an unsigned UDF, a plain text file, and a missing
    // path. They give exit code 1 and four lines, in input order.
    const AracSonucu kotu = calistir({u"dogrula"_s, degismis, imzasiz, metin, u"/yok.udf"_s});
    EXPECT_EQ(kotu.kod, 1);
    ASSERT_EQ(kotu.satirlar.size(), 4u) << kotu.cikti.toStdString();
    EXPECT_EQ(kotu.satirlar[0]["gecerli"], false);
    EXPECT_EQ(kotu.satirlar[0]["imzacilar"][0]["ozetUyumlu"], false);
    EXPECT_EQ(kotu.satirlar[0]["imzacilar"][0]["imzaGecerli"], true);
    EXPECT_EQ(kotu.satirlar[0]["imzacilar"][0]["durum"], "metinDegismis");
    // An unsigned UDF is not an error: it reports gecerli false with an empty signer list and no
    // `hata` key.
    EXPECT_EQ(kotu.satirlar[1], Json::parse(R"({"dosya":")" + imzasiz.toStdString() +
                                            R"(","gecerli":false,"imzacilar":[]})"));
    EXPECT_EQ(anahtarlar(kotu.satirlar[2]), (std::vector<std::string>{"dosya", "gecerli", "hata"}));
    EXPECT_EQ(kotu.satirlar[2]["hata"], "dosya imzalı bir UDF ya da imza kabı değil");
    EXPECT_EQ(kotu.satirlar[3]["hata"], "Dosya bulunamadı: /yok.udf");

    // A lone unsigned file is already enough for exit code 1, and no file arguments give 2.
    EXPECT_EQ(calistir({u"dogrula"_s, imzasiz}).kod, 1);
    EXPECT_EQ(calistir({u"dogrula"_s}).kod, 2);
}
