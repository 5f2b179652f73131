#include "DirectoryReader.h"

#include "ReadPlan.h"
#include "ReadingThreads.h"
#include "StuckDrives.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(10);
constexpr int kYieldsBeforeSleep = 64;
constexpr int kSpinsForWalk = 256;
// The directories' worth of what the walk let go of that it keeps for the readers: more means
// they have not merged a batch meanwhile, so they allocate nothing, and the walk frees it itself.
constexpr std::size_t kMostRetired = 64;
// The walk's sleeps on the readers, within one stretch of time, that bring in one more reading
// thread: many in a short time is a disk that keeps them waiting, a few now and then is not.
constexpr int kSleepsPerThread = 16;
constexpr std::chrono::milliseconds kSleepStretch{200};
// How long a reader that is asked to stop is waited for before it is left behind.
constexpr auto kRetireWait = std::chrono::milliseconds(200);

// How often a reading thread looks again whether a drive's calls left behind have returned.
constexpr auto kLeftBehindPoll = std::chrono::milliseconds(10);

// The drives that reading threads of an ended walk were left in: a new walk reads nothing of such
// a drive until they have returned, so a drive that stopped answering keeps the threads that were
// in it, not one more for each search that tries it again.
CStuckDrives& DrivesWithReadersLeftBehind()
{
    static CStuckDrives drives;
    return drives;
}

} // namespace

// What the walk lets go of, for a reading thread to free.
struct CDirectoryReader::CRetired {
    std::shared_ptr<CPlannedDirectory> pItem;
    std::vector<CEntry> entries;
    std::string names;
    CReadPlan::CSpent spent;
};

struct CDirectoryReader::CShared {
    std::mutex mutex;
    std::condition_variable wake;   // the thread: work may be there
    std::condition_variable ready;  // the walk: a batch was read
    std::condition_variable exited; // a reading thread has ended
    CReadPlan plan;
    bool bStop = false;
    bool bLeftBehind = false; // the walk has ended without waiting for every thread
    std::unordered_multiset<std::string> inCall; // the drive of each batch being read now
    int nRunning = 0;          // reading threads not ended yet
    // Reading threads waiting for work: the walk, having taken entries, takes the lock to wake
    // one only where some wait.
    std::atomic<int> nIdle{0};
    bool bWalkSleeps = false;  // the walk waits for a batch
    std::atomic<bool> bFrugal{false}; // descriptors are short: each chain keeps few
    std::vector<CRetired> retired;    // the walk's, for the next reader that merges a batch

    // The lock, for the walk: readers hold it for a microsecond or two, far less than a sleep
    // and a wake-up cost the walk, which all the others wait for (taken once per directory, it
    // was where the walk slept most).
    std::unique_lock<std::mutex> LockForWalk()
    {
        for (int i = 0; i < kSpinsForWalk; ++i)
            if (mutex.try_lock())
                return std::unique_lock(mutex, std::adopt_lock);
        return std::unique_lock(mutex);
    }

    // Wakes a reading thread when there is work it would not find by itself. The lock is held.
    void WakeForWork()
    {
        if (nIdle > 0 && plan.WorthWaking())
            wake.notify_one();
    }

    // Runs a call into the drive at root with the lock released, the drive counted as in a call
    // meanwhile (a walk that ends while the call is stuck holds the drive back from later ones).
    // False where it ran out of memory. The lock is held on entry and on return.
    template <class CallFn>
    bool CallIntoDrive(const std::string& root, std::unique_lock<std::mutex>& lock, CallFn call)
    {
        bool bOutOfMemory = false;
        std::optional<std::unordered_multiset<std::string>::iterator> itCall;
        try {
            itCall = inCall.insert(root);
            lock.unlock();
            call();
        } catch (const std::bad_alloc&) {
            bOutOfMemory = true;
        }
        if (!lock.owns_lock())
            lock.lock();
        if (itCall) {
            if (bLeftBehind)
                DrivesWithReadersLeftBehind().Remove(**itCall);
            inCall.erase(*itCall);
        }
        return !bOutOfMemory;
    }

    void Run()
    {
        pthread_setname_np(pthread_self(), "twinlist-read");
        // Five steps below the window's thread: on two cores, readers that wanted both took the
        // window's thread off the processor for 15 to 30 ms at a time (its own work in those
        // gaps: 0.3 ms).
        const auto tid = static_cast<id_t>(gettid());
        errno = 0;
        if (const int nNice = getpriority(PRIO_PROCESS, tid); errno == 0)
            setpriority(PRIO_PROCESS, tid, std::min(nNice + 5, 19));
        {
            std::vector<CRetired> freeing; // taken from retired, freed outside the lock
            CDirectoryChain chain(bFrugal);
            std::uint64_t nChainGeneration = 0;
            std::unique_lock lock(mutex);
            while (!bStop) {
                const std::shared_ptr<CPlannedDirectory> pItem = plan.NextWork();
                if (!pItem) {
                    // Nothing to do: hold no descriptor into any drive; short of descriptors,
                    // hold none while others may need them.
                    if (plan.Idle() || bFrugal)
                        chain.Close();
                    // Counted idle before looking again: the walk, which makes room without the
                    // lock, then either sees this thread idle or has made the room it finds.
                    ++nIdle;
                    if (!plan.NextWork())
                        wake.wait(lock);
                    --nIdle;
                    continue;
                }
                // Not into a drive where an earlier walk's thread is still stuck.
                if (DrivesWithReadersLeftBehind().Holds(pItem->dir.root)) {
                    chain.Close();
                    wake.wait_for(lock, kLeftBehindPoll);
                    continue;
                }
                // Directories kept open for an earlier walk may have been replaced since.
                if (plan.Generation() != nChainGeneration) {
                    chain.Close();
                    nChainGeneration = plan.Generation();
                }
                pItem->bReading = true;
                const UINT nMaskNow = plan.Mask();
                CListing batch;
                batch.offset = pItem->listing.offset;
                batch.bOpened = pItem->listing.bOpened;
                batch.nRead = pItem->listing.nRead;
                batch.held = std::move(pItem->listing.held);
                batch.directory = pItem->listing.directory; // what a reopened descriptor must still be
                // Running out of memory is handed to the walk, which reports it.
                std::vector<CReadPlan::CChild> children;
                const bool bOutOfMemory = !CallIntoDrive(pItem->dir.root, lock, [&] {
                    chain.ReadBatch(pItem->dir, nMaskNow, batch);
                    children = CReadPlan::Children(*pItem, batch);
                });
                pItem->bReading = false;
                CReadPlan::CSpent spent;
                if (pItem->nGeneration == plan.Generation()) {
                    try {
                        if (bOutOfMemory)
                            throw std::bad_alloc();
                        plan.Merge(pItem, batch, children, spent);
                    } catch (const std::bad_alloc&) {
                        pItem->EndOutOfMemory();
                    }
                }
                if (bWalkSleeps)
                    ready.notify_all();
                // Freed outside the lock: what the plan and the walk let go, children an earlier
                // walk's plan did not take, and the buffers the batch holds now.
                freeing.swap(retired);
                lock.unlock();
                freeing.clear();
                spent = CReadPlan::CSpent();
                children.clear();
                batch = CListing();
                lock.lock();
            }
        }
        std::lock_guard lock(mutex);
        --nRunning;
        exited.notify_all();
    }
};

CDirectoryReader::CDirectoryReader()
    : m_pShared(std::make_shared<CShared>()), m_nMostThreads(std::max(8u, 2 * CoresToUse()))
{
    // One reading thread per core it may use, at least two; more join while the walk has to wait for them.
    // Two keep going on few descriptors (each then holds a couple), more only where they fit.
    const unsigned nThreads = std::max(2u, CoresToUse());
    for (unsigned i = 0; i < nThreads && (i < 2 || DescriptorsForThreads(i + 1)); ++i)
        AddThread();
    if (!DescriptorsForThreads(m_threads.size()))
        m_pShared->bFrugal = true;
}

void CDirectoryReader::AddThread()
{
    {
        std::lock_guard lock(m_pShared->mutex);
        ++m_pShared->nRunning;
    }
    try {
        m_threads.emplace_back([pShared = m_pShared] { pShared->Run(); });
    } catch (const std::system_error&) {
        std::lock_guard lock(m_pShared->mutex); // the system has no thread to spare: read with fewer
        --m_pShared->nRunning;
    }
}

CDirectoryReader::~CDirectoryReader()
{
    std::unique_lock lock(m_pShared->mutex);
    m_pShared->bStop = true;
    m_pShared->wake.notify_all();
    const bool bEnded = m_pShared->exited.wait_for(lock, kRetireWait, [&] { return m_pShared->nRunning == 0; });
    if (!bEnded) {
        m_pShared->bLeftBehind = true;
        for (const std::string& root : m_pShared->inCall)
            DrivesWithReadersLeftBehind().Add(root);
    }
    std::vector<CRetired> retired;
    retired.swap(m_pShared->retired); // a thread left behind keeps nothing of this walk
    lock.unlock();
    for (std::thread& thread : m_threads) {
        if (bEnded)
            thread.join();
        else
            thread.detach(); // one is stuck in the file system: each ends when its call returns
    }
}

std::shared_ptr<CPlannedDirectory> CDirectoryReader::Begin(const CPathOnDrive& dir, UINT attribMask)
{
    CShared& s = *m_pShared;
    CReadPlan::CSpent spent;
    auto lock = s.LockForWalk();
    std::shared_ptr<CPlannedDirectory> pItem = s.plan.Begin(dir, attribMask, spent);
    m_pWanted = pItem.get();
    s.WakeForWork();
    if (s.retired.empty())
        s.retired.swap(m_retired); // the readers took the last lot: this one is theirs now
    lock.unlock();
    if (m_retired.size() >= kMostRetired)
        m_retired.clear();
    m_retired.push_back(CRetired{nullptr, {}, {}, std::move(spent)});
    return pItem;
}

CDirectoryReader::CNext CDirectoryReader::Take(const std::shared_ptr<CPlannedDirectory>& pItem,
                                               std::vector<CEntry>& out, std::string& outNames,
                                               CFileIdentity& directory, const CPumpHook& pump)
{
    CShared& s = *m_pShared;
    CPlannedDirectory& item = *pItem;
    if (m_pWanted != pItem.get()) {
        // Back from a subdirectory: this enumeration is the walk's own again. The plan holds the
        // directory it wants, so the pointer names no other while it is m_pWanted.
        const auto lock = s.LockForWalk();
        m_pWanted = pItem.get();
        s.plan.Want(pItem);
        s.WakeForWork();
    }
    int nYields = 0;
    auto lastAsked = std::chrono::steady_clock::now();
    for (;;) {
        if (item.bReady.load(std::memory_order_acquire)) {
            std::unique_lock handoff(item.handoff);
            if (item.bOutOfMemory)
                throw std::bad_alloc();
            directory = item.listing.directory;
            if (!item.listing.entries.empty()) {
                out.clear();
                out.swap(item.listing.entries);
                outNames.clear();
                outNames.swap(item.listing.names);
                item.nWaiting.store(0);
                const bool bEnd = item.listing.bEnd;
                item.bReady.store(bEnd, std::memory_order_relaxed);
                handoff.unlock();
                if (!bEnd && s.nIdle.load() > 0) {
                    const auto lock = s.LockForWalk();
                    s.WakeForWork(); // room to read ahead in this directory again
                }
                return CNext::Entry;
            }
            if (item.listing.bEnd)
                return CNext::End;
        }
        if (nYields < kYieldsBeforeSleep) {
            // A batch is usually a few microseconds away: give the processor to a reading
            // thread rather than sleep, which costs more than such a wait.
            ++nYields;
            std::this_thread::yield();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - m_firstSleep > kSleepStretch) {
            m_firstSleep = now;
            m_nSleeps = 0;
        }
        if (++m_nSleeps >= kSleepsPerThread && m_threads.size() < m_nMostThreads &&
            DescriptorsForThreads(m_threads.size() + 1)) {
            // The readers keep falling behind, as on a cold disk, where one more read in flight
            // finishes sooner; on a warm one they are ahead and the walk seldom gets here.
            m_nSleeps = 0;
            m_firstSleep = now;
            AddThread();
            continue;
        }
        {
            // A reader sets bReady within the lock and wakes the walk where it sleeps, so the
            // test here cannot miss a batch; the wait is bounded anyway.
            auto lock = s.LockForWalk();
            s.WakeForWork();
            if (!item.bReady.load(std::memory_order_acquire)) {
                s.bWalkSleeps = true;
                s.ready.wait_for(lock, kWaitSlice);
                s.bWalkSleeps = false;
            }
        }
        // Asked once every 10 ms of waiting, also where each wait was cut short by a batch that
        // came just in time (on a cold disk such waits added up to 25 ms without an answer).
        if (const auto after = std::chrono::steady_clock::now(); after - lastAsked >= kWaitSlice) {
            lastAsked = after;
            if (!pump())
                return CNext::Interrupted;
        }
    }
}

void CDirectoryReader::Retire(std::shared_ptr<CPlannedDirectory> pItem, std::vector<CEntry>&& entries,
                              std::string&& names)
{
    m_retired.push_back(CRetired{std::move(pItem), std::move(entries), std::move(names), {}});
}
