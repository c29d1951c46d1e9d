#pragma once

#include "platform/qt/sync_channel.h"

#include <QObject>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace foundation {

struct TclSyncInfo;

// Runs methods of a worker on the thread that created the synchronizer. Each creating thread
// has one hidden QObject of its own (shared by all its synchronizers, freed on its own thread
// after the last one); the creating thread must dispatch events (run an event loop) for the
// calls to run.
class TclThreadSynchronizer {
public:
    TclThreadSynchronizer();   // registers the calling thread
    ~TclThreadSynchronizer();  // releases it
    TclThreadSynchronizer(const TclThreadSynchronizer &) = delete;
    TclThreadSynchronizer &operator=(const TclThreadSynchronizer &) = delete;

    // Runs method on the creating thread and waits; what it throws is thrown here again. False
    // when the call was cancelled.
    bool Synchronize(const std::function<void()> &method);
    // Drops the call that waits and refuses later ones (the owner is about to wait for its worker).
    void Cancel() { channel_.Close(); }

    const std::thread::id CreatorThreadID;
    // The creating thread's hidden receiver.
    QObject *SyncWindow() const;

private:
    std::shared_ptr<TclSyncInfo> info_;
    platform::SyncChannel channel_;
};

// The number of creating threads that hold a hidden receiver now.
int SyncWindowCount();

// A thread whose synchronized calls run on the thread that created it, not necessarily the
// main thread. It runs from Start(): C++ has no step after construction in which a thread made
// running could safely reach a derived Execute. Derived classes call StopThread() first in their
// destructor.
class TThreadEx {
public:
    static constexpr std::size_t MaxParams = 50;

    TThreadEx();
    virtual ~TThreadEx();
    TThreadEx(const TThreadEx &) = delete;
    TThreadEx &operator=(const TThreadEx &) = delete;

    void Start();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Waits until Execute (and the OnTerminate call) has ended.
    void WaitFor();

    // Runs method on the creating thread unless termination was requested (then skipped, false).
    bool Synchronize(const std::function<void()> &method);
    // Puts args into Params from entry 0 on and synchronizes method, which reads them there;
    // more than MaxParams arguments raise std::length_error.
    bool SynchronizeArgs(std::span<void *const> args, const std::function<void()> &method);

    std::array<void *, MaxParams> Params{};
    // Called on the creating thread after Execute has ended.
    std::function<void(TThreadEx &)> OnTerminate;

protected:
    virtual void Execute() = 0;
    // Runs OnTerminate through the synchronizer.
    virtual void DoTerminate();
    // Ends the thread: cancels a waiting synchronized call first, so this never deadlocks with a
    // worker that synchronizes, then waits for it.
    void StopThread();

private:
    void run();

    std::unique_ptr<TclThreadSynchronizer> synchronizer_;
    std::atomic<bool> terminated_{false};
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    bool started_ = false;
    std::mutex joinMutex_;
    std::thread thread_;
};

}  // namespace foundation
