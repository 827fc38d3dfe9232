#!/bin/sh
# The program as a user sees it on a real X server: velk /Q on the start
# example under Xvfb with a window manager, with no input at all. Pictures
# of the edit window taken a while apart must differ (the trains move, the
# scenery is animated), and so must those of the status window (the clock).
#
#   live_window.sh VELK X_SHOTS OUTDIR
#
# Exit status 77 (skipped) when no X server or window manager is installed.
set -u
abs() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$(pwd)" "$1" ;; esac; }
velk=$(abs "$1")
shots=$(abs "$2")
out=$(abs "$3")

if [ -z "${VELK_IN_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1 ||
     ! command -v xwininfo >/dev/null 2>&1; then
    echo "xvfb-run, openbox or xwininfo missing (tools/setup-debian.sh installs them): skipped"
    exit 77
  fi
  # The offscreen platform of the other GUI tests hides how windows are
  # presented: this test runs on the X server.
  exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY VELK_IN_XVFB=1 \
    xvfb-run -a -s "-screen 0 1600x1000x24" sh "$0" "$@"
fi

mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d)
wm_pid=
velk_pid=
finish() {
  [ -n "$velk_pid" ] && kill "$velk_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

export XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work"
chmod 700 "$work"

openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up when it has claimed the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "the window manager did not start"; cat "$work/openbox.log"; exit 1; }
  sleep 0.1
done

cd "$work" || exit 1
"$velk" /Q "/I=$work/velk.ini" >"$work/velk.log" 2>&1 &
velk_pid=$!

# The window id of a top-level window by its title.
window_id() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": (\"velk\"" | head -1 | awk '{print $1}'
}
edit=
status=
i=0
while [ -z "$edit" ] || [ -z "$status" ]; do
  i=$((i + 1))
  if [ $i -gt 300 ] || ! kill -0 "$velk_pid" 2>/dev/null; then
    echo "velk did not open its windows"
    cat "$work/velk.log"
    xwininfo -root -tree
    exit 1
  fi
  sleep 0.1
  edit=$(window_id "velk [1]")
  status=$(window_id "velk")
done
# Let the views settle (the graphics of the zoom load on first use).
sleep 3

failed=0
echo "the whole screen:"
"$shots" --window root --count 1 --out "$out/screen" || failed=1
echo "the edit window $edit, no input:"
"$shots" --window "$edit" --count 4 --interval 1500 --out "$out/edit" --min-changed 20 || failed=1
echo "the status window $status, no input:"
"$shots" --window "$status" --count 2 --interval 9000 --out "$out/status" || failed=1
kill -0 "$velk_pid" 2>/dev/null || { echo "velk ended"; cat "$work/velk.log"; failed=1; }
[ $failed -eq 0 ] && echo "the windows change on their own"
exit $failed
