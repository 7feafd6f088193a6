#!/usr/bin/env bash
# Builds the Debian package mirvane_<sürüm>_<mimari>.deb in this folder:
#   ./paket.sh && sudo apt-get install ./mirvane_*.deb
# Its own build folder (build-paket/, or MIRVANE_PAKET_DERLEME) is made for
# the /usr prefix, without tests and benchmarks.
set -euo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$kok/tools/kurulum.sh"
derleme_klasoru="${MIRVANE_PAKET_DERLEME:-$kok/build-paket}"

paketleri_kur "${derleme_paketleri[@]}" dpkg-dev
cmake -S "$kok" -B "$derleme_klasoru" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DMIRVANE_TESTLER=OFF -DMIRVANE_OLCUMLER=OFF
cmake --build "$derleme_klasoru" --parallel "$(nproc)"

cikti="$derleme_klasoru/paket"
rm -rf "$cikti"
(cd "$derleme_klasoru" && cpack -G DEB -B "$cikti")
rm -f "$kok"/mirvane_*.deb
cp "$cikti"/mirvane_*.deb "$kok"/
paket="$(cd "$kok" && ls mirvane_*.deb)"
echo "Paket hazır: $kok/$paket"
echo "Kurmak için: sudo apt-get install ./$paket"
