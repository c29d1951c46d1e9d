/*
 * Tests the window-message layer built on Qt events. A Receiver owns a WindowHandle, and messages
 * posted or sent to that handle arrive in customEvent as MessageEvent objects that carry the
 * message, both parameters and an optional byte block. Posted messages are queued and delivered
 * later on the receiver's thread, SendMessage returns the result the handler set, and closed or
 * stale handles are refused.
 */
#include "platform/qt/messages.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace platform;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::uint8_t> block;
    QThread *thread;
};

class Receiver : public QObject {
public:
    std::vector<Received> received;
    WindowHandle window{this};

protected:
    void customEvent(QEvent *event) override {
        if (event->type() != MessageEvent::eventType())
            return;
        auto *message = static_cast<MessageEvent *>(event);
        // Takes ownership of the block so its bytes outlive the event; a message without a block
        // records an empty vector.
        auto block = message->takeBlock();
        received.push_back({message->message(), message->wParam(), message->lParam(),
                            block ? block->bytes : std::vector<std::uint8_t>{}, QThread::currentThread()});
        // The reply is twice wParam, so a send with wParam 21 returns 42.
        message->setResult(static_cast<LRESULT>(message->wParam() * 2));
    }
};

std::unique_ptr<GlobalBlock> blockOf(std::vector<std::uint8_t> bytes) {
    return std::make_unique<GlobalBlock>(GlobalBlock{std::move(bytes)});
}

TEST(MessagesQt, ConstantsKeepTheirNumbers) {
    EXPECT_EQ(WM_JOBRESULT, 6024u);
    EXPECT_EQ(WM_FILECOUNT, 1468u);
    EXPECT_EQ(WM_AFTERCREATE, 1224u);
}

TEST(MessagesQt, PostsFromAWorkerArriveInOrderOnTheReceiversThread) {
    Receiver receiver;
    const HWND wnd = receiver.window.handle();
    std::thread worker([wnd] {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(PostMessage(wnd, WM_JOBRESULT, 0, i, blockOf({std::uint8_t(i), 7})));
    });
    worker.join();
    // The worker only queued the messages. Nothing is delivered until the receiver's thread
    // processes posted events, and then they arrive in the order they were posted.
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.received.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(receiver.received[i].message, WM_JOBRESULT);
        EXPECT_EQ(receiver.received[i].lParam, i);
        EXPECT_EQ(receiver.received[i].block, (std::vector<std::uint8_t>{std::uint8_t(i), 7}));
        EXPECT_EQ(receiver.received[i].thread, QThread::currentThread());
    }
}

TEST(MessagesQt, PostToAClosedWindowFailsAndAQueuedOneDiesWithTheWindow) {
    HWND wnd;
    {
        Receiver receiver;
        wnd = receiver.window.handle();
        EXPECT_TRUE(IsWindow(wnd));
        // Queued but never delivered: Qt frees the event, and the block with it (LeakSanitizer checks).
        EXPECT_TRUE(PostMessage(wnd, WM_JOBRESULT, 0, 1, blockOf({1, 2, 3})));
    }
    EXPECT_FALSE(IsWindow(wnd));
    // The handle no longer names a window, so the post is refused.
    EXPECT_FALSE(PostMessage(wnd, WM_JOBRESULT, 0, 2, blockOf({4, 5, 6})));
    // A send to a closed window returns 0.
    EXPECT_EQ(SendMessage(wnd, WM_USER, 1, 0), 0);
    EXPECT_EQ(FindWindowObject(wnd), nullptr);
}

TEST(MessagesQt, HandlesAreNotReused) {
    HWND first;
    {
        Receiver receiver;
        first = receiver.window.handle();
    }
    Receiver later;
    EXPECT_NE(later.window.handle(), first);
    // The old handle stays dead even though a new window now exists.
    EXPECT_FALSE(PostMessage(first, WM_USER, 0, 0));
}

TEST(MessagesQt, SendMessageRunsOnTheReceiversThreadAndReturnsItsResult) {
    Receiver receiver;
    // Sent from the receiver's own thread, the handler has run by the time SendMessage returns.
    EXPECT_EQ(SendMessage(receiver.window.handle(), WM_FILECOUNT, 21, 0), 42);
    ASSERT_EQ(receiver.received.size(), 1u);

    LRESULT fromWorker = 0;
    std::thread worker([&] { fromWorker = SendMessage(receiver.window.handle(), WM_FILECOUNT, 50, 3); });
    // The worker's send waits until this thread processes events, so the loop keeps pumping events
    // until the handler has recorded a second entry.
    while (receiver.received.size() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(fromWorker, 100);
    EXPECT_EQ(receiver.received[1].thread, QThread::currentThread());
    EXPECT_EQ(receiver.received[1].lParam, 3);
}

TEST(MessagesQt, SendMessageToAWindowThatGoesAwayUnhandledReturnsZero) {
    auto receiver = std::make_unique<Receiver>();
    const HWND wnd = receiver->window.handle();
    LRESULT result = -1;
    std::thread worker([&] { result = SendMessage(wnd, WM_USER, 5, 0); });
    // The worker's message may or may not be queued yet; either way it must come back.
    receiver.reset();
    worker.join();
    EXPECT_EQ(result, 0);
}

}  // namespace
