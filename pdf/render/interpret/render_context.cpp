/*
 * Counts one render's work in tokens and charges the thread's CPU time to the shared clock once
 * per kClockWork of work; TryCount both counts and paces, Pace only paces, and exhaustion, once
 * set, stays.
 */
#include "pdf/render/interpret/render_context.h"

#include <utility>

namespace pdf {

void TPDFWorkBudget::SetTime(std::shared_ptr<TPDFRenderTime> time) {
    time_ = std::move(time);
    StartThread();
}

void TPDFWorkBudget::StartThread() {
    if (time_)
        mark_ = time_->ThreadTime();
    unclocked_ = kClockWork;
}

void TPDFWorkBudget::Settle() {
    if (time_)
        time_->Charge(mark_);
}

bool TPDFWorkBudget::TryCount(std::int64_t work) noexcept {
    spent_ += work;
    if (spent_ > MaxTokens)
        exhausted_ = true;
    ReadClockAfter(work);
    return !exhausted_;
}

bool TPDFWorkBudget::Pace(std::int64_t work) noexcept {
    ReadClockAfter(work);
    return !exhausted_;
}

void TPDFWorkBudget::ReadClockAfter(std::int64_t work) noexcept {
    // Once per kClockWork of work: after every costly drawing, and every few thousand tokens
    // otherwise.
    unclocked_ += work;
    if (exhausted_ || !time_ || unclocked_ < kClockWork)
        return;
    unclocked_ = 0;
    // Charge moves mark_ to now, so each reading charges only the time since the one before.
    exhausted_ = timeLimitReached_ = time_->Charge(mark_);
}

}  // namespace pdf
