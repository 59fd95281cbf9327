#!/usr/bin/env bash
# Installs what is missing, builds, prepares the install folder, re-plans the wake-up from its
# settings.ini and opens Setup. Without a display Setup shows its screen over VNC instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF -DTIDEWAKE_BENCHMARKS=OFF -DTIDEWAKE_WERROR=ON >/dev/null
cmake --build build --target Tidewake Setup tidewake-msgbox

home=$(install_folder)
mkdir -p "$home"
chmod 700 "$home"
install -m 755 build/bin/Tidewake.exe "$home/Tidewake.exe"
install -m 755 build/bin/Setup.exe "$home/Setup.exe"
install -m 644 build/bin/tidewake-msgbox.so "$home/"
install -m 644 setup/icons/tidewake-48.png "$home/tidewake.png"

# A menu entry for Setup, with the program's icon.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
cat >"$applications/tidewake-setup.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Setup Tidewake
Comment=Open programs at set times of the day
Exec="$home/Setup.exe"
Icon=$home/tidewake.png
Terminal=false
Categories=Utility;
ENTRY

ensure_atd
"$home/Tidewake.exe" update
echo "Tidewake is installed in $home."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$home/Setup.exe"
fi
echo "No display here: Setup shows its screen over VNC. Connect a VNC viewer to port 5900 of this"
echo "machine (for example: vncviewer localhost:5900); Ctrl+C ends Setup."
QT_QPA_PLATFORM=vnc:size=480x640 exec "$home/Setup.exe"
