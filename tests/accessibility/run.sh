#!/usr/bin/env bash
# The real program read and driven as a screen reader does: over the desktop's accessibility bus
# (AT-SPI), in a real X server. Usage: run.sh PROGRAM (the CTest entry runs it under xvfb-run
# and dbus-run-session).
set -euo pipefail
program="$1"
tree="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
mkdir -p "$tree/Photos" "$tree/Backup"
printf 'a\n' > "$tree/Photos/IMG_20231224_153012.JPG"
printf 'bb\n' > "$tree/Backup/IMG_20231224_153012.JPG"
printf 'c\n' > "$tree/Photos/unique.txt"

# The accessibility bus and its registry, as a desktop session starts them.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
sleep 1
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 TWINLIST_DRIVES="c=$tree" "$program" &
pid=$!
/usr/bin/python3 "$(dirname "$0")/atspi.py" "$tree"
