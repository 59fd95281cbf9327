#!/usr/bin/env bash
# Builds the Debian package of Tidewake in build-pkg and prints its path.
#   scripts/package.sh           build the .deb
#   scripts/package.sh --check   build it, then check it (tests/package_check.sh): lintian, its
#                                control fields and files, and that its programs start from the
#                                unpacked tree. Nothing is installed onto this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

check=0
case "${1:-}" in
    "") ;;
    --check) check=1 ;;
    *) echo "Usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

# With the flags Debian builds its packages with (dpkg-buildflags): -O2, fortified functions,
# the stack protector, and a read-only relocation table bound at start (relro, bindnow); with
# every hardening feature this release knows.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$LDFLAGS" \
    -DBUILD_TESTING=OFF -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON >/dev/null
cmake --build build-pkg
rm -f build-pkg/tidewake_*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
debs=(build-pkg/tidewake_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single .deb" >&2; exit 1; }
deb=$(realpath "${debs[0]}")
echo "$deb"

[ "$check" -eq 1 ] || exit 0
exec tests/package_check.sh "$deb"
