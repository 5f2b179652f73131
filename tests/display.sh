#!/usr/bin/env bash
# Without a display that answers, the program says so in one line and ends with status 1, never
# an abort: no display at all, a dead X server, a dead Wayland socket.
set -uo pipefail
program="$1"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
touch "$runtime/wayland-dead" # a socket path nobody listens on
status=0
check() {
    local what="$1"; shift
    local out rc
    out=$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" "$@" "$program" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -ne 1 ] || [ "$(printf '%s\n' "$out" | grep -c '^twinlist: ')" -ne 1 ]; then
        echo "display: $what: status $rc, said: $out" >&2
        status=1
    else
        echo "display: $what: $out"
    fi
}
check "no display set"
check "a dead X display" DISPLAY=:97
check "a dead Wayland socket" WAYLAND_DISPLAY=wayland-dead
check "both dead" WAYLAND_DISPLAY=wayland-dead DISPLAY=:97
exit $status
