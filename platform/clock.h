#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Time source for every poll, pause, retry and timed wait of the system. The program runs on
// the real clock; tests install a ManualClock so that 100 retries 100 ms apart or a 2 s
// shutdown wait take milliseconds and can be checked on virtual time.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::milliseconds;

    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep(Duration d) = 0;
    // Waits on cv until notified or until d has passed on this clock; false on time-out.
    // Spurious wake-ups are possible, as with std::condition_variable.
    virtual bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) = 0;
};

// The steady clock and real sleeps.
class RealClock final : public Clock {
public:
    TimePoint now() override;
    void sleep(Duration d) override;
    bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) override;
};

// Virtual time: sleep() and timed waits advance it at once instead of blocking, so a test sees
// the same sequence of pauses in a fraction of the time. Safe to use from several threads.
class ManualClock final : public Clock {
public:
    TimePoint now() override;
    void sleep(Duration d) override;
    bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) override;

    void advance(Duration d);
    Duration elapsed();          // virtual time passed since construction
    std::int64_t sleepCount();   // number of sleep() calls so far

private:
    std::mutex mutex_;
    Duration elapsed_{0};
    std::int64_t sleeps_ = 0;
};

// The clock in force for the process (the real one unless a test installed another).
Clock &clock();

// Installs a clock for the lifetime of this object (tests only); restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock &c);
    ~ScopedClock();
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *previous_;
};

// Pauses the calling thread on the clock in force.
void Sleep(std::uint32_t milliseconds);

// Milliseconds on the clock in force, for measuring waits (like the tick count).
std::int64_t TickCount();

}  // namespace platform
