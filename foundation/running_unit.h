#pragma once

#include <atomic>
#include <stdexcept>

namespace foundation {

// A unit with a start and an end that the program creates in main (at most one at a time), and
// that the unit's global functions reach. No static object owns threads that way: the unit's end
// runs where main puts it.
template <typename Unit>
class RunningUnit {
public:
    RunningUnit(const RunningUnit &) = delete;
    RunningUnit &operator=(const RunningUnit &) = delete;

    // The running unit or null.
    static Unit *Find() { return running_.load(); }
    // The running unit; raises std::logic_error when there is none.
    static Unit &Instance() {
        Unit *unit = Find();
        if (!unit)
            throw std::logic_error("the unit is not running");
        return *unit;
    }

protected:
    RunningUnit() {
        Unit *expected = nullptr;
        if (!running_.compare_exchange_strong(expected, static_cast<Unit *>(this)))
            throw std::logic_error("the unit runs already");
    }
    ~RunningUnit() { running_ = nullptr; }

private:
    static inline std::atomic<Unit *> running_{nullptr};
};

}  // namespace foundation
