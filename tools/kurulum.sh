# Shared by ./run.sh and ./test.sh: installs what is missing and builds.
# Sourced, not run.

derleme_klasoru="${MIRVANE_DERLEME:-$kok/build}"

# Debian packages the build needs, and what the program and tests use at run time.
derleme_paketleri=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev qcoro-qt6-dev libgl-dev
    qt6-qpa-plugins qt6-image-formats-plugins libqt6svg6 qt6-translations-l10n
    libzip-dev zlib1g-dev libgmp-dev nlohmann-json3-dev libxml2-dev libboost-dev libssl-dev
    libpcsclite-dev libheif-dev libtiff-dev fonts-liberation2
    pcscd vsmartcard-vpcd
    libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
    chromium libnss3-tools
    librsvg2-bin dpkg-dev desktop-file-utils xdg-utils shared-mime-info libfile-mimeinfo-perl
    lintian appstream
)

# Only fuzz/calistir.sh needs these: clang with libFuzzer and the sanitizer
# runtimes. The tests replay the stored inputs with the normal build.
fuzz_paketleri=(clang libclang-rt-14-dev)

eksik_paketler() {
    local paket
    for paket in "$@"; do
        dpkg-query -W -f='${Status}' "$paket" 2>/dev/null | grep -q "install ok installed" ||
            printf '%s\n' "$paket"
    done
}

# One apt-get update, and only when something is missing.
paketleri_kur() {
    local eksik
    mapfile -t eksik < <(eksik_paketler "$@")
    [ "${#eksik[@]}" -eq 0 ] && return 0
    echo "Kuruluyor: ${eksik[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${eksik[@]}"
}

derle() {
    if [ ! -f "$derleme_klasoru/build.ninja" ]; then
        cmake -S "$kok" -B "$derleme_klasoru" -G Ninja -DCMAKE_BUILD_TYPE=Release
    fi
    cmake --build "$derleme_klasoru" --parallel "$(nproc)" "$@"
}
