#include "MountNamespace.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CNamespaceResult RunInOwnMountNamespace(const std::function<bool()>& prepare, const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return CNamespaceResult::Unavailable;
    const pid_t child = fork();
    if (child < 0)
        return CNamespaceResult::Failed;
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !prepare())
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return CNamespaceResult::Failed;
    return WEXITSTATUS(status) == 0 ? CNamespaceResult::Passed
           : WEXITSTATUS(status) == 2 ? CNamespaceResult::Unavailable
                                      : CNamespaceResult::Failed;
}

bool Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

bool AttachLoop(const std::string& file, std::string& device)
{
    FILE* p = popen(("losetup -f --show " + file).c_str(), "r");
    char line[64] = {};
    const bool bOk = p && std::fgets(line, sizeof line, p) != nullptr;
    if (p)
        pclose(p);
    device = std::string(line, std::strcspn(line, "\n"));
    return bOk && !device.empty();
}

void ExpectPassedInNamespace(CNamespaceResult result, const char* needs)
{
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "needs " << needs;
    EXPECT_EQ(result, CNamespaceResult::Passed);
}
