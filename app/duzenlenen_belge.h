#pragma once

#include "cekirdek/udf_belge.h"

#include <deque>
#include <functional>
#include <memory>

namespace mirvane {

// An open UDF document with what the main screen keeps about it: the steps
// that undo and redo walk, and whether it differs from what was last saved or
// opened. That mark is apart from UdfBelge::degisti, which says whether the
// file must be written anew and is never cleared by saving.
class DuzenlenenBelge {
public:
    // Undo keeps at most this many steps; the oldest go first.
    static constexpr std::size_t enCokAdim = 100;

    // `kayitli`: the document is what a file holds (or an empty new one, which
    // holds nothing to lose); otherwise it starts unsaved.
    DuzenlenenBelge(std::shared_ptr<UdfBelge> belge, bool kayitli);

    const std::shared_ptr<UdfBelge> &belge() const { return m_belge; }
    bool kaydedilmedi() const { return m_surum != m_kayitliSurum; }
    // What is shown now is what the file holds.
    void kaydedildi() { m_kayitliSurum = m_surum; }

    // Runs an edit as one step. One that fails (UdfHatasi) leaves the document
    // as it was and is thrown on; one that changed nothing adds no step.
    void duzenle(const std::function<void(UdfBelge &)> &is);

    bool geriAlinabilir() const { return !m_geri.empty(); }
    bool yinelenebilir() const { return !m_ileri.empty(); }
    void geriAl();
    void yinele();

private:
    struct Adim {
        UdfBelge::DuzenDurumu durum;
        quint64 surum;
    };

    std::shared_ptr<UdfBelge> m_belge;
    std::deque<Adim> m_geri;
    std::deque<Adim> m_ileri;
    // Each state the document has been in has its own number; the saved mark
    // is the number of the state last written, so undoing back to it clears it.
    quint64 m_surum = 0;
    quint64 m_kayitliSurum = 0;
    quint64 m_sonSurum = 0;
};

} // namespace mirvane
