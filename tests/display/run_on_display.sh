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

# Waits up to ten seconds for a check to pass while the process that should make it pass runs.
await() { # name pid log check...
    name=$1 pid=$2 log=$3
    shift 3
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$name does not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# -noreset: the server stays as it is when its last client leaves. -displayfd: it writes the
# display number it took once it accepts clients.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$workdir/display" \
    >"$workdir/xvfb.log" 2>&1 &
server=$!
await Xvfb "$server" "$workdir/xvfb.log" test -s "$workdir/display"
DISPLAY=":$(cat "$workdir/display")"
export DISPLAY

# openbox with its own configuration folder, so a user's settings never change the test.
XDG_CONFIG_HOME="$workdir" openbox >"$workdir/openbox.log" 2>&1 &
wm=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
await openbox "$wm" "$workdir/openbox.log" wm_ready

QT_QPA_PLATFORM=xcb "$@"
