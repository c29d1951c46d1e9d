/*
 * Tests that Guarded and GuardedSlot catch exceptions from a handler, report their text through
 * the exception hook and return false. A throwing slot therefore leaves the event loop running.
 * The fixture installs a hook that records each message and resets the hook after each test.
 */
#include "ui/handler_guard.h"

#include "platform/exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class HandlerGuard : public testing::Test {
protected:
    void SetUp() override {
        ui::SetHandlerExceptionHook([this](const QString &m) { shown.push_back(m); });
    }
    void TearDown() override { ui::ResetHandlerExceptionHook(); }
    QStringList shown;
};

TEST_F(HandlerGuard, ShowsTheTextOfEveryKindOfException) {
    EXPECT_TRUE(ui::Guarded([] {}));
    EXPECT_FALSE(ui::Guarded([] { throw platform::EReadError("Stream-Lesefehler"); }));
    EXPECT_FALSE(ui::Guarded([] { throw std::runtime_error("kaputt"); }));
    EXPECT_FALSE(ui::Guarded([] { throw 42; }));
    // A thrown value that is no exception class is reported with a fixed text.
    EXPECT_EQ(shown, (QStringList{"Stream-Lesefehler", "kaputt", "Unbekannter Fehler"}));
}

TEST_F(HandlerGuard, AbortIsSilent) {
    // EAbort returns false like other failures, but no message reaches the hook.
    EXPECT_FALSE(ui::Guarded([] { throw platform::EAbort(""); }));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(HandlerGuard, ASlotThatThrowsLeavesTheEventLoopRunning) {
    QObject sender;
    int after = 0;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &sender, ui::GuardedSlot([] { throw std::runtime_error("im Slot"); }));
    QObject::connect(&timer, &QTimer::timeout, &sender, [&after] { ++after; });
    timer.start(0);
    // The loop waits for the second slot on the same timeout. That slot running shows the first
    // slot's exception did not stop signal delivery.
    while (after == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(shown, QStringList{"im Slot"});
}

TEST_F(HandlerGuard, AFailingHookDoesNotEscape) {
    ui::SetHandlerExceptionHook([](const QString &) { throw std::runtime_error("box"); });
    // An exception thrown by the hook itself is caught as well, and Guarded still returns false.
    EXPECT_FALSE(ui::Guarded([] { throw std::runtime_error("x"); }));
}

}  // namespace
