/*
 * Builds the modal window of the UYAP signing service: a bold checkbox that is both the on/off
 * switch and the status label, the usage instructions, and a read-only view of the service log. A
 * click calls UyapHizmeti::baslat or durdur, then ciz redraws everything from UyapHizmeti's state,
 * so the checkbox shows the real outcome and not merely the click. uyapHizmetiPenceresi returns
 * right after show; the window deletes itself when closed.
 */
#include "uyap_penceresi.h"

#include "uyap/uyap_hizmeti.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mirvane {

namespace {

const QString talimat =
    u"Nasıl kullanılır:\n"
    u"1. Bu uygulama açık ve hizmet açıkken UYAP portalında \"Adalet E-İmza ile Giriş\"i seçin.\n"
    u"2. Kartınız listede görünür. Sayfadaki PIN kutusuna herhangi bir karakter yazın (portal boş "
    u"kutuyla istek göndermiyor); o değer kullanılmaz.\n"
    u"3. Bu uygulamanın penceresinde PIN'inizi girip \"İmzala\"ya basın.\n"
    u"\n"
    u"Resmî Adalet E-İmza uygulaması açıksa aynı adresi (http://localhost:5975) kullandığı için "
    u"ikisi birlikte çalışmaz; birini kapatın.\n"
    u"Not: Bu hizmet Adalet Bakanlığı'nın resmî istemcisi değildir; uyumlu bir bağımsız "
    u"uygulamadır."_s;

// The window reads the state and the log only when it is drawn.
class UyapPenceresi : public QDialog {
public:
    UyapPenceresi(QWidget *ust, std::function<void(const QString &)> ileti)
        : QDialog(ust), m_ileti(std::move(ileti))
    {
        setObjectName(u"uyapHizmetiPenceresi"_s);
        setWindowTitle(u"UYAP e-imza hizmeti"_s);
        setFixedWidth(560);
        auto *yerlesim = new QVBoxLayout(this);

        m_anahtar = new QCheckBox(this);
        m_anahtar->setObjectName(u"hizmetAnahtari"_s);
        QFont kalin = m_anahtar->font();
        kalin.setBold(true);
        m_anahtar->setFont(kalin);
        yerlesim->addWidget(m_anahtar);
        auto *altBaslik = new QLabel(
            u"Açıkken UYAP Avukat / Vatandaş portalı \"Adalet E-İmza ile Giriş\", evrak, UDF ve "
            u"KEP imzaları bu uygulamayla atılır."_s,
            this);
        altBaslik->setWordWrap(true);
        altBaslik->setForegroundRole(QPalette::PlaceholderText);
        yerlesim->addWidget(altBaslik);

        auto *nasil = new QLabel(talimat, this);
        nasil->setObjectName(u"talimat"_s);
        nasil->setWordWrap(true);
        nasil->setTextInteractionFlags(Qt::TextSelectableByMouse);
        yerlesim->addWidget(nasil);

        m_gunluk = new QPlainTextEdit(this);
        m_gunluk->setObjectName(u"hizmetGunlugu"_s);
        m_gunluk->setReadOnly(true);
        m_gunluk->setFont(QFont(u"Liberation Mono"_s, 11));
        m_gunluk->setMaximumHeight(180);
        yerlesim->addWidget(m_gunluk);

        auto *dugmeler = new QDialogButtonBox(this);
        QPushButton *kapat = dugmeler->addButton(u"Kapat"_s, QDialogButtonBox::RejectRole);
        kapat->setObjectName(u"kapat"_s);
        connect(dugmeler, &QDialogButtonBox::rejected, this, &QDialog::reject);
        yerlesim->addWidget(dugmeler);

        // clicked, not toggled: it is emitted only for the user's clicks, so the setChecked in ciz
        // does not call degistir again.
        connect(m_anahtar, &QCheckBox::clicked, this, &UyapPenceresi::degistir);
        ciz();
    }

private:
    void degistir(bool ac)
    {
        if (ac) {
            const std::optional<QString> metin = UyapHizmeti::baslat();
            // The port-in-use text goes to the main window's message only while this window is
            // shown and a callback was given; ciz below still shows the status and the log.
            if (metin && isVisible() && m_ileti)
                m_ileti(*metin);
        } else {
            UyapHizmeti::durdur();
        }
        ciz();
    }

    void ciz()
    {
        const QString durum = UyapHizmeti::durum();
        m_anahtar->setText(u"Hizmet "_s + durum);
        // Any state but "açık", including "port 5975 dolu", unchecks the box, which undoes a click
        // whose start failed.
        m_anahtar->setChecked(durum == u"açık");
        const QStringList gunluk = UyapHizmeti::gunluk();
        // An empty log hides the view, and adjustSize then shrinks the fixed-width window to what
        // is left.
        m_gunluk->setVisible(!gunluk.isEmpty());
        m_gunluk->setPlainText(gunluk.join(u'\n'));
        // Moves to the end so the newest line is the one in view once the log is longer than 180
        // pixels.
        m_gunluk->moveCursor(QTextCursor::End);
        adjustSize();
    }

    std::function<void(const QString &)> m_ileti;
    QCheckBox *m_anahtar;
    QPlainTextEdit *m_gunluk;
};

} // namespace

void uyapHizmetiPenceresi(QWidget *ust, std::function<void(const QString &)> ileti)
{
    auto *pencere = new UyapPenceresi(ust, std::move(ileti));
    // Deleted when closed, so every opening builds a fresh window that reads the current state in
    // its constructor.
    pencere->setAttribute(Qt::WA_DeleteOnClose);
    pencere->setModal(true);
    pencere->show();
}

} // namespace mirvane
