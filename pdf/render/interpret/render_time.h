#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace pdf {

// The time one page may take. It counts CPU time, summed over every thread that draws the page
// (the reading and each band's replay): a machine busy with other work does not cut a page short,
// and a page drawn on many cores gets no more than on one. The wall clock has a ceiling of its
// own, as a last resort for a page whose threads hardly run. Shared by the budgets of one page.
class TPDFRenderTime {
public:
    // clock is read for both (not owned; it must outlive the render); a wall limit of 0: none.
    TPDFRenderTime(std::chrono::nanoseconds cpuLimit, std::chrono::nanoseconds wallLimit, platform::Clock &clock);
    TPDFRenderTime(const TPDFRenderTime &) = delete;
    TPDFRenderTime &operator=(const TPDFRenderTime &) = delete;

    // The calling thread's CPU time, as marks for Charge are taken.
    std::chrono::nanoseconds ThreadTime() { return clock_.threadCpuTime(); }
    // Adds the CPU time the calling thread used since mark (taken on this thread) to the page's,
    // and moves mark to now; true once the page's time is up.
    bool Charge(std::chrono::nanoseconds &mark);
    // The CPU time the page's threads have been charged so far.
    std::chrono::nanoseconds Used() const { return std::chrono::nanoseconds(used_.load(std::memory_order_relaxed)); }

private:
    platform::Clock &clock_;
    const std::chrono::nanoseconds cpuLimit_;
    const std::optional<platform::Clock::TimePoint> wallEnd_;
    std::atomic<std::int64_t> used_{0};
};

}  // namespace pdf
