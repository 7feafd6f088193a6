#pragma once

#include "altyapi/hata.h"

namespace mirvane {

// The error of the signature formats: DER, certificates, CMS, UDF signatures.
class ImzaHatasi : public Hata {
public:
    using Hata::Hata;
};

} // namespace mirvane
