#pragma once

namespace mirvane {

// Starts the local services without waiting: the web-editor bridge first
// (with the hooks that reach the card signing window), then the UYAP signing
// service when the user switched it on earlier. A failure never reaches the UI.
void yerelHizmetleriBaslat();

} // namespace mirvane
