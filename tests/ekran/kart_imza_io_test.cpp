// The card signing window and the PIN window, driven through their widgets
// with the virtual card over the real PC/SC stack. Each window gets its own
// refused-PIN state, so a test that spends it leaves the others alone.
#include "altyapi/zip_arsivi.h"
#include "ekran/pin_penceresi.h"
#include "imza/udf_imza.h"
#include "kart/pin_kaydi.h"
#include "kart_penceresi_yardim.h"
#include "ortak/openssl_yardim.h"
#include "ortak/test_veri.h"

#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mirvane;
using namespace mirvane::test;

namespace {

// A minimal UDF: a zip holding only content.xml with one paragraph.
QByteArray ornekUdf()
{
    const QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">"
                        u"<content><![CDATA[Sayın Mahkemeye\n]]></content><properties>"
                        u"<pageFormat mediaSizeName=\"1\" /></properties><elements "
                        u"resolver=\"hvl-default\"><paragraph><content startOffset=\"0\" "
                        u"length=\"17\" /></paragraph></elements><styles/></template>"_s;
    return ZipArsivi::yaz({{u"content.xml"_s, xml.toUtf8()}});
}

// Needs a running PC/SC daemon, and starts and ends every test with no PIN record stored.
class KartPenceresiTesti : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString durum = pcscdDurumu();
        // pcscdDurumu returns an empty string when the stack is usable; otherwise it returns the
        // reason, which is printed on failure.
        ASSERT_TRUE(durum.isEmpty()) << durum.toStdString();
        PinKaydi::yaz(std::nullopt);
    }
    void TearDown() override
    {
        // QPointer makes this a no-op when a test already deleted the window.
        delete pencere.data();
        kart.reset();
        PinKaydi::yaz(std::nullopt);
    }

    void kartTak(const QString &profil, const QStringList &ekler = {})
    {
        // Starts a virtual card with the given profile and extra arguments, replacing any previous
        // card.
        kart = std::make_unique<SanalKart>(profil, ekler);
        ASSERT_TRUE(kart->hazir()) << kart->hata().toStdString();
    }

    // Opens the window on a task and waits until it leaves its waiting stages.
    void ac(std::shared_ptr<KartGorevi> gorev)
    {
        // The window reads and updates this fixture's pinDurumu, which the tests inspect
        // afterwards.
        pencere = new KartImzaPenceresi(std::move(gorev), nullptr, &pinDurumu);
        // sonuc stays empty until the dialog finishes, which is what the waits below poll for.
        QObject::connect(pencere, &QDialog::finished, [this](int r) { sonuc = r; });
        // open() shows the dialog without blocking, so the test keeps driving the event loop.
        pencere->open();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                const KartAsamasi a = pencere->durum().asama;
                return a != KartAsamasi::araniyor && a != KartAsamasi::hazirlaniyor;
            },
            30000));
    }
    void udfIleAc() { ac(std::make_shared<DosyaImzaGorevi>(ornekUdf(), u"dilekce.UDF"_s, true)); }

    template <typename T = QWidget> T *bul(const QString &ad) const
    {
        return pencere->findChild<T *>(ad);
    }
    QString satir(const QString &etiket) const
    {
        auto *e = bul<QLabel>(u"satir:"_s + etiket);
        // A missing row reads as "(yok)", so a failed comparison names the absence.
        return e ? e->text() : u"(yok)"_s;
    }
    bool imzalanabilir() const { return bul<QPushButton>(u"imzala"_s)->isEnabled(); }
    QString govdeMetni() const { return bul<QLabel>(u"metin"_s)->text(); }

    // One per test, shared by every window a test opens.
    PinDurumu pinDurumu;
    std::unique_ptr<SanalKart> kart;
    QPointer<KartImzaPenceresi> pencere;
    // Set from the finished signal with the dialog's result code.
    std::optional<int> sonuc;
};

TEST_F(KartPenceresiTesti, UdfPencereden_ImzalanirVeOpenSslDogrular)
{
    kartTak(u"akis252"_s);
    // acikKartPenceresi counts open card windows: 0 before, 1 while open, 0 after deletion.
    EXPECT_EQ(acikKartPenceresi(), 0);
    udfIleAc();
    ASSERT_EQ(pencere->durum().asama, KartAsamasi::pin) << pencere->durum().ileti.toStdString();
    EXPECT_EQ(acikKartPenceresi(), 1);
    EXPECT_EQ(pencere->windowTitle(), u"e-İmza ile imzala"_s);
    EXPECT_EQ(satir(u"Belge"_s), u"dilekce.UDF"_s);
    EXPECT_EQ(satir(u"Çıktı"_s), u"imzalı UDF (UYAP'a gönderilebilir)"_s);
    EXPECT_EQ(satir(u"İmzalayan"_s), u"Ayşe Çağlar Sınama"_s);
    EXPECT_TRUE(satir(u"Kart"_s).endsWith(u" · gerçek kartla sınandı"_s))
        << satir(u"Kart"_s).toStdString();
    EXPECT_TRUE(satir(u"Sertifika"_s).contains(u" · bitiş 20"_s))
        << satir(u"Sertifika"_s).toStdString();
    // A tested card without a PIN record asks for no confirmation.
    EXPECT_EQ(bul<QCheckBox>(u"sinanmadiOnay"_s), nullptr);
    EXPECT_EQ(bul<QCheckBox>(u"azHakOnay"_s), nullptr);

    // Three digits never enable it, Enter included; the fourth does.
    auto *alan = bul<QLineEdit>(u"pinAlani"_s);
    // With three digits the sign button stays off, and Enter neither leaves the PIN stage nor
    // sends a verification.
    QTest::keyClicks(alan, u"123"_s);
    EXPECT_FALSE(imzalanabilir());
    QTest::keyClick(alan, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(pencere->durum().asama, KartAsamasi::pin);
    EXPECT_EQ(pinDogrulamalari(*kart), 0);
    // "456" completes six digits and enables signing.
    QTest::keyClicks(alan, u"456"_s);
    ASSERT_TRUE(imzalanabilir());
    QTest::mouseClick(bul<QPushButton>(u"imzala"_s), Qt::LeftButton);
    // The field is emptied the moment the PIN is taken.
    EXPECT_TRUE(alan->text().isEmpty());
    // There is no undo either, so the typed PIN cannot be brought back from the field's history.
    EXPECT_FALSE(alan->isUndoAvailable());
    ASSERT_TRUE(QTest::qWaitFor([this] { return sonuc.has_value(); }, 30000))
        << pencere->durum().ileti.toStdString();
    EXPECT_EQ(*sonuc, QDialog::Accepted);

    std::optional<GorevSonucu> g = pencere->sonucuAl();
    ASSERT_TRUE(g && std::holds_alternative<ImzaSonucu>(*g));
    const ImzaSonucu &s = std::get<ImzaSonucu>(*g);
    // The output name is the input's stem plus "-imzali" with a lowercase ".udf": dilekce.UDF
    // becomes dilekce-imzali.udf.
    EXPECT_EQ(s.dosyaAdi, u"dilekce-imzali.udf"_s);
    EXPECT_EQ(s.imzaci, u"Ayşe Çağlar Sınama"_s);
    const DosyaDogrulamasi d = UdfImza::dosyaDogrula(s.veri);
    EXPECT_TRUE(d.gecerli());
    // OpenSSL checks sign.sgn over content.xml on its own.
    const QList<ZipGirdisi> girdiler = ZipArsivi::oku(s.veri);
    QByteArray icerik, imza;
    for (const ZipGirdisi &z : girdiler) {
        if (z.ad == u"content.xml")
            icerik = z.veri;
        if (z.ad == u"sign.sgn")
            imza = z.veri;
    }
    QString neden;
    EXPECT_TRUE(cmsDogrula(imza, icerik, &neden)) << neden.toStdString();

    // Exactly one verification reached the card.
    EXPECT_EQ(pinDogrulamalari(*kart), 1);
    EXPECT_FALSE(PinKaydi::oku()); // 9000 leaves no record
    EXPECT_TRUE(pencere->durum().gunluk.contains(u"PIN doğrulandı."_s));
    for (const QString &s : pencere->durum().gunluk)
        EXPECT_FALSE(s.contains(u"313233343536"_s)) << s.toStdString();
    delete pencere.data();
    EXPECT_EQ(acikKartPenceresi(), 0);
}

TEST_F(KartPenceresiTesti, IkiHakliKart_PinSorulmadanReddedilir)
{
    kartTak(u"iki-hak"_s);
    udfIleAc();
    // The two-tries card is stopped before the PIN stage and goes straight into the error stage.
    ASSERT_EQ(pencere->durum().asama, KartAsamasi::hata);
    const QString engel = u"Kalan PIN hakkı 3'ten az (2): güvenlik için bu uygulama PIN denemez. "
                          u"PIN'i sağlayıcınızın programıyla doğrulayın ya da yenileyin."_s;
    EXPECT_EQ(pencere->durum().ileti, engel);
    // The body and the last log line carry the same message under different prefixes.
    EXPECT_EQ(govdeMetni(), u"İşlem tamamlanamadı: "_s + engel);
    EXPECT_EQ(pencere->durum().gunluk.last(), u"HATA: "_s + engel);
    EXPECT_EQ(bul<QLineEdit>(u"pinAlani"_s), nullptr);
    // No PIN field was made and nothing was sent to the card.
    EXPECT_EQ(pinDogrulamalari(*kart), 0);
    EXPECT_FALSE(pencere->durum().hazir);
    // A failure before the PIN stage may be tried again.
    EXPECT_TRUE(bul<QPushButton>(u"yenidenDene"_s)->isVisible());
    EXPECT_FALSE(bul<QPushButton>(u"imzala"_s)->isVisible());

    // The log panel opens with its lines and copies them.
    auto *ayrinti = bul<QToolButton>(u"ayrintilar"_s);
    // The button text counts the log lines, after a leading space.
    EXPECT_EQ(ayrinti->text(),
              u" Ayrıntılar ("_s + QString::number(pencere->durum().gunluk.size()) + u')');
    // The copy button shows only once the panel is expanded.
    EXPECT_FALSE(bul<QPushButton>(u"gunluguKopyala"_s)->isVisible());
    QTest::mouseClick(ayrinti, Qt::LeftButton);
    EXPECT_TRUE(bul<QPlainTextEdit>(u"gunluk"_s)->isVisible());
    EXPECT_EQ(bul<QPlainTextEdit>(u"gunluk"_s)->toPlainText(), pencere->durum().gunluk.join(u'\n'));
    QTest::mouseClick(bul<QPushButton>(u"gunluguKopyala"_s), Qt::LeftButton);
    // The clipboard gets the same newline-joined text the panel shows.
    EXPECT_EQ(QApplication::clipboard()->text(), pencere->durum().gunluk.join(u'\n'));

    QTest::mouseClick(bul<QPushButton>(u"vazgec"_s), Qt::LeftButton);
    ASSERT_TRUE(sonuc);
    EXPECT_EQ(*sonuc, QDialog::Rejected);
}

TEST_F(KartPenceresiTesti, SinanmamisKartVeAzHak_OnaylanmadanImzalanmaz)
{
    kartTak(u"akis2x-pkcs15"_s);
    // A record of one try left, with the time it was noted; the box text below prints that time.
    PinKaydi::yaz(1, QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::LocalTime));
    // A non-UDF file: the output row names an .imz file and the original is kept.
    ac(std::make_shared<DosyaImzaGorevi>(u"metin"_s.toUtf8(), u"rapor.pdf"_s, false));
    ASSERT_EQ(pencere->durum().asama, KartAsamasi::pin) << pencere->durum().ileti.toStdString();
    EXPECT_EQ(satir(u"Çıktı"_s), u".imz e-imza dosyası (özgün dosya değişmez)"_s);
    auto *sinanmadi = bul<QCheckBox>(u"sinanmadiOnay"_s);
    auto *azHak = bul<QCheckBox>(u"azHakOnay"_s);
    ASSERT_TRUE(sinanmadi && azHak);
    EXPECT_EQ(bul<QLabel>(u"sinanmadiOnayMetni"_s)->text(),
              u"Bu kart türü bu uygulamada gerçek kartla SINANMADI. PIN biçimi (asciiFF, "
              u"referans 01) karttan okunan bilgiye göre seçildi; biçim yanlışsa doğru PIN de "
              u"yanlış sayılabilir. Anladım, devam."_s);
    EXPECT_EQ(bul<QLabel>(u"azHakOnayMetni"_s)->text(),
              u"Kart son denemede yalnız 1 PIN hakkı kaldığını bildirmişti (2026-03-04 05:06). "
              u"PIN'imi sağlayıcımın programıyla yeniledim. (Yenilemediyseniz VAZGEÇİN: yanlış "
              u"PIN kartı kilitler.)"_s);

    // Letters never reach the field, nor a ninth digit.
    auto *alan = bul<QLineEdit>(u"pinAlani"_s);
    QTest::keyClicks(alan, u"12ab3456789"_s);
    // Letters are dropped and input stops at eight digits: "12ab3456789" keeps 12, then 345678,
    // giving 12345678.
    EXPECT_EQ(alan->text(), u"12345678"_s);
    EXPECT_FALSE(imzalanabilir());
    QTest::mouseClick(sinanmadi, Qt::LeftButton);
    // One ticked box is not enough; both confirmations are needed.
    EXPECT_FALSE(imzalanabilir());
    // Clicking the box's text ticks it too.
    QTest::mouseClick(bul<QLabel>(u"azHakOnayMetni"_s), Qt::LeftButton);
    EXPECT_TRUE(azHak->isChecked());
    EXPECT_TRUE(imzalanabilir());
    QTest::mouseClick(sinanmadi, Qt::LeftButton);
    // Unticking either box disables signing again.
    EXPECT_FALSE(imzalanabilir());

    QTest::mouseClick(bul<QPushButton>(u"vazgec"_s), Qt::LeftButton);
    ASSERT_TRUE(sonuc);
    EXPECT_EQ(*sonuc, QDialog::Rejected);
    // A cancelled window returns no result and never sent the PIN.
    EXPECT_FALSE(pencere->sonucuAl());
    EXPECT_EQ(pinDogrulamalari(*kart), 0);
}

TEST_F(KartPenceresiTesti, VerifySirasindaCekilenKart_BaglantiKoptuDer)
{
    // A whole run first, to learn where the VERIFY with the PIN comes.
    kartTak(u"akis252"_s);
    udfIleAc();
    ASSERT_EQ(pencere->durum().asama, KartAsamasi::pin) << pencere->durum().ileti.toStdString();
    pinYazVeImzala(pencere, u"123456"_s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sonuc.has_value(); }, 30000));
    // The commands the card received in the first full run, in order.
    const QStringList tumu = kart->komutlar();
    const auto verify = std::find_if(tumu.cbegin(), tumu.cend(), [](const QString &k) {
        // The first command that starts with 0020 and is longer than 8 characters is taken as the
        // VERIFY carrying the PIN.
        return k.startsWith(u"0020"_s) && k.size() > 8;
    });
    ASSERT_NE(verify, tumu.cend());
    // A 1-based position: if it is the fifth command, at index 4, verifySirasi is 5.
    const int verifySirasi = int(verify - tumu.cbegin()) + 1;
    delete pencere.data();
    kart.reset();
    // Cleared so the second run's wait does not see the first run's result.
    sonuc.reset();

    // The second card is pulled out at that command, so the connection drops during the VERIFY.
    kartTak(u"akis252"_s, {u"--cikar"_s, QString::number(verifySirasi)});
    udfIleAc();
    ASSERT_EQ(pencere->durum().asama, KartAsamasi::pin) << pencere->durum().ileti.toStdString();
    pinYazVeImzala(pencere, u"123456"_s);
    ASSERT_TRUE(asamaBekle(pencere, KartAsamasi::hata));
    const QStringList komutlar = kart->komutlar();
    ASSERT_FALSE(komutlar.isEmpty());
    // The last command the card saw is that VERIFY.
    EXPECT_TRUE(komutlar.last().startsWith(u"0020"_s)) << komutlar.last().toStdString();
    const QString &ileti = pencere->durum().ileti;
    EXPECT_TRUE(ileti.startsWith(u"PIN komutu sırasında bağlantı koptu ("_s))
        << ileti.toStdString();
    EXPECT_TRUE(ileti.endsWith(u"yeniden DENEMEYİN."_s)) << ileti.toStdString();
    // The PIN may have reached the card: the window must not say it did not.
    EXPECT_FALSE(ileti.contains(u"GÖNDERİLMEDİ"_s));
    // The shared pinDurumu now marks the attempt as failed, and retry is hidden.
    EXPECT_TRUE(pinDurumu.basarisiz());
    EXPECT_FALSE(bul<QPushButton>(u"yenidenDene"_s)->isVisible());
    // No PIN record is written for this failure.
    EXPECT_FALSE(PinKaydi::oku());
}

TEST_F(KartPenceresiTesti, PinPenceresi_BaytlarVerirVazgecinceHicbirSey)
{
    kartTak(u"akis252"_s);
    // Opens the card through a coroutine run to completion; the reader name is taken by value, so
    // it lives in the coroutine frame rather than referring to a temporary.
    auto acik = QCoro::waitFor([](QString okuyucu) -> QCoro::Task<std::shared_ptr<AcikKart>> {
        AcikKart a = co_await KartErisim::ac(std::move(okuyucu));
        co_return std::make_shared<AcikKart>(std::move(a));
    }(kart->okuyucu()));
    PinDurumu durum;
    // A signing flow with empty arguments, used only to prepare the card state that
    // PinPenceresi::sor needs.
    ImzaAkisi akis({}, {}, &durum);
    KartHazir hazir = QCoro::waitFor(akis.hazirla(acik, acik->atr()));
    const AdaletIstek istek{u"UDF imzalama isteği"_s, {{u"Belge"_s, u"karar.udf"_s}}};

    // A tested card: four digits enable it; Enter with three does nothing.
    std::optional<std::optional<PinBaytlari>> sonuc;
    // Not awaited: each call runs until the dialog shows and finishes when it closes. The lambda
    // is a named local, so its captures outlive the task.
    auto calistir = [&](KartHazir h) -> QCoro::Task<> {
        std::optional<PinBaytlari> p = co_await PinPenceresi::sor(nullptr, istek, std::move(h));
        sonuc.emplace(std::move(p));
    };
    calistir(hazir);
    PinPenceresi *p = nullptr;
    // Polls the top-level widgets for a visible PinPenceresi, since sor gives no handle to its
    // window.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *x = qobject_cast<PinPenceresi *>(w); x && x->isVisible())
                p = x;
        return p != nullptr;
    }));
    EXPECT_EQ(p->windowTitle(), u"UDF imzalama isteği"_s);
    EXPECT_EQ(p->findChild<QLabel *>(u"satir:Belge"_s)->text(), u"karar.udf"_s);
    EXPECT_EQ(p->findChild<QLabel *>(u"satir:İmzalayan"_s)->text(), u"Ayşe Çağlar Sınama"_s);
    EXPECT_EQ(p->findChild<QCheckBox *>(u"sinanmadiOnay"_s), nullptr);
    auto *alan = p->findChild<QLineEdit *>(u"pinAlani"_s);
    QTest::keyClicks(alan, u"123"_s);
    QTest::keyClick(alan, Qt::Key_Return);
    QTest::qWait(50);
    // Enter with three digits leaves the dialog open and the button off.
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->findChild<QPushButton *>(u"imzala"_s)->isEnabled());
    QTest::keyClicks(alan, u"456"_s);
    QTest::keyClick(alan, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sonuc.has_value(); }));
    ASSERT_TRUE(sonuc->has_value());
    // The bytes handed back are exactly the typed digits.
    EXPECT_EQ(QByteArray((*sonuc)->data(), (*sonuc)->size()), QByteArray("123456"));

    // An untested card and a record of no tries left: both boxes gate it;
    // cancelling gives nothing.
    PinKaydi::yaz(0);
    // hazir is passed to calistir by value, so this change reaches only the next call.
    hazir.profil.destek = Destek::deneysel;
    sonuc.reset();
    p = nullptr;
    calistir(hazir);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *x = qobject_cast<PinPenceresi *>(w); x && x->isVisible())
                p = x;
        return p != nullptr;
    }));
    // This window's box text is shorter than the signing window's and names no time.
    EXPECT_EQ(p->findChild<QLabel *>(u"azHakOnayMetni"_s)->text(),
              u"Kart son denemede yalnız 0 PIN hakkı kaldığını bildirmişti. PIN'imi yeniledim. "
              u"(Yenilemediyseniz VAZGEÇİN.)"_s);
    alan = p->findChild<QLineEdit *>(u"pinAlani"_s);
    auto *imzala = p->findChild<QPushButton *>(u"imzala"_s);
    QTest::keyClicks(alan, u"123456"_s);
    EXPECT_FALSE(imzala->isEnabled());
    QTest::mouseClick(p->findChild<QCheckBox *>(u"sinanmadiOnay"_s), Qt::LeftButton);
    EXPECT_FALSE(imzala->isEnabled());
    QTest::mouseClick(p->findChild<QCheckBox *>(u"azHakOnay"_s), Qt::LeftButton);
    EXPECT_TRUE(imzala->isEnabled());
    // A guarded pointer to the field, so its deletion can be observed.
    QPointer<QLineEdit> alanGozu(alan);
    QTest::mouseClick(p->findChild<QPushButton *>(u"vazgec"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sonuc.has_value(); }));
    EXPECT_FALSE(sonuc->has_value());
    // The window and its field go with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alanGozu.isNull(); }));
    // Closes the card opened at the start of the test.
    QCoro::waitFor(acik->kapat());
}

} // namespace
