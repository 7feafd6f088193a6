#pragma once

#include "ana_ekran_durum.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mirvane {

// The open files: a heading with their number and one row per entry with a
// thumbnail or the kind's symbol, the name, the kind (or "imzalı") and a
// remove button. The shown entry is highlighted.
class BelgeListesi : public QWidget {
    Q_OBJECT
public:
    explicit BelgeListesi(QWidget *ust = nullptr);

    // `kaydedilmemis`: per entry, it holds unsaved changes (marked in its row).
    void goster(const QList<AcikBelge> &girdiler, int secili,
                const QList<bool> &kaydedilmemis = {});

Q_SIGNALS:
    void secildi(int sira);
    void kaldirildi(int sira);

private:
    QLabel *m_baslik;
    QScrollArea *m_kaydirma;
    QVBoxLayout *m_satirlar;
};

} // namespace mirvane
