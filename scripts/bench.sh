#!/usr/bin/env bash
# Builds and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

prepare_test_build
cmake --build build --target bench_runner bench_update bench_setup
build/bin/bench_runner
build/bin/bench_update
build/bin/bench_setup
