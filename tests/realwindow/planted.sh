#!/usr/bin/env bash
# Another user (nobody) makes the journal of deletions first, in a world-writable XDG_STATE_HOME:
# a line naming root's file with a name that leads out of its directory, and a lock that is a
# link into root's directory. The real program, started by root, uses none of it: it says so in
# one message, moves nothing and makes nothing through the link, and deletes nothing meanwhile.
# Usage: planted.sh PROGRAM (run under xvfb-run, as root); exits 77 where it cannot be another user.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
name=planted
. "$here/steps.sh"
[ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null ||
    skip "needs root, to be another user (nobody) for a moment"
tree="$(mktemp -d)"
chmod 755 "$tree"
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT

mkdir -p "$tree/state" "$tree/victim" "$tree/loot" "$tree/c/a" "$tree/c/b"
chmod 1777 "$tree/state"
chown nobody "$tree/loot"
echo precious > "$tree/victim/precious.txt"
echo one > "$tree/c/a/dup.txt"
echo two > "$tree/c/b/dup.txt"
hex() { printf %s "$1" | od -An -tx1 | tr -d ' \n'; }
journal="$tree/state/twinlist"
line="v2 0123456789abcdef0123456789abcdef dev:$(stat -c '%Hd:%Ld' "$tree/victim") $(stat -c %i "$tree/victim/precious.txt")"
line+=" 0 $(stat -c %s "$tree/victim/precious.txt") $(hex "$tree/victim") $(hex "$tree/victim") $(hex ../loot/precious.txt)"
line+=" $(hex precious.txt)"
# The same in the form that earlier versions wrote (an ended pid, the device as a number).
dev=$(( ($(stat -c '%Hd' "$tree/victim") << 8) | $(stat -c '%Ld' "$tree/victim") ))
old="999999 $dev $(stat -c %i "$tree/victim/precious.txt") $(hex "$tree/victim") $(hex ../loot/precious.txt)"
old+=" $(hex precious.txt)"
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c "
    mkdir -m 777 '$journal' && printf '%s\n' '$line' '$old' > '$journal/deletions' &&
    ln -s '$tree/victim/created-by-root' '$journal/lock'"

XDG_STATE_HOME="$tree/state" QT_QPA_PLATFORM=xcb TWINLIST_DRIVES="c=$tree/c" "$program" &
pid=$!
wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
wait_for "the message that the journal is not used" xdotool search --onlyvisible --name '^Twinlist$'
[ -e "$tree/victim/precious.txt" ] || fail "the planted line moved root's file"
[ -z "$(ls -A "$tree/loot")" ] || fail "the planted line moved a file into the other user's directory"
[ -e "$tree/victim/created-by-root" ] && fail "the lock's link was followed"
xdotool key Return
wait_for "the message to close" bash -c "! xdotool search --onlyvisible --name '^Twinlist\$'"
main=$(window '^Twinlist - Twinlist$')

# A deletion is refused: the journal it would need is not the user's own.
choose_first_drive
xdotool mousemove 300 200 click 1
xdotool key ctrl+s
sleep 1
delete_first_line
sleep 1
wait_for "the refusal" xdotool search --onlyvisible --name '^Twinlist$'
[ -e "$tree/c/a/dup.txt" ] && [ -e "$tree/c/b/dup.txt" ] || fail "a file was deleted without a journal of the user's own"
xdotool key Return
[ -e "$tree/victim/created-by-root" ] && fail "the lock's link was followed"
exit_program
pid=""
echo "planted: passed"
