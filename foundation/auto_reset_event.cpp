#include "foundation/auto_reset_event.h"

namespace foundation {

void AutoResetEvent::Set() {
    std::lock_guard guard(mutex_);
    signalled_ = true;
    changed_.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard guard(mutex_);
    signalled_ = false;
}

bool AutoResetEvent::WaitFor(platform::Clock::Duration d) {
    platform::Clock &clock = platform::clock();
    const auto deadline = clock.now() + d;
    std::unique_lock lock(mutex_);
    while (!signalled_) {
        const auto now = clock.now();
        if (now >= deadline)
            return false;
        clock.waitFor(changed_, lock, std::chrono::ceil<platform::Clock::Duration>(deadline - now));
    }
    signalled_ = false;
    return true;
}

}  // namespace foundation
