#pragma once

#include "foundation/auto_reset_event.h"
#include "platform/qt/sync_channel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace foundation {

// A restartable worker thread with a state, a wake event the owner sets and a done event the
// worker sets after each unit of work. The operating-system thread is made on demand and held
// until Start; Execute loops around WaitForSignal, which notices a request to terminate within
// one 50 ms slice.
//
// Derived classes call StopThread() first in their destructor: their Execute must not outlive
// their members. Destruction must not run on the worker itself.
class TMWCustomThread {
public:
    enum ThreadState : std::uint8_t {
        Suspended = 0,
        Running = 1,
        Terminating = 2,
        Waiting = 3,
        Woke = 4,
        Stopped = 5,
        Destroyed = 6,
    };
    enum WaitResult { Woken = 0, TimedOut = 1, Terminated = 2 };

    static constexpr platform::Clock::Duration WaitSlice{50};

    TMWCustomThread();
    virtual ~TMWCustomThread();
    TMWCustomThread(const TMWCustomThread &) = delete;
    TMWCustomThread &operator=(const TMWCustomThread &) = delete;

    // On the worker: waits on the wake event in 50 ms slices. A negative timeout waits without
    // limit; timeout 0 does not wait. 0 woken, 1 timed out, 2 terminated.
    WaitResult WaitForSignal(int timeout);
    // On the worker after a unit of work: sets the done event unless the thread is stopping.
    void SignalDone();
    // The kernel thread id; makes the thread when there is none yet.
    std::int64_t GetThreadID();
    // Name becomes "TMWCustomThread " and the thread id.
    void SetDefaultName();
    std::string Name() const;

    // Makes the thread when absent, resets the done event, lets a held thread run, and with
    // wakeUp sets the wake event.
    void Start(bool wakeUp);
    // State 2; asks the thread to end and, with wait, waits until it has. Cancels a pending
    // Synchronize, so waiting here never deadlocks with a worker that synchronizes.
    void Terminate(bool wait);
    // Holds the thread at its next WaitForSignal until Start; a thread cannot be stopped safely
    // at an arbitrary point, so this is cooperative.
    void Suspend();
    // True when the done event is set within timeout ms (which resets it).
    bool WaitForDone(int timeout);
    // Runs method on the main thread and waits for it; rethrows its failure. Skipped (false) once
    // termination was requested or when no application runs.
    bool Synchronize(const std::function<void()> &method);

    ThreadState State() const { return state_.load(); }

protected:
    // The worker's body.
    virtual void Execute() = 0;
    // State 5, when Execute has ended (also by a failure).
    virtual void ExecuteDone();
    // Ends and joins the thread (state 5); the next operation that needs it makes a new one.
    void StopThread();

private:
    struct Inner;
    Inner &ensureInner(std::unique_lock<std::mutex> &lock);
    void run(Inner &inner);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Inner> inner_;
    bool wake_ = false;
    std::atomic<ThreadState> state_{Suspended};
    AutoResetEvent doneEvent_;
    platform::SyncChannel sync_;
    std::mutex joinMutex_;  // one joiner at a time
    mutable std::mutex nameMutex_;
    std::string name_;
};

}  // namespace foundation
