/*
 * Checks the replaceable process clock. ScopedClock installs a ManualClock for its scope, during
 * which Sleep and TickCount run on virtual time, and restores the previous clock when the scope
 * ends. ManualClock keeps CPU time per thread, apart from its wall time. RealClock reads the
 * calling thread's real CPU time.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(ManualClock, SleepsAdvanceVirtualTimeWithoutBlocking) {
    platform::ManualClock manual;
    platform::ScopedClock scope(manual);
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        platform::Sleep(100);
    // 100 sleeps of 100 ms make 10 s of virtual time, while the real-time check below shows
    // nothing blocked.
    EXPECT_EQ(manual.elapsed(), 10000ms);
    EXPECT_EQ(manual.sleepCount(), 100);
    EXPECT_EQ(platform::TickCount(), 10000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(ManualClock, TimedWaitReturnsEarlyWhenNotified) {
    platform::ManualClock manual;
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    std::thread notifier([&] {
        std::lock_guard g(m);
        ready = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    // The loop guards against waking before the flag is set. The notifier may also finish before
    // the first wait starts.
    while (!ready)
        manual.waitFor(cv, lock, 50ms);
    lock.unlock();
    notifier.join();
    EXPECT_TRUE(ready);
}

TEST(ScopedClock, RestoresThePreviousClock) {
    platform::Clock &before = platform::clock();
    {
        platform::ManualClock manual;
        platform::ScopedClock scope(manual);
        EXPECT_EQ(&platform::clock(), &manual);
    }
    EXPECT_EQ(&platform::clock(), &before);
}

// A test makes a busy machine (wall time without CPU time) or a costly computation (CPU time of
// one thread) apart.
TEST(ManualClock, EachThreadHasACPUTimeOfItsOwnApartFromTheWallTime) {
    platform::ManualClock manual;
    manual.spend(3s);
    std::thread([&manual] {
        EXPECT_EQ(manual.threadCpuTime(), 0ns);
        manual.spend(2s);
        EXPECT_EQ(manual.threadCpuTime(), 2s);
    }).join();
    manual.advance(7s);
    // Each thread sees only its own spending: 3 s on this thread and 2 s on the other, 5 s in
    // total. advance moves wall time alone, so elapsed is 7 s.
    EXPECT_EQ(manual.threadCpuTime(), 3s);
    EXPECT_EQ(manual.cpuTimeSpent(), 5s);
    EXPECT_EQ(manual.elapsed(), 7s);
}

// The real clock counts the CPU time of the thread that reads it: a pause costs none.
TEST(RealClock, AThreadsCPUTimeDoesNotCountItsPauses) {
    platform::RealClock real;
    const std::chrono::nanoseconds before = real.threadCpuTime();
    std::this_thread::sleep_for(200ms);
    const std::chrono::nanoseconds after = real.threadCpuTime();
    EXPECT_GE(after, before);
    // Sleeping 200 ms must add well under 100 ms of CPU time.
    EXPECT_LT(after - before, 100ms);
}
