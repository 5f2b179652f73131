#include "MountNamespace.h"

#include "posix/MountTable.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The loop devices the child attached, in order. The child owns the list (it lives in its frame
// of RunInOwnMountNamespace); loop devices belong to the whole machine, and the child's _exit
// runs no destructor, so it detaches them itself.
std::vector<std::string>* s_pLoopDevices = nullptr;

// Unmounts what was mounted since before (newest first), then detaches the loop devices (the
// last attached first, as it may stand on an earlier one): a loop device still mounted would
// only be marked to go with its mount.
void Release(const std::vector<CMount>& before, const std::vector<std::string>& devices)
{
    const std::vector<CMount> mounts = ParseMountInfo(ReadMountInfo());
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
        if (std::none_of(before.begin(), before.end(), [&](const CMount& m) { return m.nId == it->nId; }))
            umount2(it->point.c_str(), MNT_DETACH);
    for (auto it = devices.rbegin(); it != devices.rend(); ++it)
        Shell("losetup -d " + *it);
}

} // namespace

CNamespaceResult RunInOwnMountNamespace(const std::function<bool()>& prepare, const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return CNamespaceResult::Unavailable;
    const pid_t child = fork();
    if (child < 0)
        return CNamespaceResult::Failed;
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(2);
        std::vector<std::string> devices;
        s_pLoopDevices = &devices;
        const std::vector<CMount> before = ParseMountInfo(ReadMountInfo());
        const int nExit = !prepare() ? 2 : check() ? 0 : 1;
        Release(before, devices);
        _exit(nExit);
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
    if (!s_pLoopDevices)
        return false; // nobody would detach it
    FILE* p = popen(("losetup -f --show " + file).c_str(), "r");
    char line[64] = {};
    const bool bOk = p && std::fgets(line, sizeof line, p) != nullptr;
    if (p)
        pclose(p);
    device = std::string(line, std::strcspn(line, "\n"));
    if (!bOk || device.empty())
        return false;
    s_pLoopDevices->push_back(device);
    return true;
}

void ExpectPassedInNamespace(CNamespaceResult result, const char* needs)
{
    // GTEST_SKIP returns from this function only; the caller runs on.
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "needs " << needs;
    EXPECT_EQ(result, CNamespaceResult::Passed);
}
