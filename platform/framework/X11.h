#pragma once
// Platform-internal: what only the X server can tell (Qt does not): lock keys, and whether a
// display opens at all. The one file that includes Xlib.

#include "Types.h"

enum class CLockKey { Caps, Num, Scroll };

// TRUE while the lock is on; FALSE also where the platform cannot tell (offscreen, Wayland).
BOOL AfxIsLockOn(CLockKey key);

// TRUE when the X display named by DISPLAY can be opened.
BOOL AfxX11DisplayOpens();
