#!/usr/bin/env bash
# Installs what is missing, builds, prepares the install folder and re-plans the wake-up from its
# settings.ini.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DTIDEWAKE_TESTS=OFF -DTIDEWAKE_BENCHMARKS=OFF >/dev/null
cmake --build build

home=$(install_folder)
mkdir -p "$home"
chmod 700 "$home"
install -m 755 build/bin/Tidewake.exe "$home/Tidewake.exe"
[ -f build/bin/tidewake-msgbox.so ] && install -m 644 build/bin/tidewake-msgbox.so "$home/"
ensure_atd

"$home/Tidewake.exe" update
echo "Tidewake is installed in $home; the at queue holds its next wake-up:"
atq
