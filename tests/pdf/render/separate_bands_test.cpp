// Bands of one page drawn apart on several threads: the CPU time of every thread counts on the
// page's one time limit.

#include "pdf/base/worker_pool.h"
#include "pdf/render/separate_bands.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace pdf;
using namespace std::chrono_literals;

namespace {

// A band that draws nothing.
class TQuietBand : public TPDFSeparateBand {
public:
    TPDFRenderOutput &Output() override { return output_; }
    void Finish() override {}

private:
    TPDFRenderOutput output_;
};

// Takes every band apart and keeps nothing of it.
class TApartTarget : public TPDFRenderTarget {
public:
    bool Prepare(const TPDFPageSetup &, TPDFPageFrame &, TRenderProblem &) override { return true; }
    TPDFRenderOutput *Begin(const TPDFPageFrame &, TRenderProblem &) override { return nullptr; }
    bool DrawsSeparateBands() const override { return true; }
    std::unique_ptr<TPDFSeparateBand> BeginSeparate(const TPDFPageFrame &, TRenderProblem &) const override {
        return std::make_unique<TQuietBand>();
    }
    bool EndSeparate(TPDFSeparateBand &, const TPDFPageFrame &, TRenderProblem &) override { return true; }
    void End(bool) override {}
};

}  // namespace

// Sixteen bands on four threads, each band a second of its thread's CPU (ten steps of 100 ms, the
// clock read before each): 16 s of CPU for the page, some 4 s on each thread. A limit per thread
// would let it pass 10 s; the page's one limit stops it there, each thread at most one step past.
TEST(SeparateBands, TheThreadsOfAPageDrawOnOneTime) {
    platform::ManualClock clock;
    TPDFDisplayList list;
    for (int step = 1; step <= 10; ++step)
        list.Add(step * TPDFWorkBudget::kClockWork, 0, [&clock](TPDFListReplay &) { clock.spend(100ms); });
    list.Finish(11 * TPDFWorkBudget::kClockWork);
    TPDFPageFrame frame;
    frame.width = 16;
    frame.height = 16;
    constexpr int kThreads = 4;
    TWorkerPool pool(kThreads);
    const struct {
        std::chrono::seconds limit;
        bool drawn;
    } cases[] = {{10s, false}, {20s, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.limit.count()) + " s");
        const std::chrono::nanoseconds before = clock.cpuTimeSpent();
        TPDFWorkBudget budget;
        budget.SetTime(std::make_shared<TPDFRenderTime>(c.limit, 0s, clock));
        TApartTarget target;
        const TPDFSeparateBandsEnd end = DrawSeparateBands(list, target, frame, 0, 1, budget, pool);
        const std::chrono::nanoseconds spent = clock.cpuTimeSpent() - before;
        EXPECT_EQ(end.drawn, c.drawn);
        EXPECT_EQ(end.timeLimit, !c.drawn);
        if (c.drawn) {
            EXPECT_EQ(spent, 16s);
        } else {
            EXPECT_GE(spent, c.limit);
            EXPECT_LE(spent, c.limit + kThreads * 100ms);
        }
    }
}
