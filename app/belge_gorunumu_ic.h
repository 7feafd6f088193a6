#pragma once

// Shared by the document view and the code that fills its text document.
#include "cekirdek/imza_bilgi.h"
#include "cekirdek/udf_belge.h"

#include <QList>
#include <QSizeF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

class QFont;
class QObject;
class QPalette;

namespace mirvane::gorunum {

constexpr qreal sayfaEnFazla = 820;
constexpr qreal solIc = 48, ustIc = 40, sagIc = 32, altIc = 40;
constexpr qreal kenarlik = 1;
constexpr qreal altBosluk = 80;
constexpr int kenarBoslugu = 16; // around the sheet, room for its shadow
constexpr qreal afisAltBoslugu = 16;

struct GorselYeri {
    int konum;    // the image character's position in the text document
    QSizeF dogal; // the picture's own size
};

// Fills the text document the view shows: the banner (a frame) and the
// page's blocks, each block tagged with its index in the document's block list
// as its user state. The sheet itself is painted by the view behind the
// blocks. Long documents are filled a part at a time.
class SayfaYazici {
public:
    SayfaYazici(std::shared_ptr<const UdfBelge> belge, const std::optional<ImzaBilgisi> &bilgi,
                bool imzali, const QPalette &palet, const QFont &arayuzYazisi,
                qreal gorselGenisligi, QObject *ust);

    // Writes up to `sayi` more blocks; false once every block is written.
    bool devam(int sayi);
    bool bitti() const { return m_sira >= m_bloklar.size(); }

    QTextDocument *belge() const { return m_belge; }
    QTextFrame *afis() const { return m_afis; }
    const QList<Blok> &bloklar() const { return m_bloklar; }
    const QList<GorselYeri> &gorseller() const { return m_gorseller; }

private:
    void blokYaz(const Blok &blok);

    std::shared_ptr<const UdfBelge> m_udf;
    QList<Blok> m_bloklar;
    qreal m_gorselGenisligi;
    QTextDocument *m_belge;
    QTextFrame *m_afis = nullptr;
    QTextCursor m_imlec;
    QList<GorselYeri> m_gorseller;
    int m_sira = 0;
    bool m_bosBlok = true;
};

// Narrowed to the page, never blown up past its own size.
QSizeF sigdir(const QSizeF &dogal, qreal genislik);

} // namespace mirvane::gorunum
