/*
 * Finds the user's directories from the environment, ignoring values that are not absolute paths.
 */
#include "UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
        // getuid names the real user, even under setuid.
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && *pw->pw_dir == '/' ? pw->pw_dir : nullptr;
    }
    return home ? std::string(home) : std::string();
}

std::string StateDirectory()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        return xdg;
    const std::string home = HomeDirectory();
    // Without this check an empty home would give /.local/state.
    return home.empty() ? home : home + "/.local/state";
}
