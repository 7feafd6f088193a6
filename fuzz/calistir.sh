#!/usr/bin/env bash
# fuzz/calistir.sh [HEDEF] [SANIYE]
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs one target, or every
# target in turn, for SANIYE seconds each (default 60), at the lowest CPU and
# disk priority. New inputs go to build-fuzz/korpus/<hedef>; at the end those
# that reach code the stored corpus does not are merged into
# fuzz/korpus/<hedef> (edges only, so it stays small enough for the tests to
# replay in seconds). Findings (crash-, leak-, timeout-, oom-) land in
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

# Other work on the machine goes first.
dusuk=(nice -n 19)
if command -v ionice >/dev/null; then
    dusuk+=(ionice -c3)
fi

# Inputs may grow to 16 KB, or to the largest stored one: by default libFuzzer
# keeps to the largest input of the corpus, which held card answers and
# signature containers below the sizes that reach their deeper code.
enUzun() {
    local m
    m=$(find "$klasor/korpus/$1" "$kok/fuzz/korpus/$1" -type f -printf '%s\n' | sort -n | tail -1)
    echo $((${m:-0} > 16384 ? ${m:-0} : 16384))
}

basarisiz=()
for h in "${hedefler[@]}"; do
    cmake --build "$klasor" --target "fuzz_$h"
    mkdir -p "$klasor/korpus/$h" "$kok/fuzz/bulgular/$h" "$kok/fuzz/korpus/$h"
    echo "== $h: $saniye s"
    if ! QT_QPA_PLATFORM=offscreen "${dusuk[@]}" "$klasor/fuzz/fuzz_$h" \
        -max_total_time="$saniye" -max_len="$(enUzun "$h")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$kok/fuzz/bulgular/$h/" \
        "$klasor/korpus/$h" "$kok/fuzz/korpus/$h"; then
        basarisiz+=("$h")
    fi
    QT_QPA_PLATFORM=offscreen "${dusuk[@]}" "$klasor/fuzz/fuzz_$h" -set_cover_merge=1 -use_counters=0 \
        -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        "$kok/fuzz/korpus/$h" "$klasor/korpus/$h" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new' || true
done

if [ "${#basarisiz[@]}" -gt 0 ]; then
    echo "Bulgu veren hedefler: ${basarisiz[*]} (fuzz/bulgular/ altında)" >&2
    exit 1
fi
