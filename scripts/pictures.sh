#!/usr/bin/env bash
# Renders Setup's screens to PNG files in docs/pictures (or the folder given), without a display:
# in English, with the main screen and the editor in German too; given a locale as well
# (fr_FR.UTF-8), every screen in that locale's language.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

out="${1:-docs/pictures}"
install_packages "${BUILD_PACKAGES[@]}" "${LANGUAGE_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DTIDEWAKE_WERROR=ON >/dev/null
cmake --build build --target setup_pictures
mkdir -p "$out"
build/bin/setup_pictures "$out" ${2:+"$2"}
