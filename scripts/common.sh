# Shared by the project's scripts: run as root or through sudo, install missing Debian packages,
# make sure atd runs.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages of the arguments that are not installed yet.
install_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsimpleini-dev libfontconfig-dev qt6-base-dev
    qt6-qpa-plugins fonts-dejavu-core at xdg-utils)
# Setup's tests on a real display: an X server, a window manager, real input events (xdotool) and
# xprop to read what the window manager was told. dbus-daemon and dbus-bin: a private session bus
# for the wake alarm's KDE way and for Setup's accessibility test, whose bus at-spi2-core brings
# (at-spi-bus-launcher and the registry) and which python3-pyatspi reads as a screen reader does.
# sway, wtype and Qt's Wayland plug-in: a Wayland session of its own (a headless compositor that
# takes key events). Qt's GTK theme: Setup on GNOME's dark desktop (GTK_THEME=Adwaita:dark).
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev faketime xvfb openbox xdotool x11-utils
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi sway wtype qt6-wayland
    qt6-gtk-platformtheme)
# Setup's shipped languages, drawn and measured by the tests and the pictures: Qt's own
# translations, and a font with Chinese and Japanese letters.
LANGUAGE_PACKAGES=(qt6-translations-l10n fonts-droid-fallback)
TEST_PACKAGES+=("${LANGUAGE_PACKAGES[@]}")
# The fuzz targets: clang with libFuzzer and the sanitizers' run-time, whose package is named by
# the release's clang: 14 on Debian 12, 19 on Debian 13; another release's from its clang package.
clang_major_version() {
    local codename=""
    [ -r /etc/os-release ] && codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    case "$codename" in
        bookworm) echo 14 ;;
        trixie) echo 19 ;;
        *) apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -1 ;;
    esac
}
FUZZ_PACKAGES=(clang "libclang-rt-$(clang_major_version)-dev")
# The Debian package (scripts/package.sh): lintian checks it (with man-db for the manual pages),
# dpkg-dev's dpkg-shlibdeps finds its library dependencies, file tells stripped programs,
# desktop-file-validate checks the menu entry.
PACKAGE_PACKAGES=(lintian dpkg-dev file man-db desktop-file-utils)

# The wake alarm's tests against a real systemd (scripts/container_test.sh): debootstrap makes a
# Debian tree, systemd-nspawn boots it. systemd-container must be the host's systemd version, or
# apt upgrades systemd itself to match it.
install_container_packages() {
    install_packages debootstrap
    local version
    version=$(dpkg-query -W -f='${Version}' systemd 2>/dev/null || true)
    if [ -n "$version" ]; then
        [ "$(dpkg-query -W -f='${Version}' systemd-container 2>/dev/null || true)" = "$version" ] ||
            { as_root apt-get update -q &&
                as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
                    "systemd-container=$version"; }
    else
        install_packages systemd-container
    fi
}

# atd serves the at queue that holds the runner's wake-up.
ensure_atd() {
    pgrep -x atd >/dev/null 2>&1 && return 0
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
        as_root systemctl enable --now atd
    else
        # In the foreground (-f) atd waits for the next job with an absolute timer, so a job is on
        # time after a suspend; forked, it sleeps an interval that stops while the machine sleeps.
        as_root setsid /usr/sbin/atd -f </dev/null >/dev/null 2>&1 &
    fi
    for _ in $(seq 50); do
        pgrep -x atd >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "atd does not start" >&2
    return 1
}

# The install folder, as the programs find it.
install_folder() {
    echo "${TIDEWAKE_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tidewake}"
}

# Everything the tests and benchmarks need, and the build configured for them.
prepare_test_build() {
    install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    ensure_atd
    cmake -S . -B build -G Ninja -DBUILD_TESTING=ON -DTIDEWAKE_BENCHMARKS=ON -DTIDEWAKE_WERROR=ON >/dev/null
}

# Copies the project's source (no build folders) into a folder: what git tracks and what it would
# add, as it stands in the working tree.
copy_source() { # destination
    mkdir -p "$1"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
            tar --null -T - -cf - | tar -xf - -C "$1"
    else
        tar --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C "$1"
    fi
}

# Root runs tests/package_check.sh on a package once more as an ordinary user, as a user with
# sudo runs it: as nobody, with a HOME of its own and an ordinary user's PATH (no /sbin), on a
# copy of the source and the package that nobody can read. Anyone else is an ordinary user.
package_check_as_ordinary_user() {
    local deb=$1 dir status=0
    [ "$(id -u)" -eq 0 ] || return 0
    dir=$(mktemp -d)
    copy_source "$dir/source"
    mkdir -p "$dir/home"
    cp "$deb" "$dir/"
    chmod -R a+rX "$dir"
    chown nobody "$dir/home"
    echo "The package's checks as an ordinary user (nobody):"
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
        env HOME="$dir/home" LANG=C.UTF-8 "$dir/source/tests/package_check.sh" "$dir/$(basename "$deb")" ||
        status=$?
    rm -rf "$dir"
    return "$status"
}

# Runs a command as root inside a Debian tree, as in a machine of its own: its own process
# namespace (its processes end with the command, and pgrep sees only them), /proc, /sys, /dev and
# a fresh /run and /tmp, the host's network and name server. The tree becomes the root of a mount
# namespace of its own (pivot_root), not a chroot, in which the kernel would refuse the user
# namespace that the Wayland session's tests make. The mounts vanish with the command.
run_in_tree() {
    local root=$1
    shift
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    unshare --pid --fork --mount --uts --ipc --propagation private bash -c '
        set -e
        root=$1
        shift
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount -t sysfs sysfs "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
        mount -t tmpfs -o mode=755 tmpfs "$root/run"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        hostname tidewake-tree
        cd "$root"
        pivot_root . mnt
        umount -l /mnt
        exec chroot . env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
    ' run_in_tree "$root" "$@"
}
