#!/bin/bash
# The runner's wake alarm against a real systemd user manager. Runs inside the test container
# (scripts/container_test.sh) as an ordinary user whose manager runs, with the built programs in
# the folder of the first argument. Prints one line per check and "N passed, N failed" at the end.
set -u
bin=$1
. "$(dirname "$0")/../checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where the kernel refuses the runner's timer (this one has no real-time clock; an older systemd
# gives its user managers no right to wake the machine), this systemd-run passes everything on
# but WakeSystem=yes, and notes the words it was given, to show the rest of the alarm at work.
mkdir "$work/nowake"
cat >"$work/nowake/systemd-run" <<'WRAP'
#!/bin/bash
printf '%s\n' "$@" >>"$NOWAKE_LOG"
words=()
for word in "$@"; do
    [ "$word" = --timer-property=WakeSystem=yes ] || words+=("$word")
done
exec /usr/bin/systemd-run "${words[@]}"
WRAP
chmod +x "$work/nowake/systemd-run"
export NOWAKE_LOG=$work/nowake.log

# A private install folder with one task every day at the given hour and minute.
new_install() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    ln -s "$bin/Tidewake.exe" "$home/Tidewake.exe"
    echo "$home"
}

set_task() { # home hour minute
    printf '[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\nPath = \\bin\\true\r\nArg = \r\nHour = %d\r\nMinute = %d\r\nPeriod = 0\r\nRepetition = 0\r\n' \
        "$2" "$3" >"$1/settings.ini"
    chmod 600 "$1/settings.ini"
}

runner() { # home verb [env words...]
    local home=$1 verb=$2
    shift 2
    env TIDEWAKE_HOME="$home" "$@" "$home/Tidewake.exe" "$verb" </dev/null >"$work/out" 2>&1
}

# The wake alarm timers of the user manager, or with an argument the timers of that kind.
timers() {
    systemctl --user list-units --all --no-legend --plain "tidewake-${1:-wake}-*.timer" |
        awk '{print $1}'
}

calendar() { systemctl --user show "$1" --property=TimersCalendar --value; }

at_jobs() { atq | wc -l; }

# A start three hours from now (the next run of a task at that minute), and the UTC calendar the
# alarm should carry: one minute before it.
now=$(date +%s)
start=$((now + 3 * 3600))
hour=$(date -d "@$start" +%-H)
minute=$(date -d "@$start" +%-M)
start=$(date -d "$(date -d "@$start" '+%Y-%m-%d %H:%M'):00" +%s)
start_text=$(date -d "@$start" '+%Y-%m-%d %H:%M')
wake_calendar=$(date -u -d "@$((start - 60))" '+%Y-%m-%d %H:%M:%S UTC')

# What this systemd and this kernel make of WakeSystem=yes. systemd 254 and later give the user
# manager of a local user CAP_WAKE_ALARM (pam_systemd's default ambient set, which user@.service
# passes on); the kernel then arms the alarm clock only where a real-time clock can wake the
# machine. Older ones give the manager no such right, and the kernel refuses it first.
systemd_version=$(systemctl --version | awk 'NR == 1 { print $2 }')
# This user's systemd (the tree has no pgrep).
manager_pid=$(for p in /proc/[0-9]*; do
    [ -O "$p" ] && [ "$(cat "$p/comm" 2>/dev/null)" = systemd ] && echo "${p#/proc/}"
done | head -1)
manager_holds_wake_alarm() { # CAP_WAKE_ALARM is capability 35
    local effective
    effective=$(awk '/^CapEff:/ { print $2 }' "/proc/$manager_pid/status") && [ -n "$effective" ] &&
        (((0x$effective >> 35) & 1))
}
manager_lacks_wake_alarm() {
    [ -r "/proc/$manager_pid/status" ] && ! manager_holds_wake_alarm
}
has_rtc() { compgen -G '/sys/class/rtc/rtc*' >/dev/null; }
# What the user manager logged of this install's timer since the given time.
manager_said() { # since
    journalctl --since "@$1" _PID="$manager_pid" --no-pager -o cat 2>/dev/null | grep -F tidewake-wake-
}
if [ "$systemd_version" -lt 254 ]; then
    expected=systemd-too-old
    why="this systemd keeps wake alarms from users (254 and later allow them) (systemd $systemd_version)"
elif has_rtc; then
    expected=""
else
    expected=no-clock
    why="the machine has no real-time clock that can wake it (systemd $systemd_version)"
fi

echo "== WakeSystem=yes on systemd $systemd_version, $(has_rtc || echo "no ")real-time clock: ${expected:-armed}"
a=$(new_install)
set_task "$a" "$hour" "$minute"
since=$(date +%s)
runner "$a" update
check "update ends with 0" test $? -eq 0
check "the at job stands" test "$(at_jobs)" -eq 1
if [ "$systemd_version" -lt 254 ]; then
    check "the user manager does not hold CAP_WAKE_ALARM" manager_lacks_wake_alarm
else
    check "the user manager holds CAP_WAKE_ALARM" manager_holds_wake_alarm
fi
if [ -z "$expected" ]; then
    check "one timer, armed" test "$(timers | wc -l)" -eq 1
    check "the log tells when the machine wakes" \
        log_has "$since" "for the start at $start_text: systemd user timer"
else
    check "no timer is left behind" test -z "$(timers)"
    check "the log tells why there is no wake alarm" \
        log_has "$since" "no wake alarm for the start at $start_text: $why"
    check "the install folder remembers the refusal" grep -qx "none $expected" "$a/.wake-alarm"
fi
echo "    the user manager of the timer: $(manager_said "$since" | head -3 | paste -sd '|')"
if [ "$expected" = no-clock ]; then
    # The manager holds the right, so the refusal is the kernel's: without a real-time clock it
    # knows no alarm clock at all. (It answers so before it looks at the right, which is why an
    # older systemd's manager, without the right, meets the same words on this machine.)
    check "the kernel has no alarm clock for it: Operation not supported" \
        eval 'manager_said "$since" | grep -q "Failed to .*: Operation not supported"'
fi
runner "$a" stop

# Setup's notice at start names the same reason: after the runner's refusal (from its record),
# and in an install folder where no runner has armed anything yet (from what it finds itself).
# Offscreen the box waits for ever; the notice file says which reason it told.
setup_told() { # home
    local home=$1 setup
    ln -sf "$bin/Setup.exe" "$home/Setup.exe"
    rm -f "$home/.wake-notice"
    env TIDEWAKE_HOME="$home" QT_QPA_PLATFORM=offscreen "$home/Setup.exe" </dev/null >"$work/setup.out" 2>&1 &
    setup=$!
    for _ in $(seq 100); do
        [ -s "$home/.wake-notice" ] && break
        kill -0 "$setup" 2>/dev/null || break
        sleep 0.1
    done
    kill "$setup" 2>/dev/null
    wait "$setup" 2>/dev/null
    cat "$home/.wake-notice" 2>/dev/null
}
if ldd "$bin/Setup.exe" | grep -q "not found"; then
    echo "(Setup's libraries are not in this tree: its notice is not checked)"
else
    check "Setup tells ${expected:-nothing} after the runner's refusal" test "$(setup_told "$a")" = "$expected"
    c=$(new_install)
    check "Setup tells ${expected:-nothing} in a new install folder" test "$(setup_told "$c")" = "$expected"
fi

echo "== an alarm the manager takes: its calendar, its replacement, its removal"
export PATH="$work/nowake:$PATH"
since=$(date +%s)
runner "$a" update
check "update ends with 0" test $? -eq 0
check "one timer" test "$(timers | wc -l)" -eq 1
unit=$(timers)
check "its calendar is a minute before the start ($wake_calendar)" \
    grep -qF "OnCalendar=$wake_calendar ;" <<<"$(calendar "$unit")"
check "it is accurate to the second" \
    test "$(systemctl --user show "$unit" --property=AccuracyUSec --value)" = 1s
check "it was asked to wake the system" grep -qx -- "--timer-property=WakeSystem=yes" "$NOWAKE_LOG"
check "the log tells when the machine wakes" \
    log_has "$since" "for the start at $start_text: systemd user timer $unit"
replan=$(timers replan)
check "beside it, one timer that follows the time zone" test "$(wc -w <<<"$replan")" -eq 1
check "it fires on a change of time zone and of the clock" test \
    "$(systemctl --user show "$replan" --property=OnTimezoneChange --property=OnClockChange --value | paste -sd ,)" = yes,yes
check "it starts the runner's update through the install folder" \
    grep -qF "path=$a/Tidewake.exe ; argv[]=$a/Tidewake.exe update ;" \
    <<<"$(systemctl --user show "${replan%.timer}.service" --property=ExecStart --value)"

set_task "$a" "$(date -d "@$((start + 3600))" +%-H)" "$minute"
runner "$a" update
later=$(date -u -d "@$((start + 3600 - 60))" '+%Y-%m-%d %H:%M:%S UTC')
check "a re-plan replaces it: still one timer" test "$(timers | wc -l)" -eq 1
check "a re-plan replaces it: the new calendar ($later)" \
    grep -qF "OnCalendar=$later ;" <<<"$(calendar "$unit")"
runner "$a" tidecall
check "a timed start replaces it too" test "$(timers | wc -l)" -eq 1
check "one at job beside it" test "$(at_jobs)" -eq 1

b=$(new_install)
runner "$b" stop
check "another install's other word leaves it" test "$(timers)" = "$unit"

for word in stop Halt ""; do
    runner "$a" update
    runner "$a" "$word"
    check "the word '$word' removes the alarm" test -z "$(timers)"
    check "the word '$word' removes the at job" test "$(at_jobs)" -eq 0
    check "the word '$word' removes the timer that follows the time zone" test -z "$(timers replan)"
done

set_task "$a" "$hour" "$minute"
runner "$a" update
printf '[Settings]\r\nNumberOfTimes = 0\r\n' >"$a/settings.ini"
runner "$a" update
check "a plan with no run leaves no alarm" test -z "$(timers)"
check "a plan with no run leaves no timer that follows the time zone" test -z "$(timers replan)"

echo "== no manager to ask: told, and cheap"
since=$(date +%s)
set_task "$a" "$hour" "$minute"
runner "$a" update env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS
check "without a session: update ends with 0" test $? -eq 0
check "without a session: the at job stands" test "$(at_jobs)" -eq 1
check "without a session: told" log_has "$since" "the runner has no session of the user"
mkdir -m 700 "$work/runtime"
runner "$a" update env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime"
check "without a user manager: told" log_has "$since" "there is no systemd user manager"
check "without a user manager: no timer" test -z "$(timers)"
check "without a user manager: changes of the time zone are not followed, and told" \
    log_has "$since" "changes of the time zone are not followed: there is no systemd user manager"
runner "$a" stop

echo "== a late timed start: the user manager's desktop, and the runs it missed in the journal"
d=$(new_install)
# A task every minute that notes the desktop it was given.
cat >"$work/envtask.sh" <<'TASK'
#!/bin/sh
printf '%s\n' "DISPLAY=${DISPLAY-}" "XAUTHORITY=${XAUTHORITY-}" "START=${TIDEWAKE_NOTIFICATION_START-}" >"$0.tmp"
mv "$0.tmp" "$0.out"
TASK
chmod +x "$work/envtask.sh"
task_path=$(tr / '\\' <<<"$work/envtask.sh")
printf '[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\nPath = %s\r\nArg = \r\nHour = 0\r\nMinute = 0\r\nPeriod = 1\r\nRepetition = 1439\r\n' \
    "$task_path" >"$d/settings.ini"
chmod 600 "$d/settings.ini"
runner "$d" update env DISPLAY=:0 XAUTHORITY=/tmp/xauth-old
job=$(for j in $(atq | awk '{print $1}'); do at -c "$j" | grep -qxF "# home: $d" && echo "$j"; done)
check "the plan stands" test -n "$job"
# The desktop's session, published after the plan (a new login).
systemctl --user set-environment DISPLAY=:7 XAUTHORITY=/tmp/xauth-new
# The job as atd runs it when it comes fifteen minutes late (the machine slept, atd was stopped).
late=$(date -d '-15 min' '+%Y-%m-%d %H:%M')
since=$(date +%s)
at -c "$job" | sed "s/^TIDEWAKE_NOTIFICATION_START=.*/TIDEWAKE_NOTIFICATION_START='$late:00'; export TIDEWAKE_NOTIFICATION_START/" |
    sh >/dev/null 2>&1
for _ in $(seq 50); do
    [ -e "$work/envtask.sh.out" ] && break
    sleep 0.1
done
check "the task opened on the user manager's display" grep -qx "DISPLAY=:7" "$work/envtask.sh.out"
check "with its authority" grep -qx "XAUTHORITY=/tmp/xauth-new" "$work/envtask.sh.out"
check "the task was not told the wake-up's minute" grep -qx "START=" "$work/envtask.sh.out"
check "the log says which desktop" \
    log_has "$since" "the tasks open on the desktop of the systemd user manager: DISPLAY=:7 (the wake-up had :0), XAUTHORITY=/tmp/xauth-new (the wake-up had /tmp/xauth-old)"
check "the journal names the first missed run" \
    log_has "$since" "did not start $task_path at $late: the machine was asleep or off at ${late#* }, or atd was stopped"
check "and the rest in one line" log_has "$since" "more runs of 1 task up to"
check "ten lines of their own and one for the rest" test \
    "$(journalctl -t tidewake --since "@$since" --no-pager -o cat | grep -c '^did not start')" -eq 11
systemctl --user unset-environment DISPLAY XAUTHORITY
runner "$d" stop

echo "== how late a timer accurate to the second fires"
for try in 1 2 3 4 5 6; do
    target=$(($(date +%s) + 2))
    systemd-run --user --quiet --collect --unit="tidewake-delay-$try" \
        --on-calendar="$(date -u -d "@$target" '+%Y-%m-%d %H:%M:%S UTC')" \
        --timer-property=AccuracySec=1s --timer-property=RemainAfterElapse=no \
        /bin/sh -c "date +%s.%N >'$work/fired.$try'"
    for _ in $(seq 50); do
        [ -s "$work/fired.$try" ] && break
        sleep 0.1
    done
    if [ -s "$work/fired.$try" ]; then
        echo "try $try: set for $target, fired $(awk -v t="$target" '{printf "%.3f", $1 - t}' "$work/fired.$try") s later"
    else
        echo "try $try: did not fire"
    fi
done

checks_summary
