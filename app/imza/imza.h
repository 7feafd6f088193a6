#pragma once

// The signature container code: DER codec, and what is built on it.
#include "imza/cms.h"
#include "imza/der.h"
#include "imza/egri.h"
#include "imza/sertifika.h"
#include "imza/signeddata.h"
#include "imza/udf_imza.h"
