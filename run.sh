#!/usr/bin/env bash
# Installs what is missing, builds Mirvane and starts it with the given
# arguments: ./run.sh [dosya…] [--ekran=giris|uyap]
set -euo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$kok/tools/kurulum.sh"

ekransiz=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    ekransiz=1
fi

paketler=("${derleme_paketleri[@]}")
[ "$ekransiz" -eq 1 ] && paketler+=(xvfb xauth)
paketleri_kur "${paketler[@]}"
derle --target mirvane

if [ "$ekransiz" -eq 1 ]; then
    echo "Ekran bulunamadı; Mirvane sanal bir ekranda (xvfb-run) başlatılıyor."
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$derleme_klasoru/host/mirvane" "$@"
fi
exec "$derleme_klasoru/host/mirvane" "$@"
