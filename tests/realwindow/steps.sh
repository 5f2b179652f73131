# Steps the real-window scripts share; sourced. $name is the script's name for messages.

fail() { echo "$name: $*" >&2; exit 1; }
# Exit status 77 tells CTest the test was skipped; the line says why (scripts/test lists it).
skip() { echo "$name: skipped: $*"; exit 77; }
# Waits up to 30 s for a command to succeed.
wait_for() {
    local what="$1"; shift
    for _ in $(seq 300); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
window() { xdotool search --onlyvisible --name "$1" | head -n 1; }

# Select Drives by its shortcut, the first drive chosen, OK.
choose_first_drive() {
    xdotool mousemove 300 200 click 1
    xdotool key ctrl+d
    wait_for "Select Drives" xdotool search --onlyvisible --name '^Select Drives$'
    local dialog
    dialog=$(window '^Select Drives$')
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + 30)) $((Y + 22)) click 1 # the first entry: [-c-]
    xdotool key Return
    wait_for "the dialog to close" bash -c "! xdotool search --onlyvisible --name '^Select Drives$'"
}

# Highlights the first line of the list ($main's, just under the toolbar), gives Delete Files and
# answers its question with Yes, the default. Leaves the window's geometry in X and Y.
delete_first_line() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 40)) $((Y + 52)) click 1
    xdotool key ctrl+e
    wait_for "the question" xdotool search --onlyvisible --name '^Twinlist$'
    xdotool key Return
}

# File > Exit, then the program must end with status 0.
exit_program() {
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
}
