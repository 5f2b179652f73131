#pragma once
// Platform-internal: the reading threads, the first stage of a search. The search as a whole:
// - Who reads: these threads (one per core the process may use, more while a disk keeps them
//   waiting). Each reads a directory in batches through its chain of open directories, first
//   the one the walk enumerates, then, within a bound, those the walk will ask for next in the
//   order it will ask (a directory's subdirectories follow it, first one first), and stats
//   every file it returns while the directory is open: a file comes with its details.
// - Who decides: the window's thread, in the Search command. It follows the walk depth first,
//   exactly as a walk on one thread would (status texts, its pumps, the flag test after each
//   file) and hands each file to the document's AddFile, which asks the catalogue whether the
//   name is new. It never touches the file system: it waits for a batch with a timeout and calls
//   its pump meanwhile, so a directory of millions of entries, an endless one or a drive
//   that stopped answering never stops it from answering.
//   It takes a batch from its directory's own hand-off, not through the lock the readers share,
//   which it takes once per directory; the plan's records are made and let go outside that
//   lock, since a free of another thread's memory waits for that thread's heap.
// - Who orders: the duplicate list, by name and, within a name, by the order its lines were
//   made. A file's place in the walk is the moment the window's thread follows it; the lines of
//   a repeated name are made then (the first-found one just before the second), so the order of
//   making is the walk's order whatever the threads read ahead, and reading the list during the
//   search changes nothing.
// - What a cancel keeps: the lines of exactly the part of the walk that was followed, each with
//   its details; nothing read ahead shows, and no name stands on a single line.

#include "DirectoryChain.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct CPlannedDirectory;

class CDirectoryReader {
public:
    struct CShared;

    CDirectoryReader();
    CDirectoryReader(const CDirectoryReader&) = delete;
    CDirectoryReader& operator=(const CDirectoryReader&) = delete;
    // Stops the threads and gives back their descriptors. Threads stuck in a read are left
    // behind: each ends, and gives them back, when its call returns.
    ~CDirectoryReader();

    // Starts the walk's enumeration of dir; a drive's root starts a new walk.
    std::shared_ptr<CPlannedDirectory> Begin(const CPathOnDrive& dir, UINT attribMask);

    enum class CNext { Entry, End, Interrupted };
    // The entries of an enumeration read since it was last asked (Entry: at least one, in out,
    // their names in outNames), waiting for them as long as pump says so, which runs about every
    // 10 ms of waiting. Running out of memory while reading throws std::bad_alloc here.
    // directory: the identity of the directory read.
    CNext Take(const std::shared_ptr<CPlannedDirectory>& pItem, std::vector<CEntry>& out, std::string& outNames,
               CFileIdentity& directory, const CPumpHook& pump);
    // Gives back an enumeration that has ended, with the buffers its entries were taken in. The
    // reading threads free them: freeing their memory here would wait for their heaps.
    void Retire(std::shared_ptr<CPlannedDirectory> pItem, std::vector<CEntry>&& entries, std::string&& names);

private:
    struct CRetired;
    void AddThread();

    std::shared_ptr<CShared> m_pShared;
    std::vector<std::thread> m_threads;
    std::size_t m_nMostThreads;
    const CPlannedDirectory* m_pWanted = nullptr; // the enumeration the plan has the walk in
    std::vector<CRetired> m_retired;   // what the walk let go of since the readers last took it
    int m_nSleeps = 0; // the walk's waits for the readers in the stretch that began at m_firstSleep
    std::chrono::steady_clock::time_point m_firstSleep;
};
