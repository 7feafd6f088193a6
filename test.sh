#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through
# ctest. Exits non-zero when anything fails.
set -euo pipefail
kok="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$kok/tools/kurulum.sh"

paketleri_kur "${derleme_paketleri[@]}"
derle

cd "$derleme_klasoru"
ctest --output-on-failure --parallel "$(nproc)" "$@"
