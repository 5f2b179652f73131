#!/usr/bin/env bash
# The real program running out of memory in a search, as under `prlimit --as`: its address space
# is limited to what it uses at start plus a margin that a search of 600,000 files overruns (the
# heap's free stretch at start adds to the margin: all threads allocate from that one heap). It
# shows "Out of memory.", takes the answer, goes on answering, and ends through File > Exit with
# status 0. Usage: outofmemory.sh PROGRAM (run under xvfb-run; the CTest entry does that).
set -euo pipefail
program="$1"
tree="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(600):
    os.mkdir(f"{root}/d{d:03}")
    for f in range(1000):
        os.close(os.open(f"{root}/d{d:03}/a-file-with-a-name-long-enough-to-weigh-{d:03}-{f:05}.dat", os.O_CREAT | os.O_WRONLY, 0o644))
PY

name=outofmemory
. "$(dirname "$0")/steps.sh"

QT_QPA_PLATFORM=xcb TWINLIST_DRIVES="c=$tree" "$program" &
pid=$!
wait_for "the main window" xdotool search --onlyvisible --name '^Twinlist - Twinlist$'
sleep 0.5
size_kib=$(awk '/^VmSize/ { print $2 }' "/proc/$pid/status")
# Room to start a search (the reading threads' stacks), not for the catalogue of 600,000 files.
limit=$(( (size_kib + 32 * 1024) * 1024 ))
prlimit --pid "$pid" --as="$limit"
echo "outofmemory: address space limited to $((limit / 1048576)) MiB (${size_kib} KiB in use at start)"

choose_first_drive

xdotool mousemove 300 200 click 1
xdotool key ctrl+s
wait_for "the Out of memory box" xdotool search --onlyvisible --name '^Twinlist$'
kill -0 "$pid" 2>/dev/null || fail "the program died"
xdotool key Return
wait_for "the box to close" bash -c "! xdotool search --onlyvisible --name '^Twinlist$'"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program died after the box"

# Still answering: the menu opens and Exit ends the program normally.
exit_program
echo "outofmemory: passed"
