#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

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
    // The CPU time the calling thread has used: a limit on it holds however busy the machine is
    // with other work. The thread's own CPU clock unless a test clock says otherwise.
    virtual std::chrono::nanoseconds threadCpuTime();
};

// The steady clock and real sleeps.
class RealClock final : public Clock {
public:
    TimePoint now() override;
    void sleep(Duration d) override;
    bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) override;
};

// Virtual time: sleep() and timed waits advance it at once instead of blocking, so a test sees
// the same sequence of pauses in a fraction of the time. Each thread's CPU time is virtual too and
// apart from the wall time, so a test can make a busy machine (the wall time passes, the CPU time
// does not) or a costly computation (the other way round). Safe to use from several threads.
class ManualClock final : public Clock {
public:
    TimePoint now() override;
    void sleep(Duration d) override;
    bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) override;
    std::chrono::nanoseconds threadCpuTime() override;

    void advance(Duration d);
    Duration elapsed();          // virtual time passed since construction
    std::int64_t sleepCount();   // number of sleep() calls so far
    // The calling thread computes for d: its CPU time moves on, the wall time does not.
    void spend(std::chrono::nanoseconds d);
    // The CPU time of every thread together.
    std::chrono::nanoseconds cpuTimeSpent();

private:
    std::mutex mutex_;
    Duration elapsed_{0};
    std::int64_t sleeps_ = 0;
    std::map<std::thread::id, std::chrono::nanoseconds> cpu_;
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
