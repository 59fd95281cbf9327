#!/bin/sh
# Runs a test program in a Wayland session of its own, as a Wayland desktop starts a program: a
# headless compositor (sway, which also takes key events from wtype), no X display, and no Qt
# platform named, so Qt picks Wayland by itself.
set -eu

# sway refuses to run as root. Then the session runs in a user namespace of its own, where root
# is an ordinary user (uid 1000) and keeps its files.
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --user --map-user=1000 --map-group=1000 "$0" "$@"
fi

workdir=$(mktemp -d)
cleanup() {
    [ -n "${keyboard:-}" ] && kill "$keyboard" 2>/dev/null
    [ -n "${compositor:-}" ] && kill "$compositor" 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
# One screen, no bar, nothing of a user's own configuration.
printf 'output HEADLESS-1 resolution 1280x1024\n' >"$workdir/config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$workdir/config" >"$workdir/sway.log" 2>&1 &
compositor=$!

tries=0
until ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 &&
    swaymsg --socket "$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)" -t get_outputs >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$compositor" 2>/dev/null; then
        echo "sway does not start:" >&2
        cat "$workdir/sway.log" >&2
        exit 1
    fi
    sleep 0.1
done
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* | grep -v '\.lock$' | head -n 1)
export SWAYSOCK WAYLAND_DISPLAY XDG_SESSION_TYPE=wayland

# A keyboard on the seat from the start, as a machine has one: wtype's own keyboard comes and goes
# with each key, and a program that learns of a new keyboard with the key misses its press.
wtype -s 3600000 &
keyboard=$!
unset DISPLAY QT_QPA_PLATFORM

"$@"
