#!/usr/bin/env bash
# Debian 13 ("trixie") from a machine of another release. In a Debian 13 tree:
#   1. the project's own scripts install what they need, and the normal build with its tests
#      (the display tests among them) and the package's checks run, as root and as an ordinary
#      user (scripts/test.sh --core, GCC 14); the programs build with clang 19 as well, warnings
#      being errors with both;
#   2. the tree boots, and the wake alarm's checks run against Debian 13's systemd with the
#      runner built there (scripts/container_test.sh);
#   3. the package built there is installed into a fresh Debian 13 tree with apt: Setup answers
#      --version, "man tidewake" shows the runner's manual, one update with a task leaves one at
#      job, and purging the package leaves the user's install folder.
# The trees are made once with debootstrap and kept in /var/cache/tidewake (about 15 minutes and
# 2.5 GB); each run works in a throw-away layer over them, so the kept trees never change.
# Needs root and Debian's package registry.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

[ "$(id -u)" -eq 0 ] || { echo "debian13_test.sh needs root (debootstrap, mounts, namespaces)" >&2; exit 1; }

install_container_packages
install_packages git

mirror=http://deb.debian.org/debian
cache=/var/cache/tidewake
# A change of what goes into a tree makes a new one.
base=$cache/trixie-base-v1
# What the booted tree needs beside what the project's scripts install: systemd as PID 1 with
# logind and the user manager, and the user bus.
boot_packages=(systemd systemd-sysv dbus dbus-user-session libpam-systemd)
tree=$cache/trixie-$( (echo "${boot_packages[*]} v1"; sed -n '/^BUILD_PACKAGES=/,/^PACKAGE_PACKAGES=/p' scripts/common.sh) |
    sha256sum | cut -c1-12)
user_uid=1000

started=$SECONDS
elapsed() { echo "$((SECONDS - started)) s"; }

# The fresh tree: Debian 13's minimal base, as debootstrap leaves it.
if [ ! -e "$base/.ready" ]; then
    echo "Making a fresh Debian 13 tree in $base (once)"
    mkdir -p "$cache"
    rm -rf "$base.partial"
    debootstrap --variant=minbase trixie "$base.partial" "$mirror" >"$cache/debootstrap-trixie.log" 2>&1 || {
        tail -20 "$cache/debootstrap-trixie.log" >&2
        echo "debootstrap failed (see $cache/debootstrap-trixie.log)" >&2
        exit 1
    }
    touch "$base.partial/.ready"
    rm -rf "$base"
    mv "$base.partial" "$base"
fi

# The test tree: the fresh one, what the project's scripts install for building and testing
# (installed by those scripts, from a copy of this source), and what it needs to boot, with a test
# user whose user manager runs from boot on (lingering) and may read the journal.
if [ ! -e "$tree/.ready" ]; then
    echo "Making the Debian 13 test tree in $tree (once)"
    rm -rf "$tree.partial"
    cp -a "$base" "$tree.partial"
    rm -f "$tree.partial/.ready"
    copy_source "$tree.partial/root/tidewake-source"
    run_in_tree "$tree.partial" bash -c "
        set -e
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ${boot_packages[*]}
        cd /root/tidewake-source
        . scripts/common.sh
        install_packages \"\${BUILD_PACKAGES[@]}\" \"\${TEST_PACKAGES[@]}\" \"\${PACKAGE_PACKAGES[@]}\" \\
            \"\${FUZZ_PACKAGES[@]}\"
        apt-get clean
        useradd -m -u $user_uid -G systemd-journal -s /bin/bash tester
        mkdir -p /var/lib/systemd/linger
        touch /var/lib/systemd/linger/tester
        echo tidewake-test >/etc/hostname
    " >"$cache/trixie-tree.log" 2>&1 || {
        tail -30 "$cache/trixie-tree.log" >&2
        echo "making the Debian 13 test tree failed (see $cache/trixie-tree.log)" >&2
        exit 1
    }
    rm -rf "$tree.partial/root/tidewake-source"
    touch "$tree.partial/.ready"
    rm -rf "$tree"
    mv "$tree.partial" "$tree"
fi

# A throw-away layer over a kept tree, mounted at $1/root.
layers=()
overlay() { # work-folder lower-tree
    mkdir -p "$1/upper" "$1/work" "$1/root"
    mount -t overlay overlay -o "lowerdir=$2,upperdir=$1/upper,workdir=$1/work" "$1/root"
    layers+=("$1")
}
work=$(mktemp -d /var/tmp/tidewake-debian13.XXXXXX)
cleanup() {
    umount "$work/fresh/root/var/cache/apt/archives" 2>/dev/null || true
    for layer in "${layers[@]}"; do
        umount -l "$layer/root" 2>/dev/null || true
    done
    # Never through a mount that stayed: the kept trees and apt's files lie behind them.
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "== Debian 13: the normal build, its tests and the package's checks ($(elapsed))"
overlay "$work/test" "$tree"
root=$work/test/root
copy_source "$root/src"
run_in_tree "$root" bash -c 'cd /src && scripts/test.sh --core'
echo "== Debian 13: the programs with clang ($(elapsed))"
run_in_tree "$root" bash -c '
    set -e
    cd /src
    . scripts/common.sh
    install_packages "${FUZZ_PACKAGES[@]}"
    clang++ --version | head -1
    cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTIDEWAKE_WERROR=ON >/dev/null
    cmake --build build-clang'
debs=("$root"/src/build-pkg/tidewake_*.deb)
deb=${debs[0]}
echo "Debian 13's package: $(basename "$deb")"
echo "  Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== Debian 13: the wake alarm in the booted tree ($(elapsed))"
scripts/container_test.sh "$root/src/build/bin" "$tree"

echo "== Debian 13: the package installed into a fresh tree ($(elapsed))"
overlay "$work/fresh" "$base"
fresh=$work/fresh/root
cp "$deb" "$fresh/root/"
mkdir -p "$fresh/root/tests/container"
cp tests/checks.sh "$fresh/root/tests/"
cp tests/container/fresh_install.sh "$fresh/root/tests/container/"
# apt keeps what it fetched between runs, so a run downloads the libraries once.
mkdir -p "$cache/trixie-apt-archives/partial"
mount --bind "$cache/trixie-apt-archives" "$fresh/var/cache/apt/archives"
run_in_tree "$fresh" bash /root/tests/container/fresh_install.sh "/root/$(basename "$deb")"
echo "Debian 13 done in $(elapsed)"
