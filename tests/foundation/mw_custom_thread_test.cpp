/*
 * Tests TMWCustomThread through BodyThread, whose body is a lambda given by each test and run on
 * the worker. The body reports back through promises while the main thread drives Start,
 * Terminate, Suspend and WaitForDone, so each test fixes the order of events on both sides.
 * WaitForSignal ends with TimedOut, Woken or Terminated, depending on the timeout and on what the
 * main thread did. The Synchronize tests pump the Qt event queue on the main thread, because that
 * is where the synchronized calls run.
 */
#include "foundation/mw_custom_thread.h"
#include "support/body_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace {

using foundation::TMWCustomThread;
using namespace std::chrono_literals;

using BodyThread = testsupport::BodyThread<TMWCustomThread>;

// One row: the timeout in milliseconds passed to WaitForSignal and the virtual time it should
// take.
struct WaitCase {
    int timeout;
    std::chrono::milliseconds waited;  // virtual time: whole 50 ms slices
};

class WaitForSignalTimeout : public testing::TestWithParam<WaitCase> {};

// Timeouts round up to whole 50 ms slices. For example, 1 gives 50 ms and 120 gives 150 ms,
// measured in virtual time inside the body.
TEST_P(WaitForSignalTimeout, WaitsWholeSlicesAndReportsTimeOut) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    std::promise<std::pair<int, std::chrono::milliseconds>> result;
    BodyThread thread([&](BodyThread &self) {
        const auto before = clock.elapsed();
        const int r = self.WaitForSignal(GetParam().timeout);
        result.set_value({r, clock.elapsed() - before});
    });
    // Start(false) lets the body run without a wake-up, so the wait can only time out.
    thread.Start(false);
    const auto [r, waited] = result.get_future().get();
    EXPECT_EQ(r, TMWCustomThread::TimedOut);
    EXPECT_EQ(waited, GetParam().waited);
}

INSTANTIATE_TEST_SUITE_P(Slices, WaitForSignalTimeout,
                         testing::Values(WaitCase{1, 50ms}, WaitCase{50, 50ms}, WaitCase{100, 100ms},
                                         WaitCase{120, 150ms}));

// A zero timeout returns Woken at once. After Terminate it returns Terminated, and the terminated
// promise makes the second call wait until Terminate has happened.
TEST(MWCustomThread, ZeroTimeoutReportsWokenAtOnceUnlessTerminated) {
    std::promise<int> first;
    std::promise<int> afterTerminate;
    std::promise<void> terminated;
    BodyThread thread([&](BodyThread &self) {
        first.set_value(self.WaitForSignal(0));
        terminated.get_future().wait();
        afterTerminate.set_value(self.WaitForSignal(0));
    });
    thread.Start(false);
    EXPECT_EQ(first.get_future().get(), TMWCustomThread::Woken);
    thread.Terminate(false);
    terminated.set_value();
    EXPECT_EQ(afterTerminate.get_future().get(), TMWCustomThread::Terminated);
}

TEST(MWCustomThread, StartWithWakeUpEndsAnEndlessWait) {
    std::promise<int> result;
    BodyThread thread([&](BodyThread &self) { result.set_value(self.WaitForSignal(-1)); });
    thread.Start(false);
    // The first Start(false) sets the body running; this second Start(true) wakes the endless (-1)
    // wait, which then returns Woken.
    thread.Start(true);
    EXPECT_EQ(result.get_future().get(), TMWCustomThread::Woken);
}

// Terminate ends the endless wait with Terminated. The SignalDone that follows is not counted, so
// WaitForDone(0) is false and the thread ends Stopped.
TEST(MWCustomThread, TerminateEndsAnEndlessWaitAndStopsTheDoneSignal) {
    std::promise<int> result;
    BodyThread thread([&](BodyThread &self) {
        const int r = self.WaitForSignal(-1);
        self.SignalDone();
        result.set_value(r);
    });
    thread.Start(false);
    thread.Terminate(true);
    EXPECT_EQ(result.get_future().get(), TMWCustomThread::Terminated);
    EXPECT_FALSE(thread.WaitForDone(0));
    EXPECT_EQ(thread.State(), TMWCustomThread::Stopped);
}

// Each Start(true) wakes one turn of the loop, and that turn signals done once. WaitForDone(-1)
// consumes the signal and WaitForDone(0) then finds none, so over 20 rounds the signals never pile
// up.
TEST(MWCustomThread, EachSignalDoneSatisfiesOneWaitForDone) {
    BodyThread thread([](BodyThread &self) {
        while (self.WaitForSignal(-1) == TMWCustomThread::Woken)
            self.SignalDone();
    });
    for (int i = 0; i < 20; ++i) {
        thread.Start(true);
        EXPECT_TRUE(thread.WaitForDone(-1));
        EXPECT_FALSE(thread.WaitForDone(0));
    }
}

// A thread that is never started never runs its body.
TEST(MWCustomThread, DestroyingAnUnusedThreadMakesNoThread) {
    std::atomic<int> runs = 0;
    {
        BodyThread thread([&](BodyThread &) { ++runs; });
    }
    EXPECT_EQ(runs, 0);
}

TEST(MWCustomThread, IsNamedAfterItsThreadId) {
    BodyThread thread([&](BodyThread &self) { self.WaitForSignal(-1); });
    // The id is known and nonzero before Start, and the name is "TMWCustomThread " followed by it.
    const auto id = thread.GetThreadID();  // known before the thread is let run
    EXPECT_NE(id, 0);
    thread.Start(false);
    thread.Terminate(true);
    EXPECT_EQ(thread.Name(), "TMWCustomThread " + std::to_string(id));
}

// Suspend works both before the first Start and after a wake-up. The test ends with the thread
// suspended, so its destruction has to end a suspended thread.
TEST(MWCustomThread, SuspendedThreadEndsWhenDestroyed) {
    std::atomic<int> woken = 0;
    BodyThread thread([&](BodyThread &self) {
        while (self.WaitForSignal(-1) == TMWCustomThread::Woken)
            ++woken;
    });
    thread.Suspend();
    EXPECT_EQ(thread.State(), TMWCustomThread::Suspended);
    thread.Start(true);
    thread.Suspend();
    EXPECT_EQ(thread.State(), TMWCustomThread::Suspended);
}

// Synchronizing goes through Qt's event queue, which ThreadSanitizer cannot see into: these
// tests stay out of the ThreadSanitizer run (suite names ending in "Qt").
TEST(MWCustomThreadQt, SynchronizeRunsOnTheMainThreadAndCarriesFailuresBack) {
    std::promise<std::pair<QThread *, std::string>> result;
    BodyThread thread([&](BodyThread &self) {
        QThread *ranOn = nullptr;
        // Synchronize runs the lambda on the main thread, and an exception thrown there is
        // rethrown in the worker.
        self.Synchronize([&] { ranOn = QThread::currentThread(); });
        std::string error;
        try {
            self.Synchronize([] { throw std::runtime_error("from the main thread"); });
        } catch (const std::runtime_error &e) {
            error = e.what();
        }
        result.set_value({ranOn, error});
    });
    thread.Start(false);
    auto future = result.get_future();
    // Nothing runs the synchronized calls unless the main thread pumps events, here in 10 ms
    // batches until the body has reported.
    while (future.wait_for(0s) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto [ranOn, error] = future.get();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(error, "from the main thread");
}

// The worker is still inside Synchronize when the thread is destroyed. Destruction cancels the
// call, which makes Synchronize return false.
TEST(MWCustomThreadQt, DestroyingWhileTheWorkerSynchronizesDoesNotDeadlock) {
    std::atomic<int> ran = 0;
    std::promise<bool> synchronized;
    std::promise<void> calling;
    {
        BodyThread thread([&](BodyThread &self) {
            calling.set_value();
            // The main thread does not dispatch events: without cancellation this waits forever.
            synchronized.set_value(self.Synchronize([&] { ++ran; }));
        });
        thread.Start(false);
        // Waiting here ensures the worker has reached Synchronize before the end of the scope
        // destroys the thread.
        calling.get_future().wait();
    }
    EXPECT_FALSE(synchronized.get_future().get());
    // A cancelled call must not run later either.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

}  // namespace
