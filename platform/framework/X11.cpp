// Lock keys and the display probe, through Xlib.

#include "X11.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// Lock states are read over the connection Qt already holds; the start-up probe runs before Qt has
// one, so it opens and closes its own.
BOOL AfxIsLockOn(CLockKey key)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return FALSE;
    const char* name = key == CLockKey::Caps ? "Caps Lock" : key == CLockKey::Num ? "Num Lock" : "Scroll Lock";
    Bool bOn = False;
    // True makes this a lookup only: a name the server has never interned gives None, and the lock
    // counts as off.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &bOn, nullptr, nullptr))
        return FALSE;
    return bOn ? TRUE : FALSE;
}

BOOL AfxX11DisplayOpens()
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return FALSE;
    XCloseDisplay(pDisplay);
    return TRUE;
}
