#!/usr/bin/env bash
# Builds and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_atd
cmake -S . -B build -G Ninja -DTIDEWAKE_TESTS=ON -DTIDEWAKE_BENCHMARKS=ON >/dev/null
cmake --build build --target bench_runner bench_update
build/bin/bench_runner
build/bin/bench_update
