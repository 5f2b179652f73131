"""What the screen-reader scripts share: waiting on the accessibility bus, finding the program's
objects by role and name, pressing them."""

import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("atspi: " + message, file=sys.stderr)
    sys.exit(1)


def pump(seconds=0.05):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(what, probe, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        try:
            result = probe()
        except Exception:  # objects come and go while the program works
            result = None
        if result:
            return result
        pump(0.1)
    fail("timed out waiting for " + what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "twinlist":
            return app
    return None


def find(root, predicate):
    return pyatspi.findDescendant(root, predicate, True)


def named(role, name):
    return lambda o: o is not None and o.getRole() == role and o.name == name


def press(accessible):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def state(accessible, which):
    return accessible.getState().contains(which)
