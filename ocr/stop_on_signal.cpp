#include "ocr/stop_on_signal.h"

#include <csignal>
#include <ctime>

#include <pthread.h>

namespace ocr {

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

TStopOnSignal::TStopOnSignal(std::chrono::milliseconds grace, std::function<void()> giveUp)
    : grace_(grace), giveUp_(std::move(giveUp))
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

TStopOnSignal::~TStopOnSignal()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

void TStopOnSignal::Writing(bool writing)
{
    {
        std::lock_guard lock(mutex_);
        writing_ = writing;
    }
    changed_.notify_all();
}

void TStopOnSignal::watch()
{
    const sigset_t set = stopSignals();
    // Looks at done_ now and then: a thread cannot be woken from sigtimedwait otherwise.
    const timespec look{0, 100'000'000};
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
        }
        if (sigtimedwait(&set, nullptr, &look) > 0) break;
    }
    requested_ = true;
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, grace_, [this] { return done_; })) return;
    changed_.wait(lock, [this] { return done_ || !writing_; });
    // Under the lock: no writing can begin now.
    if (!done_) giveUp_();
}

}  // namespace ocr
