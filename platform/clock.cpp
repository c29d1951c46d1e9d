/*
 * A process-wide atomic pointer picks the clock that clock(), Sleep() and TickCount() use, and
 * ScopedClock swaps it in and back out. RealClock forwards to the steady clock, real sleeps and
 * real condition-variable waits. ManualClock keeps virtual wall time, a sleep count and per-thread
 * CPU times behind one mutex, so tests can move time forward without blocking.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <thread>

namespace platform {

namespace {
RealClock realClock;
// Starts on the real clock, so code that runs before any ScopedClock still has a working time
// source.
std::atomic<Clock *> current{&realClock};
}  // namespace

std::chrono::nanoseconds Clock::threadCpuTime() {
    timespec used{};
    // On failure the thread is reported as having used no CPU time, rather than throwing.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

Clock::TimePoint RealClock::now() { return std::chrono::steady_clock::now(); }

void RealClock::sleep(Duration d) { std::this_thread::sleep_for(d); }

bool RealClock::waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) {
    return cv.wait_for(lock, d) == std::cv_status::no_timeout;
}

Clock::TimePoint ManualClock::now() {
    std::lock_guard guard(mutex_);
    // Virtual time counts from the steady clock's epoch, so a ManualClock's now() can only be
    // compared with other readings of the same clock.
    return TimePoint{} + elapsed_;
}

void ManualClock::sleep(Duration d) {
    {
        std::lock_guard guard(mutex_);
        elapsed_ += d;
        ++sleeps_;
    }
    // Let other threads run, as a real pause would.
    std::this_thread::yield();
}

bool ManualClock::waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration d) {
    // A short real wait keeps notifications working; the virtual time moves on by the whole timeout
    // only when nothing arrived.
    if (cv.wait_for(lock, std::chrono::milliseconds(1)) == std::cv_status::no_timeout)
        return true;
    advance(d);
    return false;
}

void ManualClock::advance(Duration d) {
    std::lock_guard guard(mutex_);
    elapsed_ += d;
}

std::chrono::nanoseconds ManualClock::threadCpuTime() {
    std::lock_guard guard(mutex_);
    // operator[] gives a thread not seen before an entry of zero, so its first reading is 0 ns.
    return cpu_[std::this_thread::get_id()];
}

void ManualClock::spend(std::chrono::nanoseconds d) {
    std::lock_guard guard(mutex_);
    cpu_[std::this_thread::get_id()] += d;
}

std::chrono::nanoseconds ManualClock::cpuTimeSpent() {
    std::lock_guard guard(mutex_);
    std::chrono::nanoseconds sum{0};
    for (const auto &[thread, used] : cpu_)
        sum += used;
    return sum;
}

ManualClock::Duration ManualClock::elapsed() {
    std::lock_guard guard(mutex_);
    return elapsed_;
}

std::int64_t ManualClock::sleepCount() {
    std::lock_guard guard(mutex_);
    return sleeps_;
}

Clock &clock() { return *current.load(std::memory_order_acquire); }

ScopedClock::ScopedClock(Clock &c) : previous_(current.exchange(&c, std::memory_order_acq_rel)) {}

// Each destructor puts back exactly the pointer it replaced, so nested scopes must end in reverse
// order of creation for the right clock to return.
ScopedClock::~ScopedClock() { current.store(previous_, std::memory_order_release); }

void Sleep(std::uint32_t milliseconds) { clock().sleep(std::chrono::milliseconds(milliseconds)); }

std::int64_t TickCount() {
    // Under a ManualClock this equals elapsed() in milliseconds, because now() counts from the
    // epoch.
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch()).count();
}

}  // namespace platform
