#!/bin/bash
# The package installed into a fresh Debian tree, as a new user would: apt install, Setup's
# --version, the runner's manual, one update with a task, purge. Runs as root inside the tree
# (scripts/debian13_test.sh), with the package's path as its argument. Prints one line per check
# and "N passed, N failed" at the end.
set -u
deb=$1
. "$(dirname "$0")/../checks.sh"

as_user() { runuser -u tester -- env -i HOME=/home/tester PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }

apt-get update -q >/tmp/apt.log 2>&1
# man-db for "man tidewake": a fresh install from Debian's installer has it; debootstrap's
# minimal tree does not.
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" man-db >>/tmp/apt.log 2>&1
check "apt install ./$(basename "$deb") man-db" installed tidewake
dpkg-query -W -f='${db:Status-Abbrev}${Package} ${Version}\n' tidewake at 'libqt6core6*' libstdc++6 libc6 |
    sed -n 's/^ii  */    /p'
useradd -m -u 1000 -s /bin/bash tester
# atd in the foreground, as Debian's unit starts it; it ends with the tree's processes.
/usr/sbin/atd -f &

check "tidewake-setup --version" test "$(as_user tidewake-setup --version)" = "Setup $(dpkg-query -W -f='${Version}' tidewake)"
check "man tidewake shows the runner's manual" \
    bash -c "runuser -u tester -- env -i HOME=/home/tester PATH=/usr/bin:/bin MANWIDTH=80 MANPAGER=cat man tidewake 2>&1 | col -bx | grep -Eq '^ +tidewake +- the runner of Tidewake'"

home=/home/tester/.local/share/tidewake
as_user tidewake update
check "a first update makes the install folder with a link to the runner" \
    test "$(readlink "$home/Tidewake.exe")" = /usr/lib/tidewake/Tidewake.exe
at_hour=$(date -d '+3 hours' +%-H)
as_user bash -c "printf '[Settings]\r\nNumberOfTimes = 1\r\n\r\n\r\n[0]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n5 = 1\r\n6 = 1\r\nPath = \\\\bin\\\\true\r\nArg = \r\nHour = $at_hour\r\nMinute = 0\r\nPeriod = 0\r\nRepetition = 0\r\n' >$home/settings.ini && chmod 600 $home/settings.ini"
as_user tidewake update
check "tidewake update with one task ends with 0" test $? -eq 0
check "one at job stands" test "$(as_user atq | wc -l)" -eq 1
as_user atq | sed 's/^/    /'

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tidewake >>/tmp/apt.log 2>&1
check "apt purge tidewake" test ! -e /var/lib/dpkg/info/tidewake.list
check "the purge leaves the user's install folder and tasks" test -s "$home/settings.ini"
check "the programs are gone" test ! -e /usr/lib/tidewake

checks_summary
