#!/usr/bin/env bash
# The wake alarm against a real systemd: boots a minimal Debian with systemd-nspawn, starts a test
# user's systemd user manager, and runs tests/container/in_container.sh there with the built
# programs, then tests/container/zone_change.sh (a change of the system's time zone) as root.
#   scripts/container_test.sh [folder of the built programs, default build/bin] [Debian tree]
# Without a tree it boots Debian 12, made once (debootstrap, a few minutes) and kept in
# /var/cache/tidewake; scripts/debian13_test.sh passes its Debian 13 tree, which has what this
# needs (systemd, the user bus, at, Qt, and the test user tester, uid 1000, lingering). Each run
# boots the tree with a throw-away layer over it, so the kept tree never changes. The container
# may hold CAP_WAKE_ALARM (systemd-nspawn drops it by default), so what a user manager may do with
# it is its systemd's affair. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

bin=$(realpath "${1:-build/bin}")
tree=${2:-}
[ -x "$bin/Tidewake.exe" ] || { echo "no built runner in $bin" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "container_test.sh needs root (debootstrap, systemd-nspawn)" >&2; exit 1; }

install_container_packages

# What goes into the Debian 12 tree: systemd as PID 1 with logind and the user manager, the user
# bus, atd, and Setup's libraries with Qt's offscreen platform. A change of this list makes a new
# tree.
tree_packages=systemd,systemd-sysv,dbus,dbus-user-session,libpam-systemd,at,libqt6widgets6,qt6-qpa-plugins
cache=/var/cache/tidewake
[ -n "$tree" ] || tree=$cache/bookworm-$(echo "$tree_packages v1" | sha256sum | cut -c1-12)
user_uid=1000

if [ ! -e "$tree/.ready" ]; then
    [ -z "${2:-}" ] || { echo "no Debian tree ready in $tree" >&2; exit 1; }
    echo "Making the container's Debian tree in $tree (once)"
    mkdir -p "$cache"
    rm -rf "$tree.partial"
    debootstrap --variant=minbase --include="$tree_packages" bookworm "$tree.partial" \
        >"$cache/debootstrap.log" 2>&1 || {
        tail -20 "$cache/debootstrap.log" >&2
        echo "debootstrap failed (see $cache/debootstrap.log)" >&2
        exit 1
    }
    # The test user, with a user manager from boot on (lingering) and the journal to read.
    chroot "$tree.partial" useradd -m -u "$user_uid" -G systemd-journal -s /bin/bash tester
    mkdir -p "$tree.partial/var/lib/systemd/linger"
    touch "$tree.partial/var/lib/systemd/linger/tester"
    echo tidewake-test >"$tree.partial/etc/hostname"
    touch "$tree.partial/.ready"
    rm -rf "$tree"
    mv "$tree.partial" "$tree"
fi

log=$(mktemp)
cgroups=()
nspawn=""
cleanup() {
    if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
        kill -9 "$nspawn" 2>/dev/null || true
        wait "$nspawn" 2>/dev/null || true
    fi
    # The cgroups the container left, deepest first.
    for group in "${cgroups[@]}"; do
        [ -d "$group" ] && find "$group" -depth -type d -exec rmdir {} + 2>/dev/null || true
    done
    rm -f "$log"
}
trap cleanup EXIT

# Without systemd as PID 1 nothing gives the container a cgroup; it gets one of its own in each
# hierarchy, made here and joined by the process that becomes systemd-nspawn.
boot=(systemd-nspawn -D "$tree" -b --register=no --keep-unit --volatile=overlay
    -M tidewake-test --capability=CAP_WAKE_ALARM --bind-ro="$bin:/opt/tidewake-bin"
    --bind-ro="$PWD/tests:/opt/tidewake-test")
if [ -d /run/systemd/system ]; then
    systemd-run --scope --quiet -p Delegate=yes "${boot[@]}" </dev/null >"$log" 2>&1 &
    nspawn=$!
else
    name=tidewake-test-$$
    if [ "$(stat -fc %T /sys/fs/cgroup)" = cgroup2fs ]; then
        cgroups=("/sys/fs/cgroup/$name")
    else
        while read -r _ mountpoint type _; do
            case "$type" in cgroup | cgroup2) cgroups+=("$mountpoint/$name") ;; esac
        done </proc/self/mounts
    fi
    mkdir -p "${cgroups[@]}"
    # A new cpuset group has no processors and no memory until it is given its parent's.
    for group in "${cgroups[@]}"; do
        for file in cpuset.cpus cpuset.mems; do
            [ -f "$group/$file" ] && cat "$(dirname "$group")/$file" >"$group/$file"
        done
    done
    (
        for group in "${cgroups[@]}"; do echo "$BASHPID" >"$group/cgroup.procs"; done
        exec "${boot[@]}"
    ) </dev/null >"$log" 2>&1 &
    nspawn=$!
fi

started=$(date +%s%N)
pid1=""
for _ in $(seq 200); do
    # The container's systemd is systemd-nspawn's child.
    [ -n "$pid1" ] || pid1=$(pgrep -P "$nspawn" -x systemd | head -1 || true)
    if [ -n "$pid1" ] &&
        nsenter -t "$pid1" -a test -S "/run/user/$user_uid/systemd/private" 2>/dev/null; then
        break
    fi
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$pid1" ] || ! nsenter -t "$pid1" -a test -S "/run/user/$user_uid/systemd/private"; then
    cat "$log" >&2
    echo "the container did not boot to a running user manager" >&2
    exit 1
fi
echo "Container up with a user manager in $((($(date +%s%N) - started) / 1000000)) ms"

status=0
nsenter -t "$pid1" -a runuser -u tester -- env -i HOME=/home/tester \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="/run/user/$user_uid" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$user_uid/bus" \
    bash /opt/tidewake-test/container/in_container.sh /opt/tidewake-bin || status=$?
# A change of the system's time zone, which takes root in the container.
nsenter -t "$pid1" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    bash /opt/tidewake-test/container/zone_change.sh /opt/tidewake-bin || status=$?

# Power off, as the container's own systemd does it.
kill -s SIGRTMIN+4 "$pid1" 2>/dev/null || true
for _ in $(seq 100); do
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.1
done
exit "$status"
