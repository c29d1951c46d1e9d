/*
 * Runs one shared callback on a fixed set of jthreads, one run at a time. Run publishes a pointer
 * to the work, sets running_ to the thread count and bumps generation_ under the mutex. Each Serve
 * loop wakes on the new generation and calls the work outside the lock. It records the first
 * exception, and the last to finish signals done_. The destructor requests stop and wakes the
 * waiters, and clearing the vector joins the threads.
 */
#include "pdf/base/worker_pool.h"

#include <sched.h>

#include <algorithm>

namespace pdf {

int TWorkerPool::DefaultThreads() {
    // The cores this process may run on (a program started on a few cores keeps to them).
    cpu_set_t cores;
    // If sched_getaffinity fails, hardware_concurrency is used; it may report 0, which the clamp
    // raises to 1.
    const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores)
                                                                      : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, kMaxThreads);
}

TWorkerPool::TWorkerPool(int threads) {
    const int count = std::clamp(threads, 1, kMaxThreads);
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this, i](const std::stop_token &stop) { Serve(stop, i); });
}

TWorkerPool::~TWorkerPool() {
    for (std::jthread &thread : threads_)
        thread.request_stop();
    wake_.notify_all();
    threads_.clear();
}

void TWorkerPool::Serve(const std::stop_token &stop, int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)> *work = nullptr;
        {
            std::unique_lock lock(mutex_);
            // seen starts at 0, as generation_ does, so a new thread waits for the first Run; the
            // wait returns false on a stop request, ending the thread.
            if (!wake_.wait(lock, stop, [&] { return generation_ != seen; }))
                return;
            seen = generation_;
            // The pointer stays valid only until Run returns, and Run waits for running_ to fall
            // to 0, which happens after this worker's call.
            work = work_;
        }
        std::exception_ptr failure;
        try {
            (*work)(worker);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        // Only the first worker failure is kept; Run still prefers the failure from meanwhile.
        if (failure && !failure_)
            failure_ = failure;
        if (--running_ == 0)
            done_.notify_all();
    }
}

void TWorkerPool::Run(const std::function<void(int worker)> &work, const std::function<void()> &meanwhile) {
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        running_ = Threads();
        failure_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr failure;
    try {
        if (meanwhile)
            meanwhile();
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    // The wait happens even when meanwhile threw, so work stays alive while workers still call it.
    done_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
    if (!failure)
        failure = failure_;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace pdf
