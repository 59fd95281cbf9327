#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the runner's and the at layer's tests with
# ThreadSanitizer, then each fuzz target for a short while; between the first two, the wake
# alarm's tests in a container with systemd.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

prepare_test_build
cmake --build build
(cd build && ctest --output-on-failure -j "$(nproc)")

# The wake alarm against a real systemd user manager, in a container booted for it.
as_root scripts/container_test.sh build/bin

cmake -S . -B build-sanitize -G Ninja -DTIDEWAKE_SANITIZE=ON -DBUILD_TESTING=ON -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-sanitize
(cd build-sanitize && ctest --output-on-failure -j "$(nproc)")

# The runner's re-plan clears on a second thread: its logic and the at layer under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DTIDEWAKE_TSAN=ON -DBUILD_TESTING=ON -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan --target runner_tests system_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$(nproc)" -R '^(RunnerTest|EntryTest|NotifyAt|Spawn)\.')

# Each fuzz target for 15 s from its seeds; what the runs find is thrown away after.
fuzz_work=$(mktemp -d)
trap 'rm -rf "$fuzz_work"' EXIT
TIDEWAKE_FUZZ_WORK="$fuzz_work" scripts/fuzz.sh 15

# The Debian package, built in build-pkg and checked unpacked: lintian, its fields and files, and
# that its programs start from the unpacked tree. Nothing is installed onto this machine.
scripts/package.sh --check
