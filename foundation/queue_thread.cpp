#include "foundation/queue_thread.h"

#include <QCoreApplication>

#include <cstdint>

namespace foundation {

namespace {

// WaitForQueue's pause between two dispatch slices, so that an idle wait does not spin.
constexpr std::uint32_t QueueWaitPauseMs = 10;

}  // namespace

TQueueThread::TQueueThread() : CreateTime(platform::clock().now()) { Start(false); }

TQueueThread::~TQueueThread() { StopThread(); }

void TQueueThread::AddJob(std::unique_ptr<TQueuedJob> job, bool clearFirst) {
    if (clearFirst)
        ClearJobs();
    std::lock_guard guard(jobsMutex_);
    jobs_.push_back(std::move(job));
}

void TQueueThread::ClearJobs() {
    std::lock_guard guard(jobsMutex_);
    while (!jobs_.empty())
        jobs_.pop_back();
}

int TQueueThread::JobCount() {
    std::lock_guard guard(jobsMutex_);
    return static_cast<int>(jobs_.size());
}

void TQueueThread::CancelRunningJob() {
    std::lock_guard guard(jobsMutex_);
    if (running_)
        running_->Cancel();
}

void TQueueThread::Execute() {
    while (true) {
        // Nothing sets the wake event: this is the 50 ms poll, cut short only by termination.
        if (WaitForSignal(50) == Terminated || Closing) {
            SignalDone();
            return;
        }
        try {
            std::unique_ptr<TQueuedJob> job;
            {
                std::lock_guard guard(jobsMutex_);
                if (!jobs_.empty()) {
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                    running_ = job.get();
                }
            }
            if (job) {
                try {
                    job->Execute();
                } catch (...) {
                    // A failing job must not stop the thread; jobs report failures in their results.
                }
                std::lock_guard guard(jobsMutex_);
                running_ = nullptr;
            }
        } catch (...) {
        }
        SignalDone();
    }
}

void PumpMessagesSlice() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1000); }

JobQueue::~JobQueue() {
    std::unique_ptr<TQueueThread> thread;
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
        thread = std::move(thread_);
    }
    if (thread) {
        thread->Closing = true;
        platform::Clock &clock = platform::clock();
        while (clock.now() - thread->CreateTime < MinimumLife)
            platform::Sleep(100);
        thread->ClearJobs();
        thread->CancelRunningJob();
        thread->Terminate(true);
    }
}

void JobQueue::Queue(std::unique_ptr<TQueuedJob> job, bool clearQueue) {
    std::lock_guard guard(mutex_);
    if (closed_)
        return;  // the unit is ending: a job queued now would never run
    if (!thread_)
        thread_ = std::make_unique<TQueueThread>();
    thread_->AddJob(std::move(job), clearQueue);
}

void JobQueue::WaitForQueue() {
    TQueueThread *thread = GlobalQueueThread();
    if (!thread)
        return;
    while (thread->JobCount() > 0) {
        PumpMessagesSlice();
        if (thread->JobCount() > 0)
            platform::Sleep(QueueWaitPauseMs);
    }
}

TQueueThread *JobQueue::GlobalQueueThread() {
    std::lock_guard guard(mutex_);
    return thread_.get();
}

// A job hands itself to the queue here, so that the job's unit knows nothing of the queue's.
void TQueuedJob::Queue(std::unique_ptr<TQueuedJob> job, bool clearQueue) {
    JobQueue::Instance().Queue(std::move(job), clearQueue);
}

void TQueuedJob::WaitForQueue() {
    if (JobQueue *queue = JobQueue::Find())
        queue->WaitForQueue();
}

}  // namespace foundation
