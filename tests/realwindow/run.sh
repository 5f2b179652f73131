#!/usr/bin/env bash
# The real program in a real X server, driven as a person would with xdotool: choose the drive,
# search, highlight a line, delete its file, ask for help with F1 and close it with Esc, exit. Every step waits for a condition.
# Usage: run.sh PROGRAM (run under xvfb-run; the CTest entry does that).
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
mkdir -p "$tree/a" "$tree/b"
echo one > "$tree/a/dup.txt"
echo two > "$tree/b/dup.txt"

name=realwindow
. "$here/steps.sh"
status_digest() { xwd -id "$main" -silent | python3 "$here/xwdrows.py" -18 -3; }

QT_QPA_PLATFORM=xcb TWINLIST_DRIVES="c=$tree" "$program" --help "$tree/Photos/list.twl" -platform offscreen &  # the command line is ignored
pid=$!
wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
main=$(window '^Twinlist - Twinlist$')
sleep 0.5
idle=$(status_digest)

# The view: below the menu bar and toolbar, left part of the window.
choose_first_drive

xdotool mousemove 300 200 click 1
xdotool key ctrl+s
wait_for "the result text" bash -c "[ \"\$(xwd -id $main -silent | python3 $here/xwdrows.py -18 -3)\" != '$idle' ]"

delete_first_line
wait_for "a file to go" bash -c "[ ! -e '$tree/a/dup.txt' ] || [ ! -e '$tree/b/dup.txt' ]"
[ -e "$tree/a/dup.txt" ] || [ -e "$tree/b/dup.txt" ] || fail "both files went"

# The help file lies beside the program in the build tree.
xdotool mousemove $((X + 40)) $((Y + 52)) click 1
xdotool key F1
wait_for "the help window" xdotool search --onlyvisible --name '^Twinlist Help$'
xdotool key Escape
wait_for "the help window to close" bash -c "! xdotool search --onlyvisible --name '^Twinlist Help\$'"

exit_program
echo "realwindow: passed"
