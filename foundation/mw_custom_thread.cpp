/*
 * Runs a restartable worker thread whose gate flags live in Inner and are guarded by mutex_ and
 * changed_. Any call that needs the thread creates it through ensureInner, and it is held until
 * Start or Terminate opens the gate. run then calls Execute, which waits in WaitForSignal for a
 * wake, a timeout or termination. Results go back to the owner through the done event and the sync
 * channel. StopThread joins the thread and drops Inner, so the next call builds a fresh thread.
 */
#include "foundation/mw_custom_thread.h"

#include <QCoreApplication>

#include <unistd.h>

namespace foundation {

// The operating-system thread with its own flags; a restart makes a new one.
struct TMWCustomThread::Inner {
    std::thread thread;
    bool released = false;    // let through its start gate (or resumed after a suspension)
    bool terminated = false;  // termination requested
    std::int64_t id = 0;      // kernel thread id, 0 until the thread has started
};

TMWCustomThread::TMWCustomThread() = default;

TMWCustomThread::~TMWCustomThread() {
    StopThread();
    state_ = Destroyed;
}

// The unused lock parameter shows that the caller holds mutex_. The worker keeps a raw Inner
// pointer, which stays valid because StopThread joins the thread before it resets inner_.
TMWCustomThread::Inner &TMWCustomThread::ensureInner(std::unique_lock<std::mutex> &) {
    if (!inner_) {
        inner_ = std::make_unique<Inner>();
        state_ = Suspended;
        sync_.Open();
        inner_->thread = std::thread([this, inner = inner_.get()] { run(*inner); });
    }
    return *inner_;
}

// Publishes the kernel id for GetThreadID, then waits at the gate. Termination also opens the
// gate, so Execute still runs, and its WaitForSignal returns Terminated.
void TMWCustomThread::run(Inner &inner) {
    {
        std::unique_lock lock(mutex_);
        inner.id = ::gettid();
        changed_.notify_all();
        changed_.wait(lock, [&] { return inner.released || inner.terminated; });
    }
    SetDefaultName();
    try {
        Execute();
    } catch (...) {
        // A failure ends the thread like a normal end; loops that must go on catch inside.
    }
    ExecuteDone();
}

TMWCustomThread::WaitResult TMWCustomThread::WaitForSignal(int timeout) {
    std::unique_lock lock(mutex_);
    Inner &inner = ensureInner(lock);
    if (timeout == 0) {
        if (inner.terminated) {
            state_ = Stopped;
            return Terminated;
        }
        state_ = Woke;
        return Woken;
    }
    state_ = Waiting;
    platform::Clock &clock = platform::clock();
    int remaining = timeout;
    bool woken = false;
    while (true) {
        // This gate wait is where Suspend holds the worker. Timeout 0 returns before reaching it.
        changed_.wait(lock, [&] { return inner.released || inner.terminated; });
        if (inner.terminated)
            break;
        if (!wake_) {
            const bool notified = clock.waitFor(changed_, lock, WaitSlice);
            if (!wake_ && !inner.terminated) {
                // A notification that is neither a wake nor a termination repeats the slice
                // without counting it, and a negative timeout never counts. For example, timeout
                // 120 counts down to 70, then 20, then -30, and times out after three slices.
                if (notified || timeout < 0)
                    continue;
                remaining -= static_cast<int>(WaitSlice.count());
                if (remaining > 0)
                    continue;
                break;
            }
            if (inner.terminated)
                break;
        }
        wake_ = false;
        woken = true;
        break;
    }
    if (inner.terminated) {
        state_ = Stopped;
        return Terminated;
    }
    state_ = Woke;
    return woken ? Woken : TimedOut;
}

void TMWCustomThread::SignalDone() {
    const ThreadState s = state_;
    if (s != Terminating && s != Stopped && s != Destroyed)
        doneEvent_.Set();
}

std::int64_t TMWCustomThread::GetThreadID() {
    std::unique_lock lock(mutex_);
    Inner &inner = ensureInner(lock);
    changed_.wait(lock, [&] { return inner.id != 0; });
    return inner.id;
}

void TMWCustomThread::SetDefaultName() {
    const std::string name = "TMWCustomThread " + std::to_string(::gettid());
    std::lock_guard guard(nameMutex_);
    name_ = name;
}

std::string TMWCustomThread::Name() const {
    std::lock_guard guard(nameMutex_);
    return name_;
}

void TMWCustomThread::ExecuteDone() { state_ = Stopped; }

void TMWCustomThread::Start(bool wakeUp) {
    std::unique_lock lock(mutex_);
    Inner &inner = ensureInner(lock);
    // Resetting before the release means WaitForDone reports only work finished after this Start.
    doneEvent_.Reset();
    if (!inner.released) {
        state_ = Running;
        inner.released = true;
    }
    if (wakeUp)
        wake_ = true;
    changed_.notify_all();
}

void TMWCustomThread::Terminate(bool wait) {
    state_ = Terminating;
    std::unique_lock lock(mutex_);
    if (!inner_)
        return;
    inner_->terminated = true;
    changed_.notify_all();
    // mutex_ is released before the join, because the worker needs it to leave its waits.
    lock.unlock();
    sync_.Close();
    if (wait) {
        std::lock_guard join(joinMutex_);
        if (inner_->thread.joinable())
            inner_->thread.join();
    }
}

void TMWCustomThread::Suspend() {
    std::unique_lock lock(mutex_);
    Inner &inner = ensureInner(lock);
    if (inner.released && !inner.terminated) {
        // The worker stops only when it next reaches the gate wait.
        inner.released = false;
        state_ = Suspended;
    }
}

bool TMWCustomThread::WaitForDone(int timeout) {
    if (timeout >= 0)
        return doneEvent_.WaitFor(platform::Clock::Duration(timeout));
    // A negative timeout polls in 50 ms slices, so it can only return true.
    while (!doneEvent_.WaitFor(WaitSlice)) {
    }
    return true;
}

bool TMWCustomThread::Synchronize(const std::function<void()> &method) {
    {
        std::unique_lock lock(mutex_);
        if (ensureInner(lock).terminated)
            return false;
    }
    return sync_.Call(QCoreApplication::instance(), method);
}

void TMWCustomThread::StopThread() {
    state_ = Stopped;
    std::unique_lock lock(mutex_);
    if (!inner_)
        return;
    inner_->terminated = true;
    changed_.notify_all();
    lock.unlock();
    sync_.Close();
    {
        std::lock_guard join(joinMutex_);
        if (inner_->thread.joinable())
            inner_->thread.join();
    }
    // Dropping Inner lets the next ensureInner build a new thread. Terminate keeps Inner, so no
    // new thread follows it.
    lock.lock();
    inner_.reset();
}

}  // namespace foundation
