# The checks' bookkeeping, shared by the scripts that run inside the test trees: check NAME CMD...
# runs CMD and prints one line for it; checks_summary prints "N passed, N failed" and fails when
# any check did; log_has SINCE TEXT waits a moment for the runner's journal to hold TEXT.
pass=0
fail=0

check() {
    local name=$1
    shift
    if "$@"; then
        pass=$((pass + 1))
        echo "ok    $name"
    else
        fail=$((fail + 1))
        echo "FAIL  $name"
    fi
}

checks_summary() {
    echo "$pass passed, $fail failed"
    [ "$fail" -eq 0 ]
}

# Whether the runner's log lines since the given time hold the text, waiting a moment for the
# journal; shows them when they do not.
log_has() { # since text
    for _ in $(seq 30); do
        journalctl -t tidewake --since "@$1" --no-pager -o cat 2>/dev/null | grep -qF -- "$2" &&
            return 0
        sleep 0.1
    done
    journalctl -t tidewake --since "@$1" --no-pager -o cat >&2
    return 1
}
