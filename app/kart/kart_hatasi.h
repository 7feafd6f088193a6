#pragma once

#include "altyapi/hata.h"

namespace mirvane {

// The error of the card, signature, service and login code.
class KartHatasi : public Hata {
public:
    using Hata::Hata;
};

} // namespace mirvane
