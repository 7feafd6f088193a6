#pragma once
// Text chosen on the laid-out pages, word by word in reading order: on each
// page its header, its body, then its footer.

#include "cekirdek/sayfa_duzeni.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <compare>
#include <optional>

namespace mirvane {

// A word's place in reading order: its page, the part of the page (header,
// body, footer) and its index in the page's word list.
struct SozcukYeri {
    int sayfa = 0;
    int kisim = 0;
    int sira = 0;
    auto operator<=>(const SozcukYeri &) const = default;
};

class SayfaSecimi {
public:
    bool bos() const { return !m_bas; }
    void temizle();
    // A selection from `yer` to itself; it takes in headers and footers only
    // when it starts there.
    void basla(SozcukYeri yer);
    // Moves the end away from where it started.
    void uzat(SozcukYeri yer);
    // Every page's body, also of pages laid out later.
    void hepsi();
    bool hepsiMi() const { return m_hepsi; }
    bool kenarlarDahil() const { return m_kenarlar; }
    bool seciliMi(const SozcukYeri &yer, SayfaKismi kisim) const;

    // The chosen words as text: words of a line and of a paragraph apart by
    // the white space the text has between them, paragraphs and cells by a
    // line break.
    QString metin(const SayfaDuzeni &duzen) const;
    // The chosen stretches of one page, in points: a rectangle per run of
    // words on a line.
    QList<QRectF> alanlar(const SayfaDuzeni &duzen, int sayfa) const;

    static SozcukYeri yer(const SayfaDuzeni &duzen, int sayfa, int sira);
    // The word of page `sayfa` nearest a point (in points): on its line, or
    // the first word when the point is above every line, the last when below.
    // Body words only unless `kenarlar`.
    static std::optional<SozcukYeri> enYakin(const SayfaDuzeni &duzen, int sayfa, QPointF nokta,
                                             bool kenarlar);

private:
    // Calls `is(yer, sozcuk)` for the chosen words of pages up to `sonSayfa`
    // in reading order.
    template <typename Is> void gez(const SayfaDuzeni &duzen, int sonSayfa, Is is) const;

    std::optional<SozcukYeri> m_bas; // where the selection started
    SozcukYeri m_son;
    bool m_kenarlar = false;
    bool m_hepsi = false;
};

} // namespace mirvane
