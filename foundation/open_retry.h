#pragma once

#include "platform/clock.h"

#include <chrono>
#include <optional>

namespace foundation {

// The opening rule of the settings file: a refused open is tried again every 10 ms until it
// succeeds or more than 10 s have passed since the first refusal, because another program (or
// another explorer) may hold the file for a moment.
class OpenRetry {
public:
    // Pauses before the next attempt; false when the refusals have lasted too long.
    bool pause() {
        const auto now = platform::clock().now();
        if (!firstFailure_)
            firstFailure_ = now;
        else if (now - *firstFailure_ > std::chrono::milliseconds(10000))
            return false;
        platform::Sleep(10);
        return true;
    }

private:
    std::optional<platform::Clock::TimePoint> firstFailure_;
};

}  // namespace foundation
