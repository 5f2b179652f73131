#!/usr/bin/env bash
# On a Wayland desktop the program runs natively: a headless Weston, the program started with
# only WAYLAND_DISPLAY to go by, its main window up and Qt's Wayland platform in use.
# Usage: wayland.sh PROGRAM
set -uo pipefail
program="$1"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'kill "$app" "$weston" 2>/dev/null; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 > "$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do
    [ -S "$runtime/wayland-test" ] && break
    sleep 0.1
done
[ -S "$runtime/wayland-test" ] || { echo "wayland: weston did not start"; cat "$runtime/weston.log"; exit 1; }
env -u QT_QPA_PLATFORM -u DISPLAY WAYLAND_DISPLAY=wayland-test TWINLIST_DRIVES="c=$runtime" "$program" &
app=$!
for _ in $(seq 100); do
    grep -q "libqwayland" "/proc/$app/maps" 2>/dev/null && break
    sleep 0.1
done
sleep 1
kill -0 "$app" 2>/dev/null || { echo "wayland: the program ended"; exit 1; }
grep -q "libqwayland" "/proc/$app/maps" || { echo "wayland: Qt's Wayland platform is not in use"; exit 1; }
echo "wayland: running natively on Wayland"
