/*
 * Tests where the Mirvane folder is looked for and how a setting is read from ayarlar.json. The
 * tests cover the default value, bad files that fall back to it, and the environment variable that
 * overrides both.
 */
#include "altyapi/ayarlar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;

namespace {

class Ayarlar : public ::testing::Test {
protected:
    // Clears every variable that the lookup and the override read, so values from the test machine
    // cannot leak in. Then it points APPDATA at the temporary folder so the first lookup lands
    // there.
    void SetUp() override
    {
        ASSERT_TRUE(m_klasor.isValid());
        for (const char *ad :
             {"APPDATA", "USERPROFILE", "XDG_CONFIG_HOME", "MIRVANE_URETICI_SITESI"})
            qunsetenv(ad);
        qputenv("APPDATA", m_klasor.path().toUtf8());
    }

    // QFile's WriteOnly truncates, so each call fully replaces the previous file; the loop below
    // relies on this.
    void ayarDosyasi(const QByteArray &icerik)
    {
        QDir(m_klasor.path()).mkpath(u"Mirvane"_s);
        QFile dosya(m_klasor.filePath(u"Mirvane/ayarlar.json"_s));
        ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
        dosya.write(icerik);
    }

    QTemporaryDir m_klasor;
};

} // namespace

TEST_F(Ayarlar, KlasorSirasi)
{
    EXPECT_EQ(mirvaneKlasoru(), m_klasor.filePath(u"Mirvane"_s));
    qunsetenv("APPDATA");
    qputenv("USERPROFILE", "/kullanici");
    EXPECT_EQ(mirvaneKlasoru(), u"/kullanici/Mirvane"_s);
#ifndef Q_OS_WIN
    qunsetenv("USERPROFILE");
    qputenv("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(mirvaneKlasoru(), u"/xdg/Mirvane"_s);
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(mirvaneKlasoru(), QDir::homePath() + u"/.config/Mirvane"_s);
#endif
}

TEST_F(Ayarlar, VarsayilanDosyaVeOrtam)
{
    EXPECT_EQ(ayar(Ayar::ureticiSitesi), u"mirvane.com.tr"_s);
    EXPECT_EQ(sunucuAdresi(Ayar::ureticiSitesi), u"https://mirvane.com.tr"_s);

    // Unknown keys are ignored. A non-string value, a blank string, malformed JSON and a top-level
    // array all fall back to the default.
    const std::pair<QByteArray, QString> dosyalar[] = {
        {R"({"ureticiSitesi": "ornek.test", "baska": 1})", u"ornek.test"_s},
        {R"({"ureticiSitesi": 42})", u"mirvane.com.tr"_s},
        {R"({"ureticiSitesi": "  "})", u"mirvane.com.tr"_s},
        {"{bozuk", u"mirvane.com.tr"_s},
        {R"(["ureticiSitesi"])", u"mirvane.com.tr"_s},
    };
    for (const auto &[icerik, beklenen] : dosyalar) {
        ayarDosyasi(icerik);
        EXPECT_EQ(ayar(Ayar::ureticiSitesi), beklenen) << icerik.toStdString();
    }

    ayarDosyasi(R"({"ureticiSitesi": "ornek.test"})");
    // The environment variable wins over a file that sets the same key.
    qputenv("MIRVANE_URETICI_SITESI", "http://127.0.0.1:8080/");
    EXPECT_EQ(ayar(Ayar::ureticiSitesi), u"http://127.0.0.1:8080/"_s);
    EXPECT_EQ(sunucuAdresi(Ayar::ureticiSitesi), u"http://127.0.0.1:8080"_s);
}
