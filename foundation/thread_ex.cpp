/*
 * Keeps one hidden QObject receiver per creating thread in a process-wide map, counted by the
 * synchronizers that use it, and sends a TThreadEx worker's synchronized calls to that receiver
 * through the synchronizer's channel. A TThreadEx's thread starts at construction but waits at a
 * gate until Start, then runs Execute and DoTerminate, swallowing what they throw. StopThread
 * requests termination, closes the channel so a worker blocked in Synchronize returns, opens the
 * gate and joins.
 */
#include "foundation/thread_ex.h"

#include <QThread>

#include <map>
#include <stdexcept>

namespace foundation {

// One per creating thread: its hidden receiver and how many synchronizers use it.
struct TclSyncInfo {
    QObject *SyncWindow = nullptr;
    int UserCount = 0;
};

namespace {

// The process's list of creating threads.
class TclSynchronizerManager {
public:
    std::shared_ptr<TclSyncInfo> acquire(std::thread::id creator) {
        std::lock_guard guard(mutex_);
        // operator[] inserts a null entry the first time a thread asks, which the check below
        // fills with a new receiver.
        auto &info = infos_[creator];
        if (!info) {
            info = std::make_shared<TclSyncInfo>();
            info->SyncWindow = new QObject;  // lives on the creating thread
        }
        ++info->UserCount;
        return info;
    }

    void release(std::thread::id creator) {
        std::lock_guard guard(mutex_);
        const auto it = infos_.find(creator);
        // An unknown creator is ignored; otherwise the entry stays while other synchronizers still
        // count it, e.g. two users: the first release drops the count to 1 and returns, the second
        // to 0 and removes it.
        if (it == infos_.end() || --it->second->UserCount > 0)
            return;
        QObject *window = it->second->SyncWindow;
        infos_.erase(it);
        // The receiver is destroyed on its own thread.
        if (window->thread() == QThread::currentThread())
            delete window;
        else
            window->deleteLater();
    }

    int count() {
        std::lock_guard guard(mutex_);
        return static_cast<int>(infos_.size());
    }

private:
    std::mutex mutex_;
    std::map<std::thread::id, std::shared_ptr<TclSyncInfo>> infos_;
};

TclSynchronizerManager &SynchronizerManager() {
    static TclSynchronizerManager manager;
    return manager;
}

}  // namespace

// CreatorThreadID is declared before info_, so it is already set when acquire reads it; reordering
// those members would pass an unset id.
TclThreadSynchronizer::TclThreadSynchronizer()
    : CreatorThreadID(std::this_thread::get_id()), info_(SynchronizerManager().acquire(CreatorThreadID)) {}

TclThreadSynchronizer::~TclThreadSynchronizer() {
    channel_.Close();
    SynchronizerManager().release(CreatorThreadID);
}

bool TclThreadSynchronizer::Synchronize(const std::function<void()> &method) {
    return channel_.Call(info_->SyncWindow, method);
}

QObject *TclThreadSynchronizer::SyncWindow() const { return info_->SyncWindow; }

int SyncWindowCount() { return SynchronizerManager().count(); }

// thread_ is the last member, so the synchronizer and the gate exist before run can touch them.
TThreadEx::TThreadEx() : synchronizer_(std::make_unique<TclThreadSynchronizer>()), thread_([this] { run(); }) {}

TThreadEx::~TThreadEx() { StopThread(); }

void TThreadEx::run() {
    {
        std::unique_lock lock(gateMutex_);
        gateChanged_.wait(lock, [&] { return started_; });
    }
    // Termination requested before Start, as StopThread does, skips Execute, but DoTerminate still
    // runs.
    if (!terminated_) {
        try {
            Execute();
        } catch (...) {
            // A failure ends the thread like a normal end.
        }
    }
    try {
        DoTerminate();
    } catch (...) {
    }
}

void TThreadEx::Start() {
    std::lock_guard guard(gateMutex_);
    started_ = true;
    gateChanged_.notify_all();
}

void TThreadEx::Terminate() { terminated_ = true; }

void TThreadEx::WaitFor() {
    // joinMutex_ keeps two callers from joining at once; later calls find the thread not joinable
    // and return at once.
    std::lock_guard guard(joinMutex_);
    if (thread_.joinable())
        thread_.join();
}

bool TThreadEx::Synchronize(const std::function<void()> &method) {
    if (terminated_)
        return false;
    return synchronizer_->Synchronize(method);
}

bool TThreadEx::SynchronizeArgs(std::span<void *const> args, const std::function<void()> &method) {
    if (args.size() > MaxParams)
        throw std::length_error("at most 50 arguments");
    if (terminated_)
        return false;
    // Entries of Params past args.size() keep whatever earlier calls left there.
    std::copy(args.begin(), args.end(), Params.begin());
    return synchronizer_->Synchronize(method);
}

void TThreadEx::DoTerminate() {
    // Goes to the synchronizer directly rather than through Synchronize, so OnTerminate still runs
    // after Terminate; only a closed channel skips it.
    if (OnTerminate)
        synchronizer_->Synchronize([this] { OnTerminate(*this); });
}

void TThreadEx::StopThread() {
    Terminate();
    synchronizer_->Cancel();
    Start();  // a thread that never started must still leave its gate to end
    WaitFor();
}

}  // namespace foundation
