#!/usr/bin/env bash
# fuzz/calistir.sh [HEDEF] [SANIYE]
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs one target, or every
# target in turn, for SANIYE seconds each (default 60). New inputs go to
# build-fuzz/korpus/<hedef>; findings (crash-, leak-, timeout-, oom-) land in
# fuzz/bulgular/<hedef>/, where the tests replay them once they are kept.
set -euo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$kok/tools/kurulum.sh"

hedef="${1:-}"
saniye="${2:-60}"
klasor="${MIRVANE_FUZZ_DERLEME:-$kok/build-fuzz}"

paketleri_kur "${derleme_paketleri[@]}" "${fuzz_paketleri[@]}"

if [ ! -f "$klasor/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$kok" -B "$klasor" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_FUZZ=ON \
        -DMIRVANE_TESTLER=OFF -DMIRVANE_OLCUMLER=OFF
fi

if [ -n "$hedef" ]; then
    hedefler=("$hedef")
else
    mapfile -t hedefler < <(grep -l LLVMFuzzerTestOneInput "$kok"/fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$//' | sort)
fi

basarisiz=()
for h in "${hedefler[@]}"; do
    cmake --build "$klasor" --target "fuzz_$h"
    mkdir -p "$klasor/korpus/$h" "$kok/fuzz/bulgular/$h" "$kok/fuzz/korpus/$h"
    echo "== $h: $saniye s"
    if ! QT_QPA_PLATFORM=offscreen "$klasor/fuzz/fuzz_$h" \
        -max_total_time="$saniye" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$kok/fuzz/bulgular/$h/" \
        "$klasor/korpus/$h" "$kok/fuzz/korpus/$h"; then
        basarisiz+=("$h")
    fi
done

if [ "${#basarisiz[@]}" -gt 0 ]; then
    echo "Bulgu veren hedefler: ${basarisiz[*]} (fuzz/bulgular/ altında)" >&2
    exit 1
fi
