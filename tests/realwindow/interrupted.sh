#!/usr/bin/env bash
# The real program killed (SIGKILL) in the middle of a deletion, the moment widened with strace:
# once while the file's move to its private name is held, once between the move and the unlink.
# Started again, it puts the file back under its own name and says so.
# Usage: interrupted.sh PROGRAM (run under xvfb-run); exits 77 where strace is missing.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
name=interrupted
. "$here/steps.sh"
command -v strace > /dev/null || skip "needs strace"
tree="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
export XDG_STATE_HOME="$tree/state"

start_program() {
    QT_QPA_PLATFORM=xcb TWINLIST_DRIVES="c=$tree/c" "$@" &
    pid=$!
    wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
    main=$(window '^Twinlist - Twinlist$')
    sleep 0.5
}

# step: the call held for 20 s while the program is killed
for step in renameat2:delay_exit unlinkat:delay_enter; do
    rm -rf "$tree/c"
    mkdir -p "$tree/c/a" "$tree/c/b"
    echo one > "$tree/c/a/dup.txt"
    echo two > "$tree/c/b/dup.txt"
    start_program strace -f -qq -o /dev/null -e trace="${step%%:*}" -e inject="${step%%:*}:${step##*:}=20000000" "$program"
    choose_first_drive
    xdotool mousemove 300 200 click 1
    xdotool key ctrl+s
    sleep 1
    delete_first_line
    wait_for "the file to take its private name" bash -c "ls -A '$tree/c/a' '$tree/c/b' | grep -q '^.twinlist-delete-'"
    sleep 0.5
    # The program first: strace gone, the held call would go on.
    kill -9 $(pgrep -P "$pid") 2>/dev/null || true
    sleep 0.2
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    # The X server takes the killed program's window away a moment later: the next start must
    # not find that one.
    wait_for "the killed program's window to go" bash -c "! xdotool search --onlyvisible --name '^Twinlist - Twinlist\$'"
    [ -e "$tree/c/a/dup.txt" ] && [ -e "$tree/c/b/dup.txt" ] && fail "$step: no file had its private name when killed"

    # Started again: the file is back, and a message says so.
    start_program "$program"
    wait_for "the message" xdotool search --onlyvisible --name '^Twinlist$'
    [ -e "$tree/c/a/dup.txt" ] && [ -e "$tree/c/b/dup.txt" ] || fail "$step: the file was not put back"
    [ "$(cat "$tree/c/a/dup.txt")" = one ] && [ "$(cat "$tree/c/b/dup.txt")" = two ] || fail "$step: the contents changed"
    ls -A "$tree/c/a" "$tree/c/b" | grep -q '^.twinlist-delete-' && fail "$step: a private name is left"
    xdotool key Return
    exit_program
    pid=""
    echo "interrupted: killed with $step held: the file was put back at the next start"
done
echo "interrupted: passed"
