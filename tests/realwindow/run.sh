#!/usr/bin/env bash
# The real program in a real X server, driven as a person would with xdotool: choose the drive,
# search, highlight a line, delete its file, exit. Every step waits for a condition.
# Usage: run.sh PROGRAM (run under xvfb-run; the CTest entry does that).
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
mkdir -p "$tree/a" "$tree/b"
echo one > "$tree/a/dup.txt"
echo two > "$tree/b/dup.txt"

fail() { echo "realwindow: $*" >&2; exit 1; }
# Waits up to 20 s for a command to succeed.
wait_for() {
    local what="$1"; shift
    for _ in $(seq 200); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
window() { xdotool search --onlyvisible --name "$1" | head -n 1; }
status_digest() { xwd -id "$main" -silent | python3 "$here/xwdrows.py" -18 -3; }

QT_QPA_PLATFORM=xcb TWINLIST_DRIVES="c=$tree" "$program" &
pid=$!
wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
main=$(window '^Twinlist - Twinlist$')
sleep 0.5
idle=$(status_digest)

# The view: below the menu bar and toolbar, left part of the window.
xdotool mousemove 300 200 click 1
xdotool key ctrl+d
wait_for "Select Drives" xdotool search --onlyvisible --name '^Select Drives$'
dialog=$(window '^Select Drives$')
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + 30)) $((Y + 22)) click 1 # the first entry: [-c-]
xdotool key Return
wait_for "the dialog to close" bash -c "! xdotool search --onlyvisible --name '^Select Drives$'"

xdotool mousemove 300 200 click 1
xdotool key ctrl+s
wait_for "the result text" bash -c "[ \"\$(xwd -id $main -silent | python3 $here/xwdrows.py -18 -3)\" != '$idle' ]"

# The first line, just under the toolbar.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 40)) $((Y + 52)) click 1
xdotool key ctrl+e
wait_for "the question" xdotool search --onlyvisible --name '^Twinlist$'
xdotool key Return # Yes is the default
wait_for "a file to go" bash -c "[ ! -e '$tree/a/dup.txt' ] || [ ! -e '$tree/b/dup.txt' ]"
[ -e "$tree/a/dup.txt" ] || [ -e "$tree/b/dup.txt" ] || fail "both files went"

xdotool mousemove 300 200 click 1
xdotool key alt+f
sleep 0.3
xdotool key x # Exit
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not exit"
wait "$pid" || fail "the program exited with status $?"
echo "realwindow: passed"
