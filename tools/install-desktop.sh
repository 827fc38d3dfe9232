#!/usr/bin/env bash
# Makes velk known to the desktop of the current user: the desktop entry
# (menus, "Open with"), the layout file type *.nt3 and *.nt2 (file managers
# open layouts with velk) and velk as their default program.
set -euo pipefail
bin="$(cd "$(dirname "$0")/.." && pwd)/build/bin"
[ -f "$bin/velk.desktop" ] || { echo "build velk first (tools/run.sh)"; exit 1; }
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/mime/packages"
cp "$bin/velk.desktop" "$data/applications/velk.desktop"
cp "$bin/velk-mime.xml" "$data/mime/packages/velk.xml"
command -v update-mime-database >/dev/null && update-mime-database "$data/mime"
command -v update-desktop-database >/dev/null && update-desktop-database "$data/applications"
command -v xdg-mime >/dev/null && xdg-mime default velk.desktop application/x-velk-layout
echo "velk is installed for the desktop: layouts (*.nt3) open with it."
