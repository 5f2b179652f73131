#pragma once
// Platform-internal: makes the key that opens the members reserved for the platform.

#include "PlatformKey.h"

inline CPlatformKey AfxPlatformKey() { return CPlatformKey(); }
