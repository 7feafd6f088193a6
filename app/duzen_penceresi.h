#pragma once

#include "cekirdek/udf_belge.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <optional>

class QPlainTextEdit;

namespace mirvane {

// The dialog's answer and the text typed by then.
struct DuzenSonucu {
    // "bold", "italic", "underline", "ekle", "sil" or "tamam"
    QString cevap;
    QString metin;
};

// Edits one plain paragraph: its text, its format toggles, a paragraph below
// it or its removal. Each toggle and paragraph button closes it at once.
class DuzenPenceresi : public QDialog {
    Q_OBJECT
public:
    DuzenPenceresi(QWidget *ust, const UdfBelge &belge, const Blok &blok);

    // Opens the dialog and waits for it; absent when cancelled.
    static QCoro::Task<std::optional<DuzenSonucu>> sor(QWidget *ust, const UdfBelge &belge,
                                                       Blok blok);

    const std::optional<QString> &cevap() const { return m_cevap; }
    QString metin() const;

private:
    void cevapla(const QString &cevap);
    void yuksekligiAyarla();

    QPlainTextEdit *m_metin;
    std::optional<QString> m_cevap;
};

} // namespace mirvane
