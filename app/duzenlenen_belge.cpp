/*
 * Wraps a shared UdfBelge with snapshot undo and redo. Each edit stores the document's earlier
 * edit state with its version number, and undo and redo move snapshots between two stacks.
 * Comparing version numbers lets the unsaved mark follow undo back to the saved state.
 */
#include "duzenlenen_belge.h"

namespace mirvane {

// An unsaved start uses the all-ones number, which the counter never reaches in practice, so
// kaydedilmedi stays true until a save.
DuzenlenenBelge::DuzenlenenBelge(std::shared_ptr<UdfBelge> belge, bool kayitli)
    : m_belge(std::move(belge)), m_kayitliSurum(kayitli ? 0 : ~quint64(0))
{}

void DuzenlenenBelge::duzenle(const std::function<void(UdfBelge &)> &is)
{
    UdfBelge::DuzenDurumu once = m_belge->duzenDurumu();
    try {
        is(*m_belge);
    } catch (...) {
        // A second step of a compound edit may fail after the first changed
        // something: the whole edit goes.
        m_belge->duzenDurumunaDon(once);
        throw;
    }
    // A no-op edit also leaves the redo stack intact.
    if (m_belge->duzenDurumu() == once)
        return;
    m_geri.push_back({std::move(once), m_surum});
    if (m_geri.size() > enCokAdim)
        m_geri.pop_front();
    m_ileri.clear();
    // Numbers come from m_sonSurum and are never reused, so a state reached after an undo cannot
    // match an old saved mark.
    m_surum = ++m_sonSurum;
}

void DuzenlenenBelge::geriAl()
{
    if (m_geri.empty())
        return;
    m_ileri.push_back({m_belge->duzenDurumu(), m_surum});
    const Adim adim = std::move(m_geri.back());
    m_geri.pop_back();
    m_belge->duzenDurumunaDon(adim.durum);
    m_surum = adim.surum;
}

void DuzenlenenBelge::yinele()
{
    if (m_ileri.empty())
        return;
    m_geri.push_back({m_belge->duzenDurumu(), m_surum});
    const Adim adim = std::move(m_ileri.back());
    m_ileri.pop_back();
    m_belge->duzenDurumunaDon(adim.durum);
    m_surum = adim.surum;
}

} // namespace mirvane
