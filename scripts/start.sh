#!/usr/bin/env bash
# Installs what is missing, builds the Debian package and installs it (as root or through sudo),
# makes sure atd runs, re-plans the wake-up from your settings.ini and opens Setup. Without a
# display Setup shows its screen over VNC instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
deb=$(scripts/package.sh | tail -n 1)
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "$(realpath "$deb")"

# An install folder from before the package held copies of the programs: the device paths (and a
# wake-up already in the at queue) should reach the installed ones, which the programs link on
# their first start. Your settings.ini, language.ini and Extensions.txt stay.
home=$(install_folder)
for old in Tidewake.exe Setup.exe tidewake-msgbox.so tidewake.png; do
    if [ -f "$home/$old" ] && [ ! -L "$home/$old" ]; then rm -f "$home/$old"; fi
done
old_entry="${XDG_DATA_HOME:-$HOME/.local/share}/applications/tidewake-setup.desktop"
if [ -f "$old_entry" ] && grep -q "^Exec=\"$home/Setup.exe\"" "$old_entry"; then rm -f "$old_entry"; fi

ensure_atd
/usr/lib/tidewake/Tidewake.exe update
echo "Tidewake is installed: Setup is \"Setup Tidewake\" in your menu, or tidewake-setup; your tasks"
echo "are in $home."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec tidewake-setup
fi
echo "No display here: Setup shows its screen over VNC. Connect a VNC viewer to port 5900 of this"
echo "machine (for example: vncviewer localhost:5900); Ctrl+C ends Setup."
QT_QPA_PLATFORM=vnc:size=480x640 exec tidewake-setup
