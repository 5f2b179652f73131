#!/usr/bin/env bash
# The list as a screen reader reads it while a search runs and once it is cancelled: two drives,
# their directory reads slowed (strace holds every getdents64 a while) so that the search lasts
# seconds. Usage: search.sh PROGRAM (the CTest entry runs it under xvfb-run and
# dbus-run-session); exits 77 where strace cannot trace here.
set -euo pipefail
program="$1"
strace -f -qq -o /dev/null true 2> /dev/null || { echo "search: skipped: strace cannot trace here"; exit 77; }
tree="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
mkdir -p "$tree/c" "$tree/d"
printf 'c\n' > "$tree/c/keep.txt"
printf 'cc\n' > "$tree/c/once.txt"
printf 'd\n' > "$tree/d/keep.txt"
for i in $(seq -w 0 119); do
    mkdir "$tree/d/l$i"
    printf '%s\n' "$i" > "$tree/d/l$i/u$i.txt"
    [ $((10#$i % 10)) -eq 1 ] && printf 'k%s\n' "$i" > "$tree/d/l$i/keep.txt"
    [ $((10#$i % 7)) -eq 3 ] && printf 'o%s\n' "$i" > "$tree/d/l$i/once.txt"
done

# The accessibility bus and its registry, as a desktop session starts them.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
sleep 1
# Two reading threads, each read of a directory held 60 ms.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 TWINLIST_DRIVES="c=$tree/c,d=$tree/d" \
    taskset -c 0,1 strace -f -qq -o /dev/null --seccomp-bpf -e trace=getdents64 -e inject=getdents64:delay_exit=60000 \
    "$program" &
pid=$!
/usr/bin/python3 "$(dirname "$0")/search.py" "$tree"
