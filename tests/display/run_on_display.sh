#!/bin/sh
# Runs a test program on a private X server (Xvfb) with a window manager (openbox), as a desktop
# would run it: the server picks a free display, and both end with the program.
set -eu

workdir=$(mktemp -d)
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${server:-}" ] && kill "$server" 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# -noreset: the server stays as it is when its last client leaves. -displayfd: it writes the
# display number it took once it accepts clients.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$workdir/display" \
    >"$workdir/xvfb.log" 2>&1 &
server=$!
tries=0
until [ -s "$workdir/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb does not start:" >&2
        cat "$workdir/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(cat "$workdir/display")"
export DISPLAY

# openbox with its own configuration folder, so a user's settings never change the test.
XDG_CONFIG_HOME="$workdir" openbox >"$workdir/openbox.log" 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$wm" 2>/dev/null; then
        echo "openbox does not start:" >&2
        cat "$workdir/openbox.log" >&2
        exit 1
    fi
    sleep 0.1
done

QT_QPA_PLATFORM=xcb "$@"
