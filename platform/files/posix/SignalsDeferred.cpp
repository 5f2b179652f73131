/*
 * Postpones termination signals while at least one deletion holds them. The first hold saves the
 * old dispositions and installs OnSignal; further holds only raise the count. The last release
 * restores the dispositions and raises the signal noted meanwhile.
 */
#include "SignalsDeferred.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <iterator>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The hold of the whole process: how many deletions hold it, the last signal that came meanwhile,
// and the dispositions it replaced.
std::atomic<int> s_nHolders{0};
volatile std::sig_atomic_t s_nPending = 0;
struct sigaction s_old[std::size(kSignals)];

std::mutex& Mutex()
{
    static std::mutex mutex;
    return mutex;
}

void OnSignal(int nSignal)
{
    s_nPending = nSignal;
    if (s_nHolders > 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) // late: every hold has ended
        if (kSignals[i] == nSignal)
            sigaction(nSignal, &s_old[i], nullptr);
    raise(nSignal);
}

} // namespace

CSignalsDeferred::CSignalsDeferred(std::shared_ptr<CDeleteJob::CControl> pControl) : m_pControl(std::move(pControl))
{
    const std::lock_guard lock(Mutex());
    if (m_pControl->nSignals != 0)
        return; // given up already
    m_pControl->nSignals = 1;
    if (s_nHolders++ > 0)
        return;
    s_nPending = 0;
    struct sigaction held = {};
    held.sa_handler = OnSignal;
    // Blocks other signals in the handling thread until OnSignal returns.
    sigfillset(&held.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &held, &s_old[i]);
}

void CSignalsDeferred::Release(CDeleteJob::CControl& control)
{
    int nPending = 0;
    {
        const std::lock_guard lock(Mutex());
        const bool bHeld = control.nSignals == 1;
        // State 2 is final: a second Release, such as the destructor's after the caller gave up,
        // does not lower the count again.
        control.nSignals = 2;
        if (!bHeld || --s_nHolders > 0)
            return;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &s_old[i], nullptr);
        nPending = s_nPending;
    }
    // Raised after unlocking, because a restored handler runs within raise.
    if (nPending)
        raise(nPending);
}
