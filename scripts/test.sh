#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (with the display
# tests), the wake alarm's tests in containers with systemd (Debian 12 here), the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the runner's and the at layer's tests with
# ThreadSanitizer, each fuzz target for a short while, the package's checks (as root and as an
# ordinary user), and last all of it that matters on Debian 13 in a Debian 13 tree.
#   scripts/test.sh          everything
#   scripts/test.sh --core   the normal build with its tests and the package's checks only: what
#                            scripts/debian13_test.sh runs inside its Debian 13 tree
# Each stage's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

core=0
case "${1:-}" in
    "") ;;
    --core) core=1 ;;
    *) echo "Usage: scripts/test.sh [--core]" >&2; exit 2 ;;
esac

stage_times=()
stage_started=$SECONDS
stage_name=""
stage() {
    [ -z "$stage_name" ] || stage_times+=("$(printf '%5d s  %s' $((SECONDS - stage_started)) "$stage_name")")
    stage_name=$1
    stage_started=$SECONDS
    [ -z "$stage_name" ] || echo "=== $stage_name"
}
print_stage_times() {
    stage ""
    echo "Stage times ($(. /etc/os-release && echo "$PRETTY_NAME")):"
    printf '%s\n' "${stage_times[@]}"
}

stage "normal build and its tests, the display tests among them"
prepare_test_build
cmake --build build
(cd build && ctest --output-on-failure -j "$(nproc)")

if [ "$core" -eq 0 ]; then
    # The wake alarm against a real systemd user manager, in a container booted for it.
    stage "wake alarm in a booted Debian 12 container"
    as_root scripts/container_test.sh build/bin

    stage "build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
    cmake -S . -B build-sanitize -G Ninja -DTIDEWAKE_SANITIZE=ON -DBUILD_TESTING=ON -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON \
        -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-sanitize
    (cd build-sanitize && ctest --output-on-failure -j "$(nproc)")

    # The runner's re-plan clears on a second thread: its logic and the at layer under ThreadSanitizer.
    stage "runner and at layer with ThreadSanitizer"
    cmake -S . -B build-tsan -G Ninja -DTIDEWAKE_TSAN=ON -DBUILD_TESTING=ON -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON \
        -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-tsan --target runner_tests system_tests
    (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$(nproc)" -R '^(RunnerTest|EntryTest|NotifyAt|Spawn)\.')

    # Each fuzz target for 15 s from its seeds; what the runs find is thrown away after.
    stage "fuzz targets, 15 s each"
    fuzz_work=$(mktemp -d)
    trap 'rm -rf "$fuzz_work"' EXIT
    TIDEWAKE_FUZZ_WORK="$fuzz_work" scripts/fuzz.sh 15
fi

# The Debian package, built in build-pkg and checked unpacked: lintian, its fields and files, and
# that its programs start from the unpacked tree. Nothing is installed onto this machine. Checked
# by whoever runs this, and by an ordinary user too when that is root: an ordinary user's PATH
# has no /sbin.
stage "the Debian package, built and checked"
scripts/package.sh --check
debs=(build-pkg/tidewake_*.deb)
package_check_as_ordinary_user "${debs[0]}"

if [ "$core" -eq 0 ]; then
    # Debian 13 in a tree of its own: the normal build with its tests, the package's checks, the
    # wake alarm in a booted Debian 13, and the package installed into a fresh Debian 13.
    stage "Debian 13: build, tests, package checks, wake alarm, fresh install"
    as_root scripts/debian13_test.sh
fi

print_stage_times
