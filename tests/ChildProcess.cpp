/*
 * Forks a test's work into a process of its own and reduces how that process ended to one number.
 */
#include "ChildProcess.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int InChildProcess(const std::function<int()>& work)
{
    const pid_t child = fork();
    // _exit skips the exit handlers and buffered output inherited from the parent.
    if (child == 0)
        _exit(work());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void LimitAddressSpaceToNow()
{
    long nKib = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            std::sscanf(line, "VmSize: %ld", &nKib);
        std::fclose(f);
    }
    // VmSize is in KiB, while the limit is in bytes.
    const rlimit limit{static_cast<rlim_t>(nKib) * 1024, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
}
