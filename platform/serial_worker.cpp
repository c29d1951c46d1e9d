/*
 * Runs queued tasks one at a time on a single thread that Run starts on first use. mutex_ guards
 * the queue, stopping_ and the thread's creation, and changed_ wakes work() after either of them
 * changes.
 */
#include "platform/serial_worker.h"

#include <utility>

namespace platform {

TSerialWorker::~TSerialWorker() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TSerialWorker::Run(std::function<void()> task) {
    {
        std::lock_guard guard(mutex_);
        tasks_.push_back(std::move(task));
        if (!thread_.joinable())
            thread_ = std::thread([this] { work(); });
    }
    changed_.notify_all();
}

void TSerialWorker::Drop() {
    std::lock_guard guard(mutex_);
    tasks_.clear();
}

void TSerialWorker::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, so Run and Drop from other threads are not held up by a running
        // task.
        task();
    }
}

}  // namespace platform
