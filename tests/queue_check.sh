#!/bin/sh
# Runs after every other test: fails, naming them, when the at queue holds wake-ups that this
# build's tests registered for an install folder that is gone. Such a job would start a runner
# later, on the user's own machine, for nothing. Only folders whose name carries this build's tag
# count, so the jobs of another checkout's tests, running at the same time, are never named.
set -eu

tag=$1 # the tag in the names of this build's test folders
prefix="${TMPDIR:-/tmp}/tidewake-test-$tag"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

atq | awk '{print $1}' >"$work/listed"
[ -s "$work/listed" ] || exit 0
# One reading of every job; a job that ends meanwhile is named on stderr and left out. at gives
# up when a spool file vanishes while it looks (another run's job removed or run): then it reads
# again.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    # shellcheck disable=SC2046 # one word per job number
    at -c $(cat "$work/listed") >"$work/scripts" 2>"$work/missing" && break
    grep -qv '^Cannot find jobid [0-9]*$' "$work/missing" || break
    if [ "$attempt" -eq 10 ]; then
        echo "at -c cannot read the queue:" >&2
        cat "$work/missing" >&2
        exit 1
    fi
    sleep 0.1
done
sed -n 's/^Cannot find jobid \([0-9]*\)$/\1/p' "$work/missing" | sort >"$work/gone"
sort "$work/listed" | comm -23 - "$work/gone" >"$work/present.sorted"
grep -Fxf "$work/present.sorted" "$work/listed" >"$work/present" || true

# Each script starts with at's preamble ("#!/bin/sh", then "# atrun uid="); the record of a
# Tidewake wake-up is the first "# Tidewake notification" line and the comment lines after it.
awk -v prefix="$prefix" '
    FNR == NR { job[++jobs] = $1; next }
    /^# atrun uid=/ && last == "#!/bin/sh" { n++; marker = 0; done = 0; home = ""; start = "" }
    { last = $0 }
    done { next }
    $0 == "# Tidewake notification" { marker = 1; next }
    marker && /^# home: / { home = substr($0, 9); next }
    marker && /^# start: / { start = substr($0, 10); next }
    marker && !/^# / {
        done = 1
        if (index(home, prefix) == 1) print job[n] "\t" home "\t" start
    }
' "$work/present" "$work/scripts" >"$work/ours"

status=0
while IFS="$(printf '\t')" read -r job home start; do
    [ -e "$home" ] && continue # a test still working there
    echo "at job $job (start $start) was left for $home, which no longer exists (atrm $job)" >&2
    status=1
done <"$work/ours"
exit "$status"
