#!/usr/bin/env bash
# The real program in a real X server while a FUSE drive (bindfs) has stopped answering: File >
# Open started from a working directory on that drive opens its dialog within seconds, and File
# > Exit and SIGTERM end the program within seconds while a reading thread is stuck in the drive.
# Usage: stalled.sh PROGRAM, as root, under xvfb-run; it enters a mount namespace of its own.
# Exits 77 with the reason where root, bindfs, FUSE or a mount namespace is missing, or where
# mounts cannot be made private (a chroot whose root is no mount point).
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
name=stalled
. "$here/steps.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root, for a mount namespace of its own"
command -v bindfs > /dev/null || skip "needs bindfs"
[ -e /dev/fuse ] || skip "needs FUSE (/dev/fuse)"
if [ -z "${TWINLIST_STALLED_NAMESPACE:-}" ]; then
    unshare -m --propagation unchanged true 2> /dev/null || skip "cannot make a mount namespace here (unshare -m)"
    TWINLIST_STALLED_NAMESPACE=1 exec unshare -m --propagation unchanged "$0" "$@"
fi
mount --make-rprivate / 2> /dev/null || skip "cannot make the mounts private here (a chroot whose root is no mount point)"
tree="$(mktemp -d)"
mkdir -p "$tree/data/a" "$tree/data/b" "$tree/mirror"
echo one > "$tree/data/a/dup"
echo two > "$tree/data/b/dup"
bindfs -f "$tree/data" "$tree/mirror" &
daemon=$!
pid=""
finish() {
    kill -CONT "$daemon" 2>/dev/null || true
    [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
    umount -l "$tree/mirror" 2>/dev/null || true
    kill "$daemon" 2>/dev/null || true
    rm -rf "$tree"
}
trap finish EXIT
# In a sanitized build: LeakSanitizer's check at the end stops every thread first, which a thread
# waiting in a FUSE call cannot do, so the end would wait for the drive. No effect elsewhere.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
wait_for "the mirror" test -e "$tree/mirror/a/dup"
seconds_since() { echo "$(date +%s%N) $1" | awk '{ printf "%.1f", ($1 - $2) / 1e9 }'; }

# The program ends within 3 s, whatever a reading thread is stuck in.
ends_soon() {
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

for how in open exit term; do
    (cd "$tree/mirror" && exec env QT_QPA_PLATFORM=xcb TWINLIST_DRIVES="c=$tree/mirror" "$program") &
    pid=$!
    wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
    sleep 0.5
    if [ "$how" = open ]; then
        kill -STOP "$daemon"
        sleep 1.5 # what the kernel had cached expires
        xdotool mousemove 300 200 click 1
        start=$(date +%s%N)
        xdotool key ctrl+o
        wait_for "the Open dialog" xdotool search --onlyvisible --name '^Open$'
        took=$(seconds_since "$start")
        echo "stalled: File > Open from a stalled working directory: the dialog after $took s"
        awk -v t="$took" 'BEGIN { exit !(t < 5) }' || fail "the Open dialog took $took s"
        xdotool key Escape
        kill -9 "$pid"
        wait "$pid" 2>/dev/null || true
    else
        choose_first_drive
        kill -STOP "$daemon"
        xdotool mousemove 300 200 click 1
        xdotool key ctrl+s
        wait_for "a reading thread stuck in the drive" \
            bash -c "grep -l request_wait_answer /proc/$pid/task/*/wchan | xargs -r dirname | xargs -r -I{} cat {}/comm | grep -q twinlist-read"
        start=$(date +%s%N)
        if [ "$how" = term ]; then
            kill -TERM "$pid"
        else
            xdotool key alt+f
            sleep 0.3
            xdotool key x
        fi
        ends_soon || fail "$how: the program did not end within 3 s"
        echo "stalled: $how with a reading thread stuck in the drive: ended after $(seconds_since "$start") s"
    fi
    pid=""
    kill -CONT "$daemon"
    sleep 0.5
done
echo "stalled: passed"
