#!/usr/bin/env bash
# Renders Setup's screens to PNG files in docs/pictures (or the folder given), without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

out="${1:-docs/pictures}"
install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DTIDEWAKE_WERROR=ON >/dev/null
cmake --build build --target setup_pictures
mkdir -p "$out"
build/bin/setup_pictures "$out"
