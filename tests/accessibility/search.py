"""The list as a screen reader reads it, against a walk of the same two drives in the order the
file system lists them: read during a search, it ends as the walk's whole list (the file found
last first within a name, the first-found last); cancelled mid-walk, it holds the lines of a part
of the walk from its start, every name on two lines at least."""

import os
import re
import sys

import pyatspi

from reader import application, fail, find, named, press, pump, state, wait_for

tree = sys.argv[1]


def walk(letter):
    """The files of a drive, depth first, in the order the file system lists them."""
    found = []

    def visit(path, shown):
        with os.scandir(path) as entries:
            for e in entries:
                if e.name.startswith("."):
                    continue
                if e.is_dir(follow_symlinks=False):
                    visit(e.path, shown + e.name.lower() + "\\")
                elif e.is_file(follow_symlinks=False):
                    found.append((e.name, shown))

    visit(os.path.join(tree, letter), letter + ":\\")
    return found


def model(files):
    """The duplicate list of files walked in this order, and the count of names."""
    names = {}
    for name, shown in files:
        names.setdefault(name, []).append(shown)
    lines = []
    for name in sorted(names):
        if len(names[name]) > 1:
            lines += [(name, shown) for shown in reversed(names[name])]
    return lines, len(names)


def read_lines(view):
    """The lines shown, as (name, directory); the list shows names in capitals."""
    lines = []
    for i in range(view.childCount):
        text = view.getChildAtIndex(i).name
        lines.append((text.split(", ")[0].lower(), text.split(", ")[-1]))
    return lines


order = walk("c") + walk("d")
whole, names = model(order)

app = wait_for("the program on the accessibility bus", application)
frame = wait_for("the main window", lambda: find(app, named(pyatspi.ROLE_FRAME, "Twinlist - Twinlist")))
search = wait_for("the button Search", lambda: find(frame, named(pyatspi.ROLE_PUSH_BUTTON, "Search")))
cancel = wait_for("the button Cancel Search", lambda: find(frame, named(pyatspi.ROLE_PUSH_BUTTON, "Cancel Search")))
press(wait_for("the button Drives", lambda: find(frame, named(pyatspi.ROLE_PUSH_BUTTON, "Drives"))))
dialog = wait_for("Select Drives", lambda: find(app, named(pyatspi.ROLE_DIALOG, "Select Drives")))
# Each drive's directory stands where a label would: the drives are temporary directories.
for item in ("[-c-]", "[-d-]"):
    drive = wait_for("the drive " + item,
                     lambda i=item: find(dialog, lambda o: o is not None and o.name.startswith(i + "  /")))
    press(drive)
    wait_for("the drive %s selected" % item, lambda d=drive: state(d, pyatspi.STATE_SELECTED), seconds=5)
press(wait_for("OK", lambda: find(dialog, named(pyatspi.ROLE_PUSH_BUTTON, "OK"))))
wait_for("Search enabled", lambda: state(search, pyatspi.STATE_ENABLED))
statusbar = find(frame, lambda o: o is not None and o.getRole() == pyatspi.ROLE_STATUS_BAR)
pane0 = statusbar.getChildAtIndex(0)
view = find(frame, lambda o: o is not None and o.getRole() == pyatspi.ROLE_LIST)
if view is None:
    fail("no list")

# Read again and again while the search runs, then the result.
press(search)
wait_for("the search under way", lambda: pane0.name.startswith("Searching d:"))
reads = 0
while not re.fullmatch(r"\d+ found out of \d+ scanned", pane0.name):
    read_lines(view)
    reads += 1
    pump(0.2)
    if reads > 600:
        fail("the search did not end; pane 0 reads %r" % pane0.name)
print("atspi: the list read %d times during the search" % reads)
lines = read_lines(view)
if lines != whole:
    fail("after reads during the search the list reads %r, the walk makes %r" % (lines, whole))
if pane0.name != "%d found out of %d scanned" % (len(whole), names):
    fail("pane 0 reads %r" % pane0.name)
print("atspi: %r, the list in the walk's order: %r" % (pane0.name, lines[:4]))

# Cancelled once d's walk has gone some way.
press(search)
shown = set()
wait_for("the walk through a dozen of d's subdirectories",
         lambda: shown.add(pane0.name) or len([t for t in shown if t.startswith("Searching d:\\l")]) >= 12, seconds=60)
press(cancel)
wait_for("the search cancelled", lambda: pane0.name == "Scan terminated early", seconds=30)
lines = read_lines(view)
prefixes = [n for n in range(len(order) + 1) if model(order[:n])[0] == lines]
if not prefixes:
    fail("cancelled, the list reads %r: no part of the walk from its start makes it" % lines)
if not any(name == "keep.txt" and shown == "c:\\" for name, shown in lines):
    fail("cancelled, the first-found c:\\keep.txt is missing: %r" % lines)
print("atspi: cancelled after %d of %d files: %d lines, %r" % (prefixes[0], len(order), len(lines), lines[:4]))
print("atspi: search passed")
