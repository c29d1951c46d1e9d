#include "pdf/render/interpret/render_context.h"

#include <algorithm>

namespace pdf {

bool TPDFWorkBudget::TryCount(std::int64_t work) noexcept {
    spent_ += work;
    if (spent_ > MaxTokens)
        exhausted_ = true;
    if (!exhausted_ && Deadline && spent_ >= nextClockCheck_) {
        // The clock is read once per kClockWork of work: after every costly drawing, and every few
        // thousand tokens otherwise.
        nextClockCheck_ = spent_ + kClockWork;
        exhausted_ = timeLimitReached_ = (Clock ? *Clock : platform::clock()).now() >= *Deadline;
    }
    return !exhausted_;
}

void TPDFWorkBudget::Rewind(std::int64_t work) {
    spent_ = work;
    nextClockCheck_ = std::min(nextClockCheck_, spent_ + kClockWork);
}

}  // namespace pdf
