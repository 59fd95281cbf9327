#!/usr/bin/env bash
# Checks a Debian package of Tidewake (scripts/package.sh --check passes the one it built):
# lintian, the control fields, the files and their modes, and that the programs start from the
# unpacked tree. Nothing is installed onto this machine; the programs run with TIDEWAKE_HOME in
# a temporary folder. Prints one line a check and a summary; exits 1 when a check fails. Runs as
# root or as an ordinary user, on Debian 12 or 13.
set -uo pipefail
# ldconfig lives in /sbin, which is on root's PATH only.
PATH=$PATH:/usr/sbin:/sbin

deb=${1:?usage: tests/package_check.sh PACKAGE.deb}
[ -f "$deb" ] || { echo "no such package: $deb" >&2; exit 2; }
deb=$(realpath "$deb")
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Tidewake VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
programs=usr/lib/tidewake

# check NAME COMMAND...: runs the command; its output is shown only when it fails.
check_quiet=1 check_pass_mark="PASS " check_fail_mark="FAIL "
. tests/checks.sh

# --- lintian, pedantic and with its notes: no tag but the two that CPack's ldconfig calls bring
# (packaging/CMakeLists.txt tells why they stay).
lintian_out=$(lintian --display-info --pedantic --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges')
echo "lintian --display-info --pedantic:"
if [ -n "$lintian_out" ]; then sed 's/^/    /' <<<"$lintian_out"; else echo "    (nothing)"; fi
only_known_lintian_tags() {
    local unknown
    unknown=$(grep -v -x -e 'W: tidewake: maintscript-calls-ldconfig \[postinst\]' \
        -e 'W: tidewake: maintscript-calls-ldconfig \[postrm\]' \
        -e 'W: tidewake: maintscript-calls-ldconfig postinst' \
        -e 'W: tidewake: maintscript-calls-ldconfig postrm' <<<"$lintian_out" | grep -v '^$')
    [ -z "$unknown" ] || { echo "$unknown"; return 1; }
}
check "lintian --display-info --pedantic: no tag but maintscript-calls-ldconfig" only_known_lintian_tags

# --- control fields.
field() { dpkg-deb -f "$deb" "$1"; }
control_fields() {
    local arch maintainer
    arch=$(dpkg --print-architecture)
    [ "$(field Package)" = tidewake ] || { echo "Package: $(field Package)"; return 1; }
    [ "$(field Version)" = "$version" ] || { echo "Version: $(field Version), project $version"; return 1; }
    [ "$(field Architecture)" = "$arch" ] || { echo "Architecture: $(field Architecture)"; return 1; }
    [ "$(field Section)" = utils ] || { echo "Section: $(field Section)"; return 1; }
    [ "$(field Priority)" = optional ] || { echo "Priority: $(field Priority)"; return 1; }
    maintainer=$(field Maintainer)
    [[ "$maintainer" =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\.[a-z]+\>$ ]] ||
        { echo "Maintainer: $maintainer"; return 1; }
    # xdg-utils opens documents; Qt's translations and its Wayland plug-in serve Setup, and a font
    # with Chinese and Japanese its zh_CN and ja texts (one of two, each covering both).
    local recommended
    recommended=$(field Recommends | tr ',' '
' | sed 's/^ *//; s/ *$//' | sort | tr '
' ';')
    [ "$recommended" = "fonts-noto-cjk | fonts-droid-fallback;qt6-translations-l10n;qt6-wayland;xdg-utils;" ] ||
        { echo "Recommends: $(field Recommends)"; return 1; }
    # A synopsis and a long description of more than one line.
    [ "$(field Description | wc -l)" -ge 3 ] || { field Description; return 1; }
}
check "control fields (name, version, architecture, section, maintainer...)" control_fields

depends_names() { field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (:].*//'; }
# The libraries' packages by the names of either release: Debian 13 renamed those whose interface
# has a time_t in it (libqt6core6 became libqt6core6t64).
depends_named() {
    local names missing=()
    names=$(depends_names)
    for pkg in 'at' 'libqt6widgets6(t64)?' 'libqt6gui6(t64)?' 'libqt6core6(t64)?' 'libstdc\+\+6' 'libc6'; do
        grep -Eqx "$pkg" <<<"$names" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] || { echo "Depends: $(field Depends)"; echo "missing: ${missing[*]}"; return 1; }
}
check "Depends names at, Qt 6 and the C++ libraries" depends_named

# Every library an ELF file of the package needs comes from a package it depends on: what
# dpkg-shlibdeps should have found, checked against this machine's owners of those libraries.
elf_files() { find "$tree" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF" && echo "$1"' _ {} \;; }
needed_libraries_depended_on() {
    local names soname path owner bad=0
    names=$(depends_names)
    for elf in $(elf_files); do
        for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            path=$(ldconfig -p | awk -v s="$soname" '$1 == s { print $NF; exit }')
            [ -n "$path" ] || { echo "${elf#"$tree"/} needs $soname, not on this machine"; bad=1; continue; }
            owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -1 | sed 's/[:,].*//') ||
                owner=""
            [ -z "$owner" ] && owner=$(dpkg -S "$path" 2>/dev/null | head -1 | sed 's/[:,].*//')
            if ! grep -qx "$owner" <<<"$names"; then
                echo "${elf#"$tree"/} needs $soname from ${owner:-?}, not in Depends"
                bad=1
            fi
        done
    done
    return $bad
}
check "each library the programs need comes from a package in Depends" needed_libraries_depended_on

# --- the files, their kinds and modes: exactly these, owned by root.
expected_listing() {
    cat <<LIST
d rwxr-xr-x usr/
d rwxr-xr-x usr/bin/
l rwxrwxrwx usr/bin/tidewake -> ../lib/tidewake/Tidewake.exe
l rwxrwxrwx usr/bin/tidewake-setup -> ../lib/tidewake/Setup.exe
d rwxr-xr-x usr/lib/
d rwxr-xr-x usr/lib/tidewake/
- rwxr-xr-x usr/lib/tidewake/Setup.exe
- rwxr-xr-x usr/lib/tidewake/Tidewake.exe
- rw-r--r-- usr/lib/tidewake/tidewake-msgbox.so
d rwxr-xr-x usr/share/
d rwxr-xr-x usr/share/applications/
- rw-r--r-- usr/share/applications/tidewake-setup.desktop
d rwxr-xr-x usr/share/doc/
d rwxr-xr-x usr/share/doc/tidewake/
- rw-r--r-- usr/share/doc/tidewake/README.md
- rw-r--r-- usr/share/doc/tidewake/changelog.gz
- rw-r--r-- usr/share/doc/tidewake/copyright
LIST
    for size in 16 32 48; do
        echo "d rwxr-xr-x usr/share/icons/"
        echo "d rwxr-xr-x usr/share/icons/hicolor/"
        echo "d rwxr-xr-x usr/share/icons/hicolor/${size}x${size}/"
        echo "d rwxr-xr-x usr/share/icons/hicolor/${size}x${size}/apps/"
        echo "- rw-r--r-- usr/share/icons/hicolor/${size}x${size}/apps/tidewake.png"
    done
    cat <<LIST
d rwxr-xr-x usr/share/man/
d rwxr-xr-x usr/share/man/man1/
- rw-r--r-- usr/share/man/man1/tidewake.1.gz
- rw-r--r-- usr/share/man/man1/tidewake-setup.1.gz
d rwxr-xr-x usr/share/tidewake/
- rw-r--r-- usr/share/tidewake/language-template.ini
d rwxr-xr-x usr/share/tidewake/languages/
LIST
    # Setup's shipped languages, one file each.
    for language in setup/languages/*.ini; do
        echo "- rw-r--r-- usr/share/tidewake/languages/${language##*/}"
    done
}
# dpkg-deb -c as "kind mode path[ -> target]", only entries owned by root/root.
actual_listing() {
    dpkg-deb -c "$deb" | awk '{
        owner = $2; kind = substr($1, 1, 1); mode = substr($1, 2)
        path = $6; sub(/^\.\//, "", path)
        line = kind " " mode " " path
        for (i = 7; i <= NF; i++) line = line " " $i
        if (owner != "root/root") line = line " (owner " owner ")"
        print line
    }' | grep -v '^d rwxr-xr-x $'
}
files_as_expected() {
    diff <(expected_listing | sort -u) <(actual_listing | sort -u)
}
check "the files, links and folders, with Debian's modes (diff: - expected, + in the package)" files_as_expected

programs_stripped() {
    local bad=0 kind
    for elf in $(elf_files); do
        kind=$(file -b "$elf")
        if [[ "$kind" == *"not stripped"* || "$kind" != *stripped* ]]; then
            echo "${elf#"$tree"/}: $kind"
            bad=1
        fi
    done
    return $bad
}
check "the programs and the module are stripped" programs_stripped

libraries_resolve() {
    local out bad=0
    for elf in "$tree/$programs/Tidewake.exe" "$tree/$programs/Setup.exe" "$tree/$programs/tidewake-msgbox.so"; do
        out=$(ldd "$elf" 2>&1)
        if grep -q "not found" <<<"$out"; then
            echo "${elf#"$tree"/}:"
            grep "not found" <<<"$out"
            bad=1
        fi
    done
    return $bad
}
check "every library of the programs and the module resolves here" libraries_resolve

# --- the programs start from the unpacked tree and touch nothing of the user's.
home=$work/home
run_clean() { env -u DISPLAY -u WAYLAND_DISPLAY TIDEWAKE_HOME="$home" "$@"; }
expect_output() {
    local expected=$1 out
    shift
    out=$(run_clean "$@") || { echo "$* ended with status $?"; echo "$out"; return 1; }
    grep -q -- "$expected" <<<"$out" || { echo "$* printed:"; echo "$out"; return 1; }
    [ ! -e "$home" ] || { echo "$* made $home"; return 1; }
}
check "Tidewake.exe --version (installed tree)" expect_output "^Tidewake $version\$" "$tree/$programs/Tidewake.exe" --version
check "Tidewake.exe --help (installed tree)" expect_output "^Usage: Tidewake.exe VERB" "$tree/$programs/Tidewake.exe" --help
check "tidewake-setup --version (through the link)" expect_output "^Setup $version\$" "$tree/usr/bin/tidewake-setup" --version
check "tidewake-setup --help (through the link)" expect_output "^Usage: Setup.exe" "$tree/usr/bin/tidewake-setup" --help
check "tidewake --version (through the link)" expect_output "^Tidewake $version\$" "$tree/usr/bin/tidewake" --version
# Started through its link on the PATH, the runner still finds its own folder: the install folder
# it makes on its first start links the programs themselves. "message" plans nothing and asks
# at nothing; without a display its box is a line on standard error.
runner_through_link_finds_its_folder() {
    local folder=$work/through-link out
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY TIDEWAKE_HOME="$folder" "$tree/usr/bin/tidewake" message 2>&1) ||
        { echo "tidewake message ended with status $?: $out"; return 1; }
    [ "$(readlink "$folder/Tidewake.exe")" = "$tree/$programs/Tidewake.exe" ] &&
        [ "$(readlink "$folder/Setup.exe")" = "$tree/$programs/Setup.exe" ] ||
        { echo "$out"; ls -l "$folder"; return 1; }
}
check "tidewake (through the link) links the install folder to the programs" runner_through_link_finds_its_folder

# --- the manual pages render without a warning, and name what they document.
man_page_renders() {
    local page=$1 name=$2 warnings text
    gzip -t "$page" || return 1
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings"; return 1; }
    text=$(MANWIDTH=80 man -l "$page" 2>&1 | col -bx)
    grep -q "^NAME" <<<"$text" && grep -Eq "^ *$name +- " <<<"$text" || { echo "$text" | head -20; return 1; }
    for word in TIDEWAKE_HOME TIDEWAKE_ROOT settings.ini --version "/usr/lib/tidewake/"; do
        grep -qF -- "$word" <<<"$text" || { echo "does not mention $word"; return 1; }
    done
}
check "man page tidewake(1) renders" man_page_renders "$tree/usr/share/man/man1/tidewake.1.gz" tidewake
check "man page tidewake-setup(1) renders" man_page_renders "$tree/usr/share/man/man1/tidewake-setup.1.gz" tidewake-setup
# (runner_tests hold both pages to the runner's verbs and the kept files.)
runner_page_documents_status_and_log() {
    local text
    text=$(MANWIDTH=80 man -l "$tree/usr/share/man/man1/tidewake.1.gz" 2>/dev/null | col -bx)
    for word in "journalctl -t tidewake" "EXIT STATUS"; do
        grep -qF -- "$word" <<<"$text" || { echo "does not mention $word"; return 1; }
    done
}
check "tidewake(1) documents the exit status and log" runner_page_documents_status_and_log

# --- the menu entry runs a command the package puts on the PATH, with an icon it ships.
desktop_entry() {
    local entry=$tree/usr/share/applications/tidewake-setup.desktop exec icon size
    if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || return 1; fi
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -L "$tree/usr/bin/$exec" ] && [ -x "$tree/usr/bin/$exec" ] || { echo "Exec=$exec is not in usr/bin"; return 1; }
    icon=$(sed -n 's/^Icon=//p' "$entry")
    for size in 16 32 48; do
        file -b "$tree/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" | grep -q "PNG image data, $size x $size," ||
            { echo "Icon=$icon: no ${size}x$size PNG"; return 1; }
    done
    grep -qx "Name=Setup Tidewake" "$entry" && grep -qx "Terminal=false" "$entry" &&
        grep -qx "Categories=Utility;" "$entry" || { cat "$entry"; return 1; }
}
check "desktop entry: valid, its command and icon are in the package" desktop_entry

# --- the changelog belongs to this version; the copyright file is machine-readable MIT.
changelog_matches() {
    local top
    top=$(dpkg-parsechangelog -l "$tree/usr/share/doc/tidewake/changelog.gz" -S Version) || return 1
    [ "$top" = "$(field Version)" ] || { echo "changelog $top, package $(field Version)"; return 1; }
}
check "changelog.gz parses and names the package's version" changelog_matches
copyright_mit() {
    local c=$tree/usr/share/doc/tidewake/copyright
    head -1 "$c" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" &&
        grep -qx "License: MIT" "$c" && grep -q "^Copyright: 2026 the Tidewake developers" "$c" &&
        grep -q "Permission is hereby granted, free of charge" "$c" || { cat "$c"; return 1; }
}
check "copyright is in Debian's machine-readable format, naming MIT" copyright_mit

echo
echo "Package checks: ${#checks_passed[@]} passed, ${#checks_failed[@]} failed ($deb)"
for name in "${checks_failed[@]}"; do echo "  failed: $name"; done
[ ${#checks_failed[@]} -eq 0 ]
