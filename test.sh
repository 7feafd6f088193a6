#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through
# ctest. Exits non-zero when anything fails. The card tests need pcscd with
# the vpcd virtual reader: started here when it is not running, and stopped
# again at the end (only what this script started).
set -euo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$kok/tools/kurulum.sh"

paketleri_kur "${derleme_paketleri[@]}"
derle

pcscd_baslat() {
    if ! command -v pcscd >/dev/null 2>&1 && [ ! -x /usr/sbin/pcscd ]; then
        echo "HATA: pcscd bulunamadı; kart testleri pcscd ve vsmartcard-vpcd ister." >&2
        return 1
    fi
    if [ ! -f /etc/reader.conf.d/vpcd ]; then
        echo "HATA: vpcd sanal okuyucusu kurulu değil (/etc/reader.conf.d/vpcd yok;" \
            "paket: vsmartcard-vpcd)." >&2
        return 1
    fi
    # A live (not zombie) pcscd with its socket in place, and the virtual
    # readers in it. One started before vpcd's configuration was installed has
    # no virtual readers; it is replaced by one that reads the configuration.
    if ps -C pcscd -o stat= 2>/dev/null | grep -qv '^Z' && [ -S /run/pcscd/pcscd.comm ]; then
        if "$derleme_klasoru/arac/mirvane-arac" kart 2>/dev/null | grep -q 'Virtual PCD'; then
            echo "pcscd zaten çalışıyor; o kullanılacak."
            return 0
        fi
        echo "Çalışan pcscd'de sanal okuyucu yok; vpcd ayarıyla yeniden başlatılıyor."
        pkill -x pcscd || true
        local j
        for j in $(seq 1 50); do
            ps -C pcscd -o stat= 2>/dev/null | grep -qv '^Z' || break
            sleep 0.1
        done
    fi
    local pcscd
    pcscd="$(command -v pcscd || echo /usr/sbin/pcscd)"
    "$pcscd" -f >"$derleme_klasoru/pcscd.log" 2>&1 &
    pcscd_pid=$!
    local i
    for i in $(seq 1 100); do
        if [ -S /run/pcscd/pcscd.comm ] && kill -0 "$pcscd_pid" 2>/dev/null; then
            echo "pcscd başlatıldı (vpcd okuyucusuyla)."
            return 0
        fi
        kill -0 "$pcscd_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "HATA: pcscd başlatılamadı; günlüğü: $derleme_klasoru/pcscd.log" >&2
    cat "$derleme_klasoru/pcscd.log" >&2 || true
    return 1
}

pcscd_pid=""
pcscd_durdur() {
    if [ -n "$pcscd_pid" ]; then
        kill "$pcscd_pid" 2>/dev/null || true
        wait "$pcscd_pid" 2>/dev/null || true
    fi
}
trap pcscd_durdur EXIT
pcscd_baslat

cd "$derleme_klasoru"
ctest --output-on-failure --parallel "$(nproc)" "$@"
