#include "MountNamespace.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The loop devices the child attached, in order. The child owns the list (it lives in its frame
// of RunInOwnMountNamespace); loop devices belong to the whole machine, and the child's _exit
// runs no destructor, so it detaches them itself.
std::vector<std::string>* s_pLoopDevices = nullptr;

// The mounts of this process's namespace, as ID and mount point, in the order of the table.
std::vector<std::pair<int, std::string>> Mounts()
{
    std::vector<std::pair<int, std::string>> mounts;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int nId = 0, nParent = 0;
        std::string device, root, escaped;
        fields >> nId >> nParent >> device >> root >> escaped;
        std::string point;
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '\\' && i + 3 < escaped.size()) {
                point += static_cast<char>(std::stoi(escaped.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                point += escaped[i];
            }
        }
        mounts.emplace_back(nId, point);
    }
    return mounts;
}

// Unmounts what was mounted since before (newest first), then detaches the loop devices (the
// last attached first, as it may stand on an earlier one): a loop device still mounted would
// only be marked to go with its mount.
void Release(const std::vector<std::pair<int, std::string>>& before, const std::vector<std::string>& devices)
{
    const auto mounts = Mounts();
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
        if (std::find(before.begin(), before.end(), *it) == before.end())
            umount2(it->second.c_str(), MNT_DETACH);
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
        const auto before = Mounts();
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
    if (result == CNamespaceResult::Unavailable)
        GTEST_SKIP() << "needs " << needs;
    EXPECT_EQ(result, CNamespaceResult::Passed);
}
