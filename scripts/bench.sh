#!/usr/bin/env bash
# Builds the benchmarks optimised, as the package is built, and runs them. Each sets its figures
# against their targets at its end. --quick leaves out the start latency on the real atd, which
# takes about seven minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_atd
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIDEWAKE_BENCHMARKS=ON \
    -DTIDEWAKE_WERROR=ON >/dev/null
cmake --build build-bench --target bench_runner bench_update bench_setup bench_latency
build-bench/bin/bench_runner
build-bench/bin/bench_update
build-bench/bin/bench_setup
[ "${1:-}" = --quick ] || build-bench/bin/bench_latency 5
