/*
 * Empty host hooks for systems where Qt handles windows itself.
 */
#include "pencere_platform.h"

namespace mirvane::host {

void konsoluBagla() {}

void pencereyiHazirla() {}

} // namespace mirvane::host
