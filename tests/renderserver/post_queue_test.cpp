/*
 * Tests that items posted with PostQueueMessage from any thread reach the registered handlers on
 * the main thread, in posting order, and only while the test pumps Qt events. Each test builds a
 * PostQueue under a scoped ManualClock. Listener records every delivery with the thread it ran on,
 * and its optional onCall hook lets a handler unregister itself or throw. Tracked objects watched
 * through weak_ptr show when the queue has released a posted payload.
 */
#include "renderserver/post_queue.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace renderserver;

struct Delivery {
    int id;
    int value;
    QThread *thread;
};

class Listener {
public:
    std::vector<Delivery> delivered;
    std::function<void(Listener &)> onCall;

    void Handle(int id, const std::any &obj) {
        const auto *value = std::any_cast<int>(&obj);
        // A payload that is not an int, such as a shared_ptr<Tracked>, is recorded as -1.
        delivered.push_back({id, value ? *value : -1, QThread::currentThread()});
        if (onCall)
            onCall(*this);
    }
    // A second member function gives a handler that differs from Handle's; it records nothing, so
    // the delivery counts ignore it.
    void Other(int, const std::any &) {}
    TQueueHandler handler() { return {this, &Listener::Handle}; }
};

// A posted object that reports when it is freed.
struct Tracked {};

// Virtual time keeps the 50 ms cycles to milliseconds.
class PostQueueTestQt : public testing::Test {
protected:
    // There is no timeout: if done never becomes true, the test hangs instead of failing.
    void dispatchUntil(const std::function<bool()> &done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Members are destroyed in reverse order, so queue goes before scoped and never outlives the
    // manual clock it was built under.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    PostQueue queue;
};

TEST_F(PostQueueTestQt, ItemsFromAnyThreadReachTheHandlersInPostingOrderOnTheMainThread) {
    Listener listener;
    RegisterQueueHandler(listener.handler());
    std::thread poster([] {
        for (int i = 0; i < 3; ++i)
            PostQueueMessage(QM_RENDERPAGE, i);
    });
    // Joining first means all three items are queued before the main thread dispatches any of
    // them.
    poster.join();
    dispatchUntil([&] { return listener.delivered.size() == 3; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listener.delivered[i].id, QM_RENDERPAGE);
        EXPECT_EQ(listener.delivered[i].value, i);
        EXPECT_EQ(listener.delivered[i].thread, QThread::currentThread());
    }
}

TEST_F(PostQueueTestQt, AnOwnedObjectIsFreedAfterItsCycleEvenWithoutHandlers) {
    auto object = std::make_shared<Tracked>();
    std::weak_ptr<Tracked> watch = object;
    PostQueueMessage(QM_RENDERPAGE, std::move(object));
    dispatchUntil([&] { return watch.expired(); });
    EXPECT_EQ(queue.Thread().PendingCount(), 0);
}

TEST_F(PostQueueTestQt, AHandlerRegisteredTwiceIsKeptOnceAndRemovedOnce) {
    Listener listener;
    RegisterQueueHandler(listener.handler());
    // This duplicate registration must not double the deliveries; the check below expects exactly
    // one.
    RegisterQueueHandler(listener.handler());
    RegisterQueueHandler({&listener, &Listener::Other});
    PostQueueMessage(7, 1);
    dispatchUntil([&] { return listener.delivered.size() == 1; });
    UnregisterQueueHandler(listener.handler());
    PostQueueMessage(7, 2);
    auto marker = std::make_shared<Tracked>();
    std::weak_ptr<Tracked> watch = marker;
    // Items are taken in posting order, so once this marker has been freed, the item with value 2
    // has already had its cycle and the final count is settled.
    PostQueueMessage(8, std::move(marker));
    dispatchUntil([&] { return watch.expired(); });
    EXPECT_EQ(listener.delivered.size(), 1u);
}

TEST_F(PostQueueTestQt, AHandlerThatUnregistersItselfMissesLaterItemsAndOthersStay) {
    Listener leaving;
    Listener staying;
    // The handler removes itself during its first call, so it sees exactly one of the three items.
    leaving.onCall = [](Listener &self) { UnregisterQueueHandler(self.handler()); };
    RegisterQueueHandler(leaving.handler());
    RegisterQueueHandler(staying.handler());
    for (int i = 0; i < 3; ++i)
        PostQueueMessage(QM_RENDERPAGE, i);
    dispatchUntil([&] { return staying.delivered.size() == 3; });
    EXPECT_EQ(leaving.delivered.size(), 1u);
}

TEST_F(PostQueueTestQt, AFailingHandlerDoesNotStopTheQueue) {
    Listener failing;
    Listener after;
    failing.onCall = [](Listener &) { throw std::runtime_error("render failed"); };
    RegisterQueueHandler(failing.handler());
    RegisterQueueHandler(after.handler());
    PostQueueMessage(QM_RENDERPAGE, 1);
    PostQueueMessage(QM_RENDERPAGE, 2);
    dispatchUntil([&] { return failing.delivered.size() == 2; });
    // Because the exception ends dispatch for that item, the handler registered after it never
    // runs.
    EXPECT_EQ(after.delivered.size(), 0u) << "a failure ends that item's dispatch";
}

TEST(PostQueueQt, ItemsStillWaitingAtTheEndAreFreedUndispatched) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    Listener listener;
    std::vector<std::weak_ptr<Tracked>> watches;
    {
        PostQueue queue;
        RegisterQueueHandler(listener.handler());
        for (int i = 0; i < 5; ++i) {
            auto object = std::make_shared<Tracked>();
            watches.push_back(object);
            PostQueueMessage(QM_RENDERPAGE, std::move(object));
        }
        // The queue thread takes the first item and waits for the main thread, which does not
        // dispatch here: the end must cancel that wait.
        while (queue.Thread().PendingCount() == 5)
            std::this_thread::yield();
    }
    // Pumping events after the queue is gone shows that no delivery was left deferred.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.delivered.empty());
    for (const auto &watch : watches)
        EXPECT_TRUE(watch.expired());
}

TEST(HandlerCollection, DeleteIgnoresBadIndexesAndRemovesRecordedHandlersOnce) {
    Listener a;
    Listener b;
    Listener c;
    TBaseHandlerCollection handlers;
    handlers.Add(a.handler());
    handlers.Add(b.handler());
    handlers.Add(c.handler());
    // Indexes -1 and 3 fall outside the three entries and are ignored.
    handlers.Delete(-1);
    handlers.Delete(3);
    EXPECT_EQ(handlers.Count(), 3);
    // While a dispatch is open, deletions are only recorded and Count stays 3; deleting index 0
    // twice still removes a single handler.
    handlers.BeginDispatch();
    handlers.Delete(0);
    handlers.Delete(0);  // the same handler twice
    handlers.Delete(1);
    EXPECT_EQ(handlers.Count(), 3);
    // EndDispatch applies the recorded deletions (a, then b), which leaves c at index 0.
    handlers.EndDispatch();
    ASSERT_EQ(handlers.Count(), 1);
    EXPECT_EQ(handlers.IndexOf(c.handler()), 0);
}

}  // namespace
