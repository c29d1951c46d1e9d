#pragma once

#include <chrono>

#include "platform/clock.h"

namespace pdf {

// What reading one file may spend at most. The engine's budget holds for every page; this one ends
// a file of millions of pages (a page tree of a few hundred bytes can name them), which would keep
// whoever reads it busy for hours.
struct TFileBudget {
    int pages = 20000;
    std::chrono::nanoseconds cpu = std::chrono::seconds(20);  // the reading thread's CPU time
};

// A file's budget as it is spent, on the thread that reads the file. Its clock starts when it is
// made: made before the file is opened, opening it (a repair scan included) and walking its page
// tree count too.
class TFileClock {
public:
    explicit TFileClock(const TFileBudget &budget, platform::Clock &clock = platform::clock())
        : budget_(budget), clock_(clock), start_(clock.threadCpuTime()) {}

    // Whether a file of that many pages fits the page cap.
    bool PagesFit(long long pages) const { return pages <= budget_.pages; }
    // Whether the reading thread has CPU time left.
    bool TimeLeft() const { return clock_.threadCpuTime() - start_ <= budget_.cpu; }
    const TFileBudget &Budget() const { return budget_; }

private:
    TFileBudget budget_;
    platform::Clock &clock_;
    std::chrono::nanoseconds start_;
};

}  // namespace pdf
