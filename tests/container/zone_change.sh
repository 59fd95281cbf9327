#!/bin/bash
# A change of the system's time zone moves the runner's wake-up to the new zone's local minute.
# Runs inside the test container (scripts/container_test.sh) as root, who may change the zone;
# the runner runs as the test user, whose user manager follows the change. The built programs are
# in the folder of the first argument. Prints one line per check and "N passed, N failed".
set -u
bin=$1
. "$(dirname "$0")/../checks.sh"

as_tester() {
    runuser -u tester -- env -i HOME=/home/tester PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
        XDG_RUNTIME_DIR=/run/user/1000 DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus "$@"
}

home=$(as_tester mktemp -d)
as_tester ln -s "$bin/Tidewake.exe" "$home/Tidewake.exe"
# One task, every day at 06:45.
as_tester sh -c "printf '[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\nPath = \\\\bin\\\\true\r\nArg = \r\nHour = 6\r\nMinute = 45\r\nPeriod = 0\r\nRepetition = 0\r\n' >'$home/settings.ini' && chmod 600 '$home/settings.ini'"

# The minute of this install's at job, as a clock of the given zone shows it.
job_minute() { # zone
    local job
    for job in $(as_tester atq | awk '{print $1}'); do
        as_tester at -c "$job" | grep -qxF "# home: $home" || continue
        as_tester env TZ="$1" atq | awk -v j="$job" '$1 == j { print substr($5, 1, 5) }'
    done
}
at_jobs() { as_tester atq | wc -l; }

from=$(readlink -f /etc/localtime)
echo "== a change of time zone (from ${from#/usr/share/zoneinfo/} to Asia/Tokyo)"
as_tester env TIDEWAKE_HOME="$home" "$home/Tidewake.exe" update
check "update ends with 0" test $? -eq 0
check "the wake-up is at 06:45 of the zone it was planned in" test "$(job_minute "${from#/usr/share/zoneinfo/}")" = 06:45
check "a timer follows the time zone" \
    test "$(as_tester systemctl --user list-units --no-legend --plain 'tidewake-replan-*.timer' | wc -l)" -eq 1

since=$(date +%s)
changed=$(date +%s%N)
# The way a user changes it; a tree without timedated's bus gets the link changed by hand.
timedatectl set-timezone Asia/Tokyo 2>/dev/null || ln -sf ../usr/share/zoneinfo/Asia/Tokyo /etc/localtime
moved=""
for _ in $(seq 150); do
    [ "$(job_minute Asia/Tokyo)" = 06:45 ] && moved=$((($(date +%s%N) - changed) / 1000000)) && break
    sleep 0.1
done
check "the wake-up moved to 06:45 of the new zone${moved:+ (in $moved ms)}" test -n "$moved"
check "one at job stands" test "$(at_jobs)" -eq 1
check "the log tells the new plan" log_has "$since" "planned the next start for"

as_tester env TIDEWAKE_HOME="$home" "$home/Tidewake.exe" stop >/dev/null 2>&1
check "stop removes the timer that follows the time zone" \
    test -z "$(as_tester systemctl --user list-units --all --no-legend --plain 'tidewake-replan-*.timer')"
since=$(date +%s)
timedatectl set-timezone "${from#/usr/share/zoneinfo/}" 2>/dev/null || ln -sf "$from" /etc/localtime
sleep 1
check "after stop, a change of zone plans nothing" test "$(at_jobs)" -eq 0

checks_summary
