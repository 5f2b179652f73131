#!/usr/bin/env bash
# The real window at a scale of 2 on a screen 1280 pixels wide and 800 high (run under xvfb-run
# with that screen): it opens within the screen, status bar included.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
name=scale
. "$here/steps.sh"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 TWINLIST_DRIVES="c=/tmp" "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
main=$(window '^Twinlist - Twinlist$')
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "scale: the window at a scale of 2: $WIDTH by $HEIGHT at $X,$Y on a 1280 by 800 screen"
[ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 800 ] || fail "the window does not fit the screen"
exit_program
echo "scale: passed"
