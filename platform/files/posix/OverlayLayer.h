#pragma once
// Platform-internal: where a file of an overlay lies.

#include <string>

// Whether a file of an overlay lies in its lower layer only: the upper directory has nothing of
// that name. Moving it would copy it whole into the upper layer first.
bool InLowerLayer(int dirFd, const std::string& name);
