/*
 * Tests TThreadEx under Qt through a BodyThread, which runs a given function as the worker's body.
 * Synchronize hands a call to the thread that created the worker and waits for it; an exception
 * thrown by that call is raised again in the worker. SynchronizeArgs also makes the arguments
 * available through Params. Threads created on one thread share one receiver, which lives until
 * the last of them is gone. Tests that wait on the main thread keep processing events, because
 * synchronized calls run through the creating thread's event loop.
 */
#include "foundation/thread_ex.h"
#include "support/body_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace {

using foundation::TThreadEx;
using namespace std::chrono_literals;

using BodyThread = testsupport::BodyThread<TThreadEx>;

// Polls the future while processing Qt events in 10 ms slices; the synchronized call being waited
// for can only run while this thread dispatches events.
template <typename T>
T waitDispatching(std::future<T> &future) {
    while (future.wait_for(0s) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

TEST(ThreadExQt, SynchronizedCallsAndOnTerminateRunOnTheCreatingThread) {
    QThread creator;
    creator.start();
    // context lives on creator, so lambdas invoked on it run on that thread, which makes creator
    // the creating thread of the worker.
    QObject context;
    context.moveToThread(&creator);

    std::unique_ptr<BodyThread> thread;
    std::promise<QThread *> ranOn;
    std::promise<QThread *> terminatedOn;
    // BlockingQueuedConnection returns once creator has built and started the worker; creator's
    // own event loop then runs the synchronized call and OnTerminate.
    QMetaObject::invokeMethod(&context, [&] {
        thread = std::make_unique<BodyThread>([&](BodyThread &self) {
            QThread *on = nullptr;
            self.Synchronize([&] { on = QThread::currentThread(); });
            ranOn.set_value(on);
        });
        thread->OnTerminate = [&](TThreadEx &) { terminatedOn.set_value(QThread::currentThread()); };
        thread->Start();
    }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(ranOn.get_future().get(), &creator);
    EXPECT_EQ(terminatedOn.get_future().get(), &creator);
    // The worker is also destroyed on creator, before that thread's loop is stopped.
    QMetaObject::invokeMethod(&context, [&] { thread.reset(); }, Qt::BlockingQueuedConnection);
    creator.quit();
    creator.wait();
}

TEST(ThreadExQt, ThreadsOfOneCreatorShareOneReceiverFreedAfterTheLast) {
    const int before = foundation::SyncWindowCount();
    auto first = std::make_unique<BodyThread>([](BodyThread &) {});
    auto second = std::make_unique<BodyThread>([](BodyThread &) {});
    // Two threads created on this thread add only one receiver, which goes away together with the
    // second thread.
    EXPECT_EQ(foundation::SyncWindowCount(), before + 1);
    first.reset();
    EXPECT_EQ(foundation::SyncWindowCount(), before + 1);
    second.reset();
    EXPECT_EQ(foundation::SyncWindowCount(), before);
}

TEST(ThreadExQt, AFailureOfTheSynchronizedMethodIsRaisedInTheWorker) {
    std::promise<std::string> caught;
    int creatorCalls = 0;
    BodyThread thread([&](BodyThread &self) {
        try {
            self.Synchronize([&] {
                ++creatorCalls;
                throw std::runtime_error("Zugriff verweigert");
            });
            caught.set_value("");
        } catch (const std::runtime_error &e) {
            caught.set_value(e.what());
        }
    });
    thread.Start();
    auto future = caught.get_future();
    EXPECT_EQ(waitDispatching(future), "Zugriff verweigert");
    // The method ran exactly once on the creating thread, and its exception reached the worker.
    EXPECT_EQ(creatorCalls, 1);
}

TEST(ThreadExQt, ArgumentsReachTheMethodThroughParams) {
    int a = 1;
    std::string b = "two";
    std::promise<std::string> seen;
    BodyThread thread([&](BodyThread &self) {
        const std::vector<void *> args{&a, &b};
        self.SynchronizeArgs(args, [&] {
            // Params holds the pointers passed in args, in the same order.
            seen.set_value(std::to_string(*static_cast<int *>(self.Params[0])) + *static_cast<std::string *>(self.Params[1]));
        });
        // One argument more than MaxParams is refused with std::length_error.
        const std::vector<void *> tooMany(TThreadEx::MaxParams + 1);
        EXPECT_THROW(self.SynchronizeArgs(tooMany, [] {}), std::length_error);
    });
    thread.Start();
    auto future = seen.get_future();
    EXPECT_EQ(waitDispatching(future), "1two");
}

TEST(ThreadExQt, DestroyingWhileTheWorkerSynchronizesDoesNotDeadlock) {
    int ran = 0;
    std::promise<bool> synchronized;
    std::promise<void> calling;
    bool terminateCalled = false;
    {
        BodyThread thread([&](BodyThread &self) {
            calling.set_value();
            // This thread does not dispatch events while it destroys the worker.
            synchronized.set_value(self.Synchronize([&] { ++ran; }));
        });
        thread.OnTerminate = [&](TThreadEx &) { terminateCalled = true; };
        thread.Start();
        // Waits until the worker is about to call Synchronize before the scope ends and destroys
        // the worker.
        calling.get_future().wait();
    }
    // Destroying the worker made the pending Synchronize return false; even after events are
    // processed, the method does not run and OnTerminate is not called.
    EXPECT_FALSE(synchronized.get_future().get());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(terminateCalled);
}

}  // namespace
