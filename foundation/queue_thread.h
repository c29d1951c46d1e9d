#pragma once

#include "foundation/mw_custom_thread.h"
#include "foundation/queued_job.h"
#include "foundation/running_unit.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace foundation {

// The global job thread: runs queued jobs one at a time, first in first out, polling its list
// every 50 ms.
class TQueueThread : public TMWCustomThread {
public:
    // Records the creation time and starts the thread at once.
    TQueueThread();
    ~TQueueThread() override;

    // Appends job; with clearFirst every job still waiting is freed unrun first.
    void AddJob(std::unique_ptr<TQueuedJob> job, bool clearFirst);
    // Frees every waiting job, from the last to the first.
    void ClearJobs();
    // The number of waiting jobs (the running one not counted).
    int JobCount();
    // Asks the running job, if any, to end early (shutdown).
    void CancelRunningJob();

    std::atomic<bool> Closing{false};
    const platform::Clock::TimePoint CreateTime;

protected:
    void Execute() override;

private:
    std::mutex jobsMutex_;
    std::deque<std::unique_ptr<TQueuedJob>> jobs_;
    TQueuedJob *running_ = nullptr;  // guarded by jobsMutex_
};

// Dispatches the calling thread's events for up to 1000 ms.
void PumpMessagesSlice();

// The job-queue unit: the program creates one in main before queuing the first job, and its
// destruction is the unit's end. GlobalQueueThread is made by the first job.
class JobQueue : public RunningUnit<JobQueue> {
public:
    // The thread lives at least this long, so that a program ending right after its first
    // request still gives that request time to start.
    static constexpr platform::Clock::Duration MinimumLife{2000};

    JobQueue() = default;
    // Closes the job thread: waits until it has lived MinimumLife (100 ms steps on the clock),
    // frees the waiting jobs, cancels the running one and waits for it to end.
    ~JobQueue();
    void Queue(std::unique_ptr<TQueuedJob> job, bool clearQueue);
    void WaitForQueue();
    // Null until the first job was queued.
    TQueueThread *GlobalQueueThread();

private:
    std::mutex mutex_;
    bool closed_ = false;
    std::unique_ptr<TQueueThread> thread_;
};

}  // namespace foundation
