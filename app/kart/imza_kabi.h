#pragma once

// The signature container code: DER codec, and what is built on it.
#include "imza_kabi_der.h"
#include "imza_kabi_dogrula.h"
#include "imza_kabi_imza.h"
#include "imza_kabi_sertifika.h"
#include "imza_kabi_signeddata.h"
#include "imza_kabi_udf.h"
