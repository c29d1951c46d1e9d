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
