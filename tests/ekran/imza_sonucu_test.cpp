// The verdict widget through the real widget: each of the four states from a
// real check of a real file, filled in after the check runs off the UI thread.
#include "ekran/imza_sonucu.h"
#include "imza/imza.h"
#include "ortak/openssl_yardim.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

// The signed content used in every case; one case adds a trailing space to it.
const QByteArray metin = "<template>dilekçe</template>";

// Builds a CMS signature over imzalanan with the given key and certificate; with bozuk the
// signature is made over other bytes, so it no longer matches the signed attributes.
QByteArray imzaDosyasi(const test::Anahtar &anahtar, const QByteArray &sertifika,
                       const QByteArray &imzalanan, bool bozuk)
{
    const QByteArray oz =
        Imza::oznitelikler(sertifika, sha256(imzalanan), QDateTime::currentDateTimeUtc());
    // The attributes are signed as a DER SET (tag 0x31), the form in which CMS signs them.
    QByteArray imza = test::imzala(anahtar, Der::tlv(0x31, oz), EVP_sha256());
    if (bozuk)
        imza = test::imzala(anahtar, "başka bir şey", EVP_sha256());
    return Imza::cms(sertifika, oz, imza, true);
}

} // namespace

TEST(ImzaSonucu, DortDurumGercekDenetimle)
{
    const test::Anahtar anahtar = test::ecAnahtari("P-256");
    const QByteArray sertifika = test::sertifika(anahtar);
    const QByteArray sgn = imzaDosyasi(anahtar, sertifika, metin, false);
    // Five cases for four states: valid, text changed after signing, bad signature, and detached
    // with no content. The fifth is a signature entry of 32 zero bytes, not SignedData, which also
    // counts as invalid.
    const struct {
        const char *durum;
        QByteArray dosya;
        ImzaDurumu beklenen;
        QString satir;
    } durumlar[] = {
        {"valid", Imza::udfYaz({{u"content.xml"_s, metin}}, sgn), ImzaDurumu::gecerli,
         u"Ayşe Yılmaz: imza geçerli, metin değişmemiş."_s},
        {"text changed", Imza::udfYaz({{u"content.xml"_s, metin + ' '}}, sgn),
         ImzaDurumu::metinDegismis,
         u"Ayşe Yılmaz: imza geçerli, ama metin imzadan sonra değişmiş."_s},
        {"invalid",
         Imza::udfYaz({{u"content.xml"_s, metin}}, imzaDosyasi(anahtar, sertifika, metin, true)),
         ImzaDurumu::gecersiz, u"Ayşe Yılmaz: imza geçersiz."_s},
        {"detached", sgn, ImzaDurumu::denetlenemedi,
         u"İmza kabı içeriği taşımıyor (ayrık imza); imzalanan dosya olmadan denetlenemez."_s},
        {"zero bytes", Imza::udfYaz({{u"content.xml"_s, metin}}, QByteArray(32, '\0')),
         ImzaDurumu::gecersiz, u"İmza dosyası okunamadı: imza kabı SignedData değil."_s},
    };
    for (const auto &d : durumlar) {
        SCOPED_TRACE(d.durum);
        // A fresh widget per case, so no state carries over.
        ImzaSonucuGorunumu g;
        g.show();
        // The spy is attached before denetle, so a quick finish is not missed.
        QSignalSpy bitti(&g, &ImzaSonucuGorunumu::denetlendi);
        g.denetle(d.dosya);
        // Shown at once, filled in later.
        EXPECT_TRUE(g.bekliyor());
        EXPECT_EQ(g.findChild<QLabel *>(u"imzaSonucuBasligi"_s)->text(), u"İmza denetleniyor…"_s);
        // Waits up to 10 s for the background check.
        ASSERT_TRUE(bitti.wait(10000));
        EXPECT_EQ(g.findChild<QLabel *>(u"imzaSonucuBasligi"_s)->text(), durumBasligi(d.beklenen));
        EXPECT_TRUE(g.findChild<QLabel *>(u"imzaSonucuSatirlari"_s)->text().contains(d.satir))
            << g.findChild<QLabel *>(u"imzaSonucuSatirlari"_s)->text().toStdString();
        // The chain is never implied: always said apart.
        EXPECT_TRUE(g.findChild<QLabel *>(u"imzaZinciri"_s)
                        ->text()
                        .startsWith(u"Sertifika zinciri denetlenmedi"_s));
    }
}
