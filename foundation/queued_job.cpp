#include "foundation/queued_job.h"

#include "foundation/queue_thread.h"

#include <charconv>

namespace foundation {

namespace {

std::string formatDouble(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::int32_t intOr(const TStreamStorage &storage, std::string_view name, std::int32_t defaultValue) {
    return storage.Exists(name) ? storage.ReadInteger(name) : defaultValue;
}

}  // namespace

TQueuedJob::TQueuedJob(platform::HWND wnd) : Wnd(wnd) {}

TQueuedJob::~TQueuedJob() = default;

void TQueuedJob::Execute() { PostResult(); }

void TQueuedJob::Queue(std::unique_ptr<TQueuedJob> job, bool clearQueue) {
    JobQueue::Instance().Queue(std::move(job), clearQueue);
}

void TQueuedJob::WaitForQueue() {
    if (JobQueue *queue = JobQueue::Find())
        queue->WaitForQueue();
}

bool TQueuedJob::Cancelled() const {
    std::lock_guard guard(cancelMutex_);
    return cancelled_;
}

bool TQueuedJob::WaitCancelled(int ms) {
    platform::Clock &clock = platform::clock();
    const auto deadline = clock.now() + platform::Clock::Duration(ms);
    std::unique_lock lock(cancelMutex_);
    while (!cancelled_) {
        const auto now = clock.now();
        if (now >= deadline)
            return false;
        clock.waitFor(cancelChanged_, lock, std::chrono::ceil<platform::Clock::Duration>(deadline - now));
    }
    return true;
}

void TQueuedJob::Cancel() {
    std::lock_guard guard(cancelMutex_);
    cancelled_ = true;
    cancelChanged_.notify_all();
}

TQueuedExJob::TQueuedExJob(platform::HWND wnd) : TQueuedJob(wnd) {}

void TQueuedExJob::PostResult() {
    if (Wnd != 0)
        PostStorage(Wnd, Results, Tag);
}

void TQueuedExJob::SetResult(std::string_view name, double value) { Results.WriteString(name, formatDouble(value)); }

void TQueuedExJob::SetParam(std::string_view name, double value) { Params.WriteString(name, formatDouble(value)); }

std::int32_t TQueuedExJob::GetResultInt(std::string_view name, std::int32_t defaultValue) const {
    return intOr(Results, name, defaultValue);
}

std::int32_t TQueuedExJob::GetParamInt(std::string_view name, std::int32_t defaultValue) const {
    return intOr(Params, name, defaultValue);
}

bool TQueuedExJob::PostStorage(platform::HWND wnd, const TStreamStorage &storage, std::int32_t tag) {
    auto block = std::make_unique<platform::GlobalBlock>(platform::GlobalBlock{storage.SaveToBytes()});
    return platform::PostMessage(wnd, platform::WM_JOBRESULT, 0, tag, std::move(block));
}

std::unique_ptr<TQueuedExJob> TQueuedExJob::CreateFromMessage(platform::MessageEvent &message) {
    const std::unique_ptr<platform::GlobalBlock> block = message.takeBlock();
    if (!block || block->bytes.empty())
        return nullptr;
    auto job = std::make_unique<TQueuedExJob>(0);
    job->Results.LoadFromBytes(block->bytes);
    job->Tag = static_cast<std::int32_t>(message.lParam());
    return job;
}

}  // namespace foundation
