/*
 * Runs the e-signature login over the main window and shows its returned message only when asked
 * to and the screen still exists.
 */
#include "ana_ekran.h"
#include "ekran/eimza_ile_giris.h"
#include "uygulama.h"

#include <QPointer>

namespace mirvane {

QCoro::Task<> AnaEkran::eimzaGirisi(bool iletiGoster)
{
    const QPointer<AnaEkran> ekran(this);
    const std::optional<QString> ileti = co_await eimzaIleGiris(anaPencere());
    if (ileti && iletiGoster && ekran)
        ekran->m_durum->ileti(*ileti);
}

} // namespace mirvane
