# Shared by scripts/run and scripts/test: installs the Debian packages the
# build needs (only those missing) and builds into build/.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PACKAGES=(build-essential cmake pkg-config ca-certificates qt6-base-dev libqt6sql6-sqlite
          libqt6sql6-odbc unixodbc-dev tdsodbc libcurl4-openssl-dev libcpp-httplib-dev
          libssl-dev openssl sqlite3 libsqlite3-dev libsqliteodbc xvfb xauth xdotool imagemagick
          libx11-dev libxcb1-dev dpkg-dev file lintian strace devscripts systemd
          libphonenumber-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n python3
          python3-pyodbc clang-format git)

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_telvora WERROR [TARGET ...]: no targets builds everything.
build_telvora() {
    local werror=${1:-OFF}
    shift || true
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    local launcher=()
    # A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
    if command -v ccache >/dev/null; then
        export CCACHE_BASEDIR="$TOP"
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$TOP" -B "$TOP/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVORA_WERROR="$werror" \
        "${launcher[@]}" >/dev/null
    cmake --build "$TOP/build" -j "$(nproc)" "${targets[@]}"
}
