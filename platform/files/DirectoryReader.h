#pragma once
// Platform-internal: the reading threads. They read every directory of a walk, a batch at a time:
// first the one the walk is enumerating (a few batches ahead of it), then, within a bound, the
// directories the walk will ask for next, in the order it will ask (a directory's
// subdirectories follow it, first one first). The walk's thread never touches the file system:
// it waits for a batch with a timeout and calls its wait hook meanwhile, so a directory of
// millions of entries, an endless one or a drive that stopped answering never stops it from
// answering. What the find service returns, and its order, are those of a plain walk.

#include "DirectoryChain.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CDirectoryReader {
public:
    struct CItem;
    struct CShared;

    CDirectoryReader();
    CDirectoryReader(const CDirectoryReader&) = delete;
    CDirectoryReader& operator=(const CDirectoryReader&) = delete;
    // Stops the threads and gives back their descriptors. Threads stuck in a read are left
    // behind: each ends, and gives them back, when its call returns.
    ~CDirectoryReader();

    // Starts the walk's enumeration of dir; a drive's root starts a new walk.
    std::shared_ptr<CItem> Begin(const CDirectory& dir, UINT attribMask);

    enum class CNext { Entry, End, Interrupted };
    // The entries of an enumeration read since it was last asked (Entry: at least one, in out,
    // their names in outNames),
    // waiting for them as long as keepWaiting says so, which is asked about every 10 ms of
    // waiting. Running out of memory while reading throws std::bad_alloc here. directory: the
    // identity of the directory read.
    CNext Take(const std::shared_ptr<CItem>& pItem, std::vector<CEntry>& out, std::string& outNames,
               CFileIdentity& directory, const std::function<bool()>& keepWaiting);

private:
    void AddThread();

    std::shared_ptr<CShared> m_pShared;
    std::vector<std::thread> m_threads;
    std::size_t m_nMostThreads;
    int m_nSleeps = 0; // the walk's waits for the readers in the stretch that began at m_firstSleep
    std::chrono::steady_clock::time_point m_firstSleep;
};
