# The checks' bookkeeping, shared by the shell test scripts (sourced): check NAME COMMAND... runs
# the command and prints one line for it, the name after "ok    " or "FAIL  "; checks_summary
# prints "N passed, N failed" and fails when any check did. The names are kept in checks_passed
# and checks_failed. A script that shows a command's output only when its check fails sets
# check_quiet=1 (the output follows the line, indented), and its own words for the line with
# check_pass_mark and check_fail_mark. log_has SINCE TEXT waits a moment for the runner's journal
# to hold TEXT.
checks_passed=()
checks_failed=()
check_pass_mark=${check_pass_mark:-"ok    "}
check_fail_mark=${check_fail_mark:-"FAIL  "}
check_quiet=${check_quiet:-0}

# Runs the command; with check_quiet=1 its output goes to check_output instead.
check_run() {
    check_output=""
    if [ "$check_quiet" = 1 ]; then check_output=$("$@" 2>&1); else "$@"; fi
}

check() {
    local name=$1
    shift
    if check_run "$@"; then
        checks_passed+=("$name")
        echo "$check_pass_mark$name"
    else
        checks_failed+=("$name")
        echo "$check_fail_mark$name"
        [ -z "$check_output" ] || sed 's/^/    /' <<<"$check_output"
    fi
}

checks_summary() {
    echo "${#checks_passed[@]} passed, ${#checks_failed[@]} failed"
    [ ${#checks_failed[@]} -eq 0 ]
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
