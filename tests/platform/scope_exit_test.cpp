#include "platform/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs body inside a scope holding both helpers and reports which cleanups ran.
struct Ran {
    bool exit = false;
    bool fail = false;
};

Ran RunScope(bool release, bool raise) {
    Ran ran;
    try {
        platform::ScopeExit exit([&] { ran.exit = true; });
        const platform::ScopeFail fail([&] { ran.fail = true; });
        if (release)
            exit.Release();
        if (raise)
            throw std::runtime_error("step failed");
    } catch (const std::runtime_error &) {
    }
    return ran;
}

}  // namespace

TEST(ScopeExit, RunsOnEveryWayOutUnlessReleasedAndFailOnlyOnAnException) {
    struct Case {
        bool release, raise, exit, fail;
    } cases[] = {
        {false, false, true, false},
        {false, true, true, true},
        {true, false, false, false},
        {true, true, false, true},
    };
    for (const Case &c : cases) {
        const Ran ran = RunScope(c.release, c.raise);
        EXPECT_EQ(ran.exit, c.exit) << c.release << c.raise;
        EXPECT_EQ(ran.fail, c.fail) << c.release << c.raise;
    }
}

// A scope left normally while another exception is already in flight (a destructor during
// unwinding) is no failure of its own.
TEST(ScopeExit, FailIgnoresAnExceptionAlreadyInFlight) {
    bool ranInside = false;
    struct Unwinder {
        bool *ran;
        ~Unwinder() {
            const platform::ScopeFail fail([this] { *ran = true; });
        }
    };
    try {
        Unwinder u{&ranInside};
        throw std::runtime_error("outer");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(ranInside);
}
