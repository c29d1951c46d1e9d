#pragma once

#include "foundation/queued_job.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

class TWorkerThread;
class TWorkerThreadPool;

// A job for a worker pool; it reports to its window with PostStorage.
class TWorkerThreadJob : public TQueuedExJob {
public:
    using TQueuedExJob::TQueuedExJob;

    // Pool jobs do not wait for the global job thread.
    static void WaitForQueue() {}
    // The work, on a pool thread.
    virtual void Run(TWorkerThread &thread) = 0;
    // Hands job to pool, which owns it from then on. Without a pool the job stays with its
    // creator: it is returned.
    static std::unique_ptr<TWorkerThreadJob> Enqueue(std::unique_ptr<TWorkerThreadJob> job, TWorkerThreadPool *pool);
};

// The pool's shared first-in-first-out job list; one lock for the list and its workers' state.
class TWorkerThreadJobList {
public:
    ~TWorkerThreadJobList();  // frees the jobs still waiting, unrun

    void AddJob(std::unique_ptr<TWorkerThreadJob> job);
    int JobCount();

private:
    friend class TWorkerThread;
    friend class TWorkerThreadPool;

    // Blocks until there is a job for worker or it is told to stop; null means stop.
    std::unique_ptr<TWorkerThreadJob> WaitForJob(TWorkerThread &worker);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TWorkerThreadJob>> jobs_;
    bool closing_ = false;  // the pool is going away: no job is taken any more
};

// One pool thread; a job gets it in Run.
class TWorkerThread {
public:
    TWorkerThread(TWorkerThreadJobList &list, int index);
    ~TWorkerThread();  // waits until the thread has ended
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;

    int Index() const { return index_; }
    // Whether this worker was told to end (it still finishes its job).
    bool Terminated();

private:
    friend class TWorkerThreadJobList;
    friend class TWorkerThreadPool;

    void Execute();
    // Runs the job, swallowing its failure, and frees it.
    void RunJob(std::unique_ptr<TWorkerThreadJob> job);

    TWorkerThreadJobList &list_;
    const int index_;
    bool stop_ = false;                       // guarded by the list's lock
    TWorkerThreadJob *currentJob_ = nullptr;  // guarded by the list's lock
    std::thread thread_;
};

// A fixed number of threads fed from one job list; up to that many jobs run at once, started in
// the order added.
class TWorkerThreadPool {
public:
    explicit TWorkerThreadPool(int threadCount);
    // Ends the threads: running jobs are asked to cancel and waited for; waiting jobs are freed
    // unrun.
    ~TWorkerThreadPool();
    TWorkerThreadPool(const TWorkerThreadPool &) = delete;
    TWorkerThreadPool &operator=(const TWorkerThreadPool &) = delete;

    void AddJob(std::unique_ptr<TWorkerThreadJob> job) { jobList_.AddJob(std::move(job)); }
    // Grows by starting new workers; shrinks by ending the last ones (each finishes its job).
    // 0 is the pool's end.
    void SetThreadCount(int n);
    int ThreadCount() const { return static_cast<int>(threads_.size()); }
    int JobCount() { return jobList_.JobCount(); }

private:
    TWorkerThreadJobList jobList_;
    std::vector<std::unique_ptr<TWorkerThread>> threads_;
};

}  // namespace foundation
