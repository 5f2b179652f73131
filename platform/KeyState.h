#pragma once
// Lock keys (Caps Lock, Num Lock, Scroll Lock) as the display server reports them.

#include "Types.h"

enum class CLockKey { Caps, Num, Scroll };

// TRUE while the lock is on; FALSE also where the platform cannot tell (offscreen, Wayland).
BOOL AfxIsLockOn(CLockKey key);
