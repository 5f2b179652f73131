#pragma once
// A file-system call that may never return (a drive that stopped answering)
// made where it cannot stop the caller.

#include "FileSystem.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

// Waits on done, lock held, until ended() holds, running pump (when set) about every 10 ms
// meanwhile with the lock released, so that the caller's window keeps answering. False where
// deadline came first, or the pump returned FALSE before ended() held.
template <class Ended>
bool WaitPumping(std::unique_lock<std::mutex>& lock, std::condition_variable& done,
                 std::chrono::steady_clock::time_point deadline, const CPumpHook& pump, Ended ended)
{
    while (!ended()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (done.wait_for(lock, std::chrono::milliseconds(10), ended))
            break;
        if (pump) {
            lock.unlock();
            const bool bGoOn = pump();
            lock.lock();
            if (!bGoOn && !ended())
                return false;
        }
    }
    return true;
}

// Runs run on a detached thread of its own; where no thread can be had, here, as calls were
// always made.
template <class Run>
void RunDetached(Run run)
{
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        run();
    }
}

// Runs call on a thread of its own and waits for it as WaitPumping does. Gives up after timeout,
// or when the pump returns FALSE: the call is then left to end on its own and its result is
// dropped. call must own everything it uses: it may outlive the caller.
template <class T, class Call>
std::optional<T> CallBounded(Call call, std::chrono::milliseconds timeout, const CPumpHook& pump)
{
    struct CState {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
        std::exception_ptr error; // what the call threw (out of memory): thrown again to the caller
    };
    auto state = std::make_shared<CState>();
    auto run = [state, call = std::move(call)]() mutable {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(call());
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->error = error;
        state->done.notify_one();
    };
    RunDetached(std::move(run));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(state->mutex);
    if (!WaitPumping(lock, state->done, deadline, pump, [&] { return state->result.has_value() || state->error; }))
        return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(state->result);
}
