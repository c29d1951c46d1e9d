#pragma once

#include "platform/clock.h"

#include <condition_variable>
#include <mutex>

namespace foundation {

// An unnamed auto-reset event: Set() lets one wait through, which resets it. Waits run on the
// clock seam.
class AutoResetEvent {
public:
    void Set();
    void Reset();
    // True when the event was set within d (and is reset by this wait); false on time-out.
    bool WaitFor(platform::Clock::Duration d);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

}  // namespace foundation
