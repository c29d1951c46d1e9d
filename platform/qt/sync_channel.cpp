/*
 * Runs a function on another thread's event loop and blocks the caller until it is done, dropped
 * or cancelled. Each call is a shared Pending record whose state goes from Waiting to Running to
 * Done, or from Waiting to Cancelled; the channel keeps the waiting record so that Close can
 * cancel it. Cancelling acts only on a Waiting call, so a call that has started always finishes.
 */
#include "platform/qt/sync_channel.h"

#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <exception>

namespace platform {

struct SyncChannel::Pending {
    enum class State { Waiting, Running, Done, Cancelled };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;
    std::function<void()> fn;
    std::exception_ptr error;

    void execute() {
        {
            std::lock_guard guard(mutex);
            if (state != State::Waiting)
                return;
            state = State::Running;
        }
        // The function runs outside the lock, so a cancel from another thread does not block on it
        // and simply finds the state Running.
        std::exception_ptr caught;
        try {
            fn();
        } catch (...) {
            caught = std::current_exception();
        }
        std::lock_guard guard(mutex);
        error = caught;
        state = State::Done;
        changed.notify_all();
    }

    void cancel() {
        std::lock_guard guard(mutex);
        if (state != State::Waiting)
            return;
        state = State::Cancelled;
        changed.notify_all();
    }

    // Travels with the queued invocation; when the target thread drops it unrun (its object or
    // event loop went away), the last copy cancels the call so that the worker does not wait forever.
    struct DropGuard {
        explicit DropGuard(std::shared_ptr<Pending> pending) : call(std::move(pending)) {}
        DropGuard(const DropGuard &) = delete;
        DropGuard &operator=(const DropGuard &) = delete;
        // After execute the state is Done and this cancel does nothing; only a call dropped unrun
        // is cancelled here.
        ~DropGuard() { call->cancel(); }
        std::shared_ptr<Pending> call;
    };
};

SyncChannel::~SyncChannel() { Close(); }

bool SyncChannel::Call(QObject *target, std::function<void()> fn) {
    if (!target)
        return false;
    auto call = std::make_shared<Pending>();
    {
        std::lock_guard guard(call->mutex);
        call->fn = std::move(fn);
    }
    {
        std::lock_guard guard(mutex_);
        // Checking closed_ and registering under one lock means a Close either refuses this call
        // or finds it in pending_ and cancels it.
        if (closed_)
            return false;
        pending_ = call;
    }
    // Queuing onto the calling thread's own loop and then waiting would block the very loop that
    // has to run it.
    if (target->thread() == QThread::currentThread()) {
        call->execute();
    } else {
        auto guard = std::make_shared<Pending::DropGuard>(call);
        QMetaObject::invokeMethod(target, [guard] { guard->call->execute(); }, Qt::QueuedConnection);
    }
    std::unique_lock lock(call->mutex);
    call->changed.wait(lock, [&] { return call->state == Pending::State::Done || call->state == Pending::State::Cancelled; });
    const bool ran = call->state == Pending::State::Done;
    const std::exception_ptr error = call->error;
    lock.unlock();
    {
        std::lock_guard guard(mutex_);
        // A Close may already have taken the record out; only this call's own record is cleared.
        if (pending_ == call)
            pending_.reset();
    }
    if (error)
        std::rethrow_exception(error);
    return ran;
}

void SyncChannel::Close() {
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
        pending = std::move(pending_);
    }
    // cancel runs after mutex_ is released, so the two locks are never held together here.
    if (pending)
        pending->cancel();
}

void SyncChannel::Open() {
    std::lock_guard guard(mutex_);
    closed_ = false;
}

}  // namespace platform

