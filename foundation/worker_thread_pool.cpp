/*
 * Runs queued jobs on threads that share one deque; each worker blocks in WaitForJob, takes the
 * front job, runs and frees it, and repeats until its stop_ flag is set. One mutex guards the
 * deque, closing_ and every worker's stop_ and currentJob_, so SetThreadCount can stop workers and
 * cancel their running jobs without racing job hand-out. Shrinking marks the last workers and
 * destroys them, joining each; growing clears closing_ and appends workers with the next indexes.
 */
#include "foundation/worker_thread_pool.h"

#include <algorithm>

namespace foundation {

std::unique_ptr<TWorkerThreadJob> TWorkerThreadJob::Enqueue(std::unique_ptr<TWorkerThreadJob> job,
                                                             TWorkerThreadPool *pool) {
    if (!pool)
        return job;
    pool->AddJob(std::move(job));
    return nullptr;
}

TWorkerThreadJobList::~TWorkerThreadJobList() {
    std::lock_guard guard(mutex_);
    while (!jobs_.empty())
        jobs_.pop_back();
}

void TWorkerThreadJobList::AddJob(std::unique_ptr<TWorkerThreadJob> job) {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_one();
}

int TWorkerThreadJobList::JobCount() {
    std::lock_guard guard(mutex_);
    return static_cast<int>(jobs_.size());
}

std::unique_ptr<TWorkerThreadJob> TWorkerThreadJobList::WaitForJob(TWorkerThread &worker) {
    std::unique_lock lock(mutex_);
    // stop_ wins even while jobs wait, and closing_ keeps any job from being taken; jobs left by a
    // stopped worker stay for the others.
    changed_.wait(lock, [&] { return worker.stop_ || (!closing_ && !jobs_.empty()); });
    if (worker.stop_)
        return nullptr;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set under the same lock so SetThreadCount can find the running job and cancel it.
    worker.currentJob_ = job.get();
    return job;
}

TWorkerThread::TWorkerThread(TWorkerThreadJobList &list, int index)
    : list_(list), index_(index), thread_([this] { Execute(); }) {}

TWorkerThread::~TWorkerThread() {
    if (thread_.joinable())
        thread_.join();
}

bool TWorkerThread::Terminated() {
    std::lock_guard guard(list_.mutex_);
    return stop_;
}

void TWorkerThread::Execute() {
    while (auto job = list_.WaitForJob(*this))
        RunJob(std::move(job));
}

void TWorkerThread::RunJob(std::unique_ptr<TWorkerThreadJob> job) {
    try {
        job->Run(*this);
    } catch (...) {
        // A failing job must not end its worker.
    }
    {
        // Cleared under the lock before the job is freed, so SetThreadCount never cancels a job
        // that no longer exists.
        std::lock_guard guard(list_.mutex_);
        currentJob_ = nullptr;
    }
    job.reset();
}

TWorkerThreadPool::TWorkerThreadPool(int threadCount) { SetThreadCount(threadCount); }

TWorkerThreadPool::~TWorkerThreadPool() { SetThreadCount(0); }

void TWorkerThreadPool::SetThreadCount(int n) {
    // Negative counts act as 0.
    n = std::max(n, 0);
    const int count = ThreadCount();
    if (n < count) {
        {
            std::lock_guard guard(jobList_.mutex_);
            if (n == 0)
                jobList_.closing_ = true;
            for (int i = n; i < count; ++i) {
                // E.g. 4 workers shrunk to 2: workers 2 and 3 stop after their current job, and
                // waiting jobs stay for workers 0 and 1.
                threads_[i]->stop_ = true;
                // Only the pool's end cancels; a smaller pool lets its jobs finish.
                if (n == 0 && threads_[i]->currentJob_)
                    threads_[i]->currentJob_->Cancel();
            }
            jobList_.changed_.notify_all();
        }
        // Done after the lock is released, because each destructor joins a thread that needs the
        // lock to leave WaitForJob or RunJob.
        threads_.resize(n);  // each worker's destructor waits until it has ended
        return;
    }
    {
        std::lock_guard guard(jobList_.mutex_);
        // A pool set to 0 earlier had closing_ set; clearing it lets the new workers take jobs
        // again.
        jobList_.closing_ = false;
    }
    for (int i = count; i < n; ++i)
        threads_.push_back(std::make_unique<TWorkerThread>(jobList_, i));
}

}  // namespace foundation
