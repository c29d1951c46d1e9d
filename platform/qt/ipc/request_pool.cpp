/*
 * A fixed set of threads, started by the constructor, each loop in serve() on one mutex-guarded
 * queue; Run() adds a job and wakes one, Close() marks the pool closed and joins them all.
 */
#include "platform/qt/ipc/request_pool.h"

namespace platform::ipc {

RequestPool::RequestPool(int threads) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

RequestPool::~RequestPool() { Close(); }

void RequestPool::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        waiting_.push_back(std::move(job));
    }
    changed_.notify_one();
}

void RequestPool::Close() {
    std::deque<std::function<void()>> dropped;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Jobs still waiting leave the queue here and are destroyed as Close returns, after the
        // joins, outside the lock.
        dropped.swap(waiting_);
    }
    changed_.notify_all();
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.join();
    threads_.clear();
}

void RequestPool::serve() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
            // Closed wins over queued jobs: a thread woken after Close takes none.
            if (closed_)
                return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        job();
    }
}

}  // namespace platform::ipc
