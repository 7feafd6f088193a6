#pragma once

// The document view's signature banner.
#include "cekirdek/imza_bilgi.h"

#include <QFrame>

#include <optional>

class QLabel;

namespace mirvane::gorunum {

// Above the first page of a signed container: calm accent colours while the
// document is as signed, warning colours once changed, then the signer lines.
class ImzaAfisi : public QFrame {
public:
    explicit ImzaAfisi(QWidget *ust = nullptr);
    void goster(bool degisti, const std::optional<ImzaBilgisi> &bilgi);
    // The title and the lines, as shown.
    QString metin() const;

private:
    QLabel *m_simge;
    QLabel *m_baslik;
    QLabel *m_satirlar;
};

} // namespace mirvane::gorunum
