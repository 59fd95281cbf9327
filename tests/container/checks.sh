# The checks' bookkeeping, shared by the scripts that run inside the test trees: check NAME CMD...
# runs CMD and prints one line for it; checks_summary prints "N passed, N failed" and fails when
# any check did.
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
