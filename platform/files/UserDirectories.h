#pragma once
// Platform-internal: where the user's own files of a program go.

#include <string>

// The home directory: HOME, else the password entry's; never the current directory. Empty when
// there is none.
std::string HomeDirectory();

// $XDG_STATE_HOME, else ~/.local/state: what a program keeps between runs that is not a setting.
// Empty when there is no home.
std::string StateDirectory();
