#!/usr/bin/env bash
# The real window at scales where it would not fit a screen 1280 pixels wide and 800 high (run
# under xvfb-run with that screen): without a window manager it opens within the screen, status
# bar included; under a real window manager (openbox) the whole window, its title bar and
# borders as the window manager reports them (_NET_FRAME_EXTENTS), lies inside the work area.
# Exits 77 with the reason after the first part where openbox or xprop is missing.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
name=scale
. "$here/steps.sh"
pid=""
wm=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "$wm" ] || kill "$wm" 2>/dev/null || true' EXIT
screen_width=1280
screen_height=800

start_program() { # start_program SCALE
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$1" TWINLIST_DRIVES="c=/tmp" "$program" &
    pid=$!
    wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
    main=$(window '^Twinlist - Twinlist$')
}

start_program 2
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "scale: the window at a scale of 2: $WIDTH by $HEIGHT at $X,$Y on a $screen_width by $screen_height screen"
[ $((X + WIDTH)) -le $screen_width ] && [ $((Y + HEIGHT)) -le $screen_height ] ||
    fail "the window does not fit the screen"
exit_program
pid=""

command -v openbox > /dev/null || skip "needs openbox, a window manager that frames the window (the window alone fits)"
command -v xprop > /dev/null && command -v xwininfo > /dev/null || skip "needs xprop and xwininfo (x11-utils)"
openbox --sm-disable > /dev/null 2>&1 &
wm=$!
wait_for "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
# The work area: the screen less what panels keep (x, y, width, height of the first desktop).
read -r area_x area_y area_width area_height < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)

# The whole window, frame included, as X, Y, WIDTH and HEIGHT; nothing until the window manager
# has framed the window.
framed() {
    local extents left right top bottom x y width height
    extents=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
    [ -n "$extents" ] || return 1
    read -r left right top bottom <<< "$extents"
    x=$(xwininfo -id "$main" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(xwininfo -id "$main" | sed -n 's/^ *Absolute upper-left Y: *//p')
    width=$(xwininfo -id "$main" | sed -n 's/^ *Width: *//p')
    height=$(xwininfo -id "$main" | sed -n 's/^ *Height: *//p')
    echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}
inside() { # inside X Y WIDTH HEIGHT: within the work area
    [ "$1" -ge "$area_x" ] && [ "$2" -ge "$area_y" ] && [ $(($1 + $3)) -le $((area_x + area_width)) ] &&
        [ $(($2 + $4)) -le $((area_y + area_height)) ]
}
fits() { local f; f=$(framed) && inside $f; }

for scale in 1 1.5 2 3; do
    start_program "$scale"
    wait_for "the framed window within the work area at a scale of $scale" fits
    sleep 2.5 # past the moments after showing in which the window is fitted to its frame
    frame=$(framed)
    echo "scale: at a scale of $scale under openbox the window with its frame: $frame (x y width height)" \
        "in the work area $area_x $area_y $area_width $area_height"
    # shellcheck disable=SC2086 # four numbers
    inside $frame || fail "the window's frame leaves the work area at a scale of $scale: $frame"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
done
echo "scale: passed"
