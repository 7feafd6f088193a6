#pragma once

#include <QString>

namespace mirvane {

// Addresses of outside servers. Each has a built-in default; ayarlar.json in
// the Mirvane folder may set it, and the environment variable MIRVANE_<KEY>
// overrides both (tests point them at local servers).
enum class Ayar {
    edevletPortali,   // e-Devlet portal: where login data is fetched
    edevletGirisi,    // e-Devlet login host: where the login signature goes
    uetsSunucusu,     // e-notification (UETS) API host
    pttKepSunucusu,   // PTT KEP web mail host
    ureticiSitesi,    // the maker's web site: a host name, or a full base URL
    politikaSunucusu, // host of the e-signature policy document's address
    adaletImzaSunucusu, // the ministry's e-signature API server (login content, time)
};

// APPDATA, else USERPROFILE, else the XDG config home, else "."; then "Mirvane".
QString mirvaneKlasoru();

// The setting's value: environment, then ayarlar.json, then the default.
// A missing or broken settings file leaves the defaults in force.
QString ayar(Ayar anahtar);

// A setting that names a server as a base URL without a trailing "/": a bare
// host name becomes "https://" + host; a value with a scheme is kept as it is.
QString sunucuAdresi(Ayar anahtar);

} // namespace mirvane
