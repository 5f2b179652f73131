#include "ReadingThreads.h"

#include "DirectoryChain.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace {

// Descriptors left to the rest of the program: standard streams, the display, fonts, a deletion.
constexpr rlim_t kDescriptorsForTheRest = 64;

} // namespace

unsigned CoresToUse()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool DescriptorsForThreads(std::size_t nThreads)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return nThreads * CDirectoryChain::kMostDescriptors + kDescriptorsForTheRest <= limit.rlim_cur;
}
