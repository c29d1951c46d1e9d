/*
 * Sums the CPU time every thread of a page charges into one atomic counter, and on each charge
 * tests it and an optional wall deadline fixed at construction.
 */
#include "pdf/render/interpret/render_time.h"

namespace pdf {

TPDFRenderTime::TPDFRenderTime(std::chrono::nanoseconds cpuLimit, std::chrono::nanoseconds wallLimit,
                               platform::Clock &clock)
    : clock_(clock), cpuLimit_(cpuLimit),
      wallEnd_(wallLimit > std::chrono::nanoseconds(0)
                   ? std::optional(clock.now() + std::chrono::ceil<platform::Clock::Duration>(wallLimit))
                   : std::nullopt) {}

bool TPDFRenderTime::Charge(std::chrono::nanoseconds &mark) {
    const std::chrono::nanoseconds now = clock_.threadCpuTime();
    const std::int64_t since = (now - mark).count();
    // fetch_add returns the total before this thread's share, so since is added back to test the
    // new total.
    const std::int64_t used = used_.fetch_add(since, std::memory_order_relaxed) + since;
    mark = now;
    return std::chrono::nanoseconds(used) >= cpuLimit_ || (wallEnd_ && clock_.now() >= *wallEnd_);
}

}  // namespace pdf
