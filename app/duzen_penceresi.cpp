/*
 * Builds a modal dialog for one paragraph, with three format toggles and two paragraph buttons
 * above a plain-text field and a cancel/confirm row below. Every button except cancel, and also
 * Ctrl+Return, goes through cevapla, which records an answer string and accepts. Cancel rejects
 * and leaves the answer empty. sor opens the dialog without blocking and waits for its finished
 * signal. It then turns a recorded answer plus the field's text into a DuzenSonucu, and gives
 * nothing when the dialog was cancelled or destroyed meanwhile. The field's height is recomputed
 * on each text change.
 */
#include "duzen_penceresi.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace mirvane {

DuzenPenceresi::DuzenPenceresi(QWidget *ust, const UdfBelge &belge, const Blok &blok)
    : QDialog(ust), m_metin(new QPlainTextEdit(this))
{
    setObjectName(u"duzenPenceresi"_s);
    setWindowTitle(u"Paragrafı düzenle"_s);
    setModal(true);
    setFixedWidth(640);

    auto *dugmeler = new QHBoxLayout;
    const struct {
        const char *ad;
        QString etiket;
        QString cevap;
    } bicimler[] = {
        {"kalin", u"Kalın"_s, u"bold"_s},
        {"italik", u"İtalik"_s, u"italic"_s},
        {"altiCizili", u"Altı çizili"_s, u"underline"_s},
    };
    for (const auto &b : bicimler) {
        auto *dugme = new QPushButton(b.etiket, this);
        dugme->setObjectName(QString::fromLatin1(b.ad));
        dugme->setCheckable(true);
        // An absent state from bicimDurumu starts the toggle unchecked.
        dugme->setChecked(belge.bicimDurumu(blok, b.cevap).value_or(false));
        // Each toggle shows the format it sets.
        QFont gorunus = dugme->font();
        // Only the one flag matching this toggle's answer is true, so each toggle's label is drawn
        // in its own format.
        gorunus.setBold(b.cevap == u"bold");
        gorunus.setItalic(b.cevap == u"italic");
        gorunus.setUnderline(b.cevap == u"underline");
        dugme->setFont(gorunus);
        // These buttons are not auto-default, so focusing one does not make it the button that
        // Return presses.
        dugme->setAutoDefault(false);
        // The click shows the toggle's new state for the moment the dialog closes.
        connect(dugme, &QPushButton::clicked, this, [this, c = b.cevap] { cevapla(c); });
        dugmeler->addWidget(dugme);
    }
    dugmeler->addStretch(1);
    const struct {
        const char *ad;
        QString etiket;
        QString cevap;
    } paragraflar[] = {
        {"altinaEkle", u"Altına paragraf ekle"_s, u"ekle"_s},
        {"paragrafiSil", u"Paragrafı sil"_s, u"sil"_s},
    };
    for (const auto &p : paragraflar) {
        auto *dugme = new QPushButton(p.etiket, this);
        dugme->setObjectName(QString::fromLatin1(p.ad));
        dugme->setAutoDefault(false);
        connect(dugme, &QPushButton::clicked, this, [this, c = p.cevap] { cevapla(c); });
        dugmeler->addWidget(dugme);
    }

    m_metin->setObjectName(u"metin"_s);
    m_metin->setPlainText(belge.metin(blok));
    // Tab types a tab character into the text instead of moving focus to the buttons.
    m_metin->setTabChangesFocus(false);
    connect(m_metin, &QPlainTextEdit::textChanged, this, &DuzenPenceresi::yuksekligiAyarla);
    // setPlainText ran before this connection existed, so the first height is set by hand here.
    yuksekligiAyarla();

    auto *ipucu =
        new QLabel(u"Yeni satır paragrafı böler. Biçim değişmeyen kısımlarda korunur."_s, this);
    ipucu->setObjectName(u"ipucu"_s);
    ipucu->setWordWrap(true);
    ipucu->setForegroundRole(QPalette::PlaceholderText);

    auto *son = new QDialogButtonBox(this);
    QPushButton *vazgec = son->addButton(u"Vazgeç"_s, QDialogButtonBox::RejectRole);
    vazgec->setObjectName(u"vazgec"_s);
    // Made here so the filled style is set before the box polishes it.
    auto *tamam = new QPushButton(u"Tamam"_s, this);
    tamam->setObjectName(u"tamam"_s);
    tamam->setProperty("tur", u"dolu"_s);
    son->addButton(tamam, QDialogButtonBox::AcceptRole);
    connect(vazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(tamam, &QPushButton::clicked, this, [this] { cevapla(u"tamam"_s); });
    // Return splits the paragraph, so Ctrl+Return confirms.
    auto *onay = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(onay, &QShortcut::activated, this, [this] { cevapla(u"tamam"_s); });

    auto *yerlesim = new QVBoxLayout(this);
    yerlesim->setSpacing(12);
    yerlesim->addLayout(dugmeler);
    yerlesim->addWidget(m_metin);
    yerlesim->addWidget(ipucu);
    yerlesim->addWidget(son);
    m_metin->setFocus();
    // With the cursor at the end, typing continues after the existing text.
    m_metin->moveCursor(QTextCursor::End);
}

QString DuzenPenceresi::metin() const
{
    return m_metin->toPlainText();
}

void DuzenPenceresi::cevapla(const QString &cevap)
{
    m_cevap = cevap;
    // Accepting emits finished, which resumes the waiting sor coroutine.
    accept();
}

void DuzenPenceresi::yuksekligiAyarla()
{
    // Three to six lines; the field scrolls beyond that.
    const int satirlar = std::clamp(int(m_metin->document()->size().height()), 3, 6);
    const int satir = m_metin->fontMetrics().lineSpacing();
    const QMargins k = m_metin->contentsMargins();
    // With a line spacing of 18, 3 lines, zero contents margins and a document margin of 4, the
    // height is 54 + 0 + 8 + 2 = 64.
    m_metin->setFixedHeight(satirlar * satir + k.top() + k.bottom() +
                            2 * int(m_metin->document()->documentMargin()) + 2);
}

QCoro::Task<std::optional<DuzenSonucu>> DuzenPenceresi::sor(QWidget *ust, const UdfBelge &belge,
                                                            Blok blok)
{
    // The QPointer becomes null if the dialog is destroyed while the coroutine waits, for example
    // together with its parent.
    QPointer<DuzenPenceresi> pencere(new DuzenPenceresi(ust, belge, blok));
    pencere->open();
    // open() returns at once. Either accept or reject emits finished and resumes this coroutine.
    co_await qCoro(pencere.data(), &QDialog::finished);
    if (!pencere)
        co_return std::nullopt;
    std::optional<DuzenSonucu> sonuc;
    // A rejected dialog never set an answer, so the result stays empty.
    if (pencere->cevap())
        sonuc = DuzenSonucu{*pencere->cevap(), pencere->metin()};
    // Destruction is deferred to the event loop, after the text has already been copied out.
    pencere->deleteLater();
    co_return sonuc;
}

} // namespace mirvane
