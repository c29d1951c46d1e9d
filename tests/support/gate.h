#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>

namespace testsupport {

// Work the test holds and lets go of: each caller of Pass waits until the test opens the gate or
// its stop token asks it to end. The test waits until enough callers have arrived.
class Gate {
public:
    // Waits at the gate; id is kept among the arrivals. True when the gate opened, false when
    // stop ended the wait first.
    bool Pass(int id = 0, std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        arrived_.insert(id);
        changed_.notify_all();
        // A wait that a stop request ends by itself: a stop callback of our own that took the mutex
        // could not be removed while it ran on the stopping thread and the waiter held the mutex.
        changed_.wait(lock, stop, [&] { return open_; });
        --waiting_;
        if (!open_)
            ++stopped_;
        return open_;
    }
    // Counts an arrival without waiting (work that waits elsewhere).
    void Arrive() {
        const std::lock_guard lock(mutex_);
        ++waiting_;
        changed_.notify_all();
    }
    void WaitForWaiting(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= count; });
    }
    void Release() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

    int Waiting() {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }
    // How many waits a stop request ended.
    int Stopped() {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }
    std::set<int> Arrived() {
        const std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int waiting_ = 0;
    int stopped_ = 0;
    bool open_ = false;
    std::set<int> arrived_;
};

}  // namespace testsupport
