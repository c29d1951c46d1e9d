/*
 * Implements two job kinds. TQueuedJob keeps escaped name=value lines and posts their text.
 * TQueuedExJob keeps named-value sets and posts their bytes, with Tag as LParam. Both post from
 * PostResult, which the base Execute calls. Cancellation is a flag under cancelMutex_ paired with
 * a condition variable, so a pausing job wakes as soon as Cancel runs.
 */
#include "foundation/queued_job.h"

#include "foundation/str_utils.h"
#include "platform/clock.h"

#include <cstdint>

namespace foundation {

namespace {

// Parses as 64 bits and then checks the 32-bit range, so "2147483648" or non-integer text yields
// defaultValue instead of a wrapped value.
std::int32_t textToInt(const std::string &text, std::int32_t defaultValue) {
    std::int64_t value = 0;
    if (!platform::TryStrToInt64(text, value) || value < INT32_MIN || value > INT32_MAX)
        return defaultValue;
    return static_cast<std::int32_t>(value);
}

std::int32_t intOr(const TStreamStorage &storage, std::string_view name, std::int32_t defaultValue) {
    // Exists guards the read, so an absent name gives defaultValue.
    return storage.Exists(name) ? storage.ReadInteger(name) : defaultValue;
}

}  // namespace

TQueuedJob::TQueuedJob(platform::HWND wnd) : Wnd(wnd) {}

TQueuedJob::~TQueuedJob() = default;

void TQueuedJob::Execute() { PostResult(); }

void TQueuedJob::PostResult() {
    if (Wnd != 0)
        PostStrings(Wnd, Results, platform::WM_JOBRESULT);
}

void TQueuedJob::SetResult(std::string_view name, const platform::TVariant &value) {
    Results.SetValue(std::string(name), EscapeValue(value.AsString()));
}

void TQueuedJob::SetParam(std::string_view name, const platform::TVariant &value) {
    Params.SetValue(std::string(name), EscapeValue(value.AsString()));
}

std::string TQueuedJob::GetResultStr(std::string_view name) const {
    return UnescapeValue(Results.GetValue(std::string(name)));
}

std::string TQueuedJob::GetParamStr(std::string_view name) const {
    return UnescapeValue(Params.GetValue(std::string(name)));
}

std::int32_t TQueuedJob::GetResultInt(std::string_view name, std::int32_t defaultValue) const {
    return textToInt(GetResultStr(name), defaultValue);
}

std::int32_t TQueuedJob::GetParamInt(std::string_view name, std::int32_t defaultValue) const {
    return textToInt(GetParamStr(name), defaultValue);
}

bool TQueuedJob::PostStrings(platform::HWND wnd, const TStringListEx &list, platform::UINT msg) {
    const std::string text = list.Text();
    // The text's bytes are copied into a block whose ownership passes to PostMessage.
    auto block = std::make_unique<platform::GlobalBlock>(platform::GlobalBlock{{text.begin(), text.end()}});
    return platform::PostMessage(wnd, msg, 0, 0, std::move(block));
}

bool TQueuedJob::Cancelled() const {
    std::lock_guard guard(cancelMutex_);
    return cancelled_;
}

bool TQueuedJob::WaitCancelled(int ms) {
    platform::Clock &clock = platform::clock();
    // The deadline is fixed once, so other notifications never extend the pause. With ms 100 and a
    // wake at 40 ms, the next wait is 60 ms. A zero or negative ms returns false at once unless
    // the job is already cancelled.
    const auto deadline = clock.now() + platform::Clock::Duration(ms);
    std::unique_lock lock(cancelMutex_);
    while (!cancelled_) {
        const auto now = clock.now();
        if (now >= deadline)
            return false;
        // Rounding up keeps a small remainder from becoming a zero wait that spins.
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

void TQueuedExJob::SetResult(std::string_view name, double value) { Results.WriteString(name, platform::FloatToStr(value)); }

void TQueuedExJob::SetParam(std::string_view name, double value) { Params.WriteString(name, platform::FloatToStr(value)); }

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
    // Holding the block in a unique_ptr frees it on every path, including when LoadFromBytes
    // throws.
    const std::unique_ptr<platform::GlobalBlock> block = message.takeBlock();
    if (!block || block->bytes.empty())
        return nullptr;
    auto job = std::make_unique<TQueuedExJob>(0);
    job->Results.LoadFromBytes(block->bytes);
    job->Tag = static_cast<std::int32_t>(message.lParam());
    return job;
}

}  // namespace foundation
