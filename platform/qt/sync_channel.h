#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// A worker's blocking call onto another thread's event loop that whoever stops the worker can
// cancel. A thread that waits for its worker (a destructor, a shutdown) closes the channel
// first: the call still waiting is dropped and the worker comes back, so the two never wait
// for each other.
class SyncChannel {
public:
    SyncChannel() = default;
    SyncChannel(const SyncChannel &) = delete;
    SyncChannel &operator=(const SyncChannel &) = delete;
    ~SyncChannel();

    // Runs fn on target's thread (directly when that is the calling thread) and waits for it;
    // what fn throws is thrown here again. False, without running fn, when the channel is closed
    // or gets closed before fn started, or when target's thread drops the call unrun.
    bool Call(QObject *target, std::function<void()> fn);
    // Cancels the call that waits and refuses later ones. A call that is already running on the
    // target thread finishes; its worker returns afterwards.
    void Close();
    // Accepts calls again (a restarted worker).
    void Open();

private:
    struct Pending;
    std::mutex mutex_;
    bool closed_ = false;
    std::shared_ptr<Pending> pending_;
};

}  // namespace platform
