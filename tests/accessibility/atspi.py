"""Reads and drives Twinlist through AT-SPI, as a screen reader would: finds the toolbar buttons by
name, runs a search through them and the Select Drives dialog, hears the result from pane 0, reads
the lines of the list, toggles one by its action and sees Delete Files enabled; the lock pane
follows Caps Lock at once; menu items are named without their shortcut. Prints the accessible
tree of the main window (trimmed) on the way."""

import re
import subprocess
import sys

import pyatspi

from reader import application, fail, find, named, press, state, wait_for

heard = []  # names pane 0 announced


def dump(accessible, depth=0, limit=40, out=None):
    out = [] if out is None else out
    if len(out) >= limit:
        return out
    out.append("  " * depth + "%s %r" % (accessible.getRoleName(), accessible.name))
    count = accessible.childCount
    for i in range(min(count, 3)):
        dump(accessible.getChildAtIndex(i), depth + 1, limit, out)
    if count > 3:
        out.append("  " * (depth + 1) + "... %d children in all" % count)
    return out


def on_name(event):
    if event.source is not None and event.source.getRole() == pyatspi.ROLE_LABEL:
        parent = event.source.parent
        if parent is not None and parent.getRole() == pyatspi.ROLE_STATUS_BAR and parent.getIndexInParent() >= 0:
            if event.source.getIndexInParent() == 0:
                heard.append(event.source.name)


app = wait_for("the program on the accessibility bus", application)
frame = wait_for("the main window", lambda: find(app, named(pyatspi.ROLE_FRAME, "Twinlist - Twinlist")))
pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")

buttons = {}
for name in ("Drives", "Search", "Cancel Search", "Delete Files", "About"):
    buttons[name] = wait_for("the button " + name, lambda n=name: find(frame, named(pyatspi.ROLE_PUSH_BUTTON, n)))
if buttons["Drives"].description != "Display dialog box to select drive(s) to search":
    fail("the Drives button's description is %r" % buttons["Drives"].description)
if state(buttons["Delete Files"], pyatspi.STATE_ENABLED):
    fail("Delete Files is enabled before anything is highlighted")

# Menu items: the name without the shortcut, the shortcut as the key binding.
drives_item = wait_for("the Drives menu item", lambda: find(frame, named(pyatspi.ROLE_MENU_ITEM, "Drives...")))
if "\t" in drives_item.name:
    fail("a menu item's name holds its shortcut: %r" % drives_item.name)
binding = drives_item.queryAction().getKeyBinding(0) if drives_item.queryAction().nActions else ""
print("atspi: menu item %r, key binding %r" % (drives_item.name, binding))

# Select Drives through the Drives button; the first drive; OK.
press(buttons["Drives"])
dialog = wait_for("Select Drives", lambda: find(app, named(pyatspi.ROLE_DIALOG, "Select Drives")))
drive_list = wait_for("the Drives list", lambda: find(dialog, lambda o: o is not None and o.name == "Drives"
                                                       and o.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE,
                                                                           pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_BOX)))
items = [drive_list.getChildAtIndex(i).name for i in range(drive_list.childCount)]
print("atspi: the Drives list reads %r" % items)
# The drive's directory stands where a label would: the drive is a temporary directory.
entry = "[-c-]  " + sys.argv[1]
if entry not in items:
    fail("the drive list does not read %r" % entry)
drive = drive_list.getChildAtIndex(items.index(entry))
actions = drive.queryAction()
print("atspi: a drive's actions %r" % [actions.getName(i) for i in range(actions.nActions)])
press(drive)
wait_for("the drive selected", lambda: state(drive, pyatspi.STATE_SELECTED), seconds=5)
press(wait_for("OK", lambda: find(dialog, named(pyatspi.ROLE_PUSH_BUTTON, "OK"))))
wait_for("Search enabled", lambda: state(buttons["Search"], pyatspi.STATE_ENABLED))

# The search by its button; the result heard from pane 0.
press(buttons["Search"])
statusbar = find(frame, lambda o: o is not None and o.getRole() == pyatspi.ROLE_STATUS_BAR)
pane0 = statusbar.getChildAtIndex(0)
wait_for("the result in pane 0", lambda: re.fullmatch(r"\d+ found out of \d+ scanned", pane0.name))
print("atspi: pane 0 reads %r" % pane0.name)
wait_for("the result announced", lambda: any(re.fullmatch(r"\d+ found out of \d+ scanned", h) for h in heard))
print("atspi: pane 0 announced %r" % heard)

# The lines of the list, as shown.
view = find(frame, lambda o: o is not None and o.getRole() == pyatspi.ROLE_LIST and o.childCount == 2)
if view is None:
    fail("no list of two lines")
lines = [view.getChildAtIndex(i).name for i in range(view.childCount)]
print("atspi: the list reads %r" % lines)
for line in lines:
    if not re.fullmatch(r"IMG_20231224_153012\.JPG, \d{4}\.\d\d\.\d\d  \d\d:\d\d, 0\.00\dKB, c:\\(photos|backup)\\", line):
        fail("a line reads %r" % line)

# Toggle the first line by its action: highlighted, and Delete Files enabled.
first = view.getChildAtIndex(0)
press(first)
wait_for("the line selected", lambda: state(view.getChildAtIndex(0), pyatspi.STATE_SELECTED))
wait_for("Delete Files enabled", lambda: state(buttons["Delete Files"], pyatspi.STATE_ENABLED))

# The CAP pane follows Caps Lock at once, on and off.
cap = statusbar.getChildAtIndex(1)
for expected in ("CAP", ""):
    subprocess.run(["xdotool", "key", "Caps_Lock"], check=True)
    wait_for("the CAP pane to read %r" % expected, lambda e=expected: cap.name == e, seconds=5)

print("atspi: the main window as a screen reader finds it (trimmed):")
print("\n".join(dump(frame)))
print("atspi: passed")
