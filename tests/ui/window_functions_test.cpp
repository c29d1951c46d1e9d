/*
 * Tests the window helpers in ui with a widget that counts its paint events and holds a
 * platform::WindowHandle to itself. The checks are that ProcessPaintMessages paints pending
 * updates while queued calls and timers wait, that DisableRedraw and EnableRedraw switch
 * updatesEnabled, that ForceForegroundWindow shows and un-minimizes a window, and that a destroyed
 * window's handle or zero is ignored.
 */
#include "ui/window_functions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;
    // Built from this, so each test can hand the widget's own handle to the ui functions.
    platform::WindowHandle handle{this};

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST(WindowFunctions, ProcessPaintMessagesPaintsPendingUpdatesOnly) {
    CountingWidget widget;
    widget.resize(100, 100);
    widget.show();
    // Lets the first paint from show() happen, so before counts only the paints that follow.
    QCoreApplication::processEvents();
    const int before = widget.paints;

    bool timerFired = false;
    QTimer::singleShot(0, &widget, [&] { timerFired = true; });
    int posted = 0;
    QMetaObject::invokeMethod(&widget, [&] { ++posted; }, Qt::QueuedConnection);
    widget.update();
    // Must paint the pending update but leave the queued call and the zero-delay timer waiting;
    // only the processEvents below delivers the queued call.
    ui::ProcessPaintMessages();
    EXPECT_GT(widget.paints, before);
    EXPECT_EQ(posted, 0);
    EXPECT_FALSE(timerFired);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
}

TEST(WindowFunctions, RedrawSwitches) {
    CountingWidget widget;
    widget.resize(100, 100);
    widget.show();
    QCoreApplication::processEvents();

    ui::DisableRedraw(widget.handle.handle());
    EXPECT_FALSE(widget.updatesEnabled());
    const int before = widget.paints;
    widget.update();
    ui::ProcessPaintMessages();
    // An update requested while redraw is disabled must not paint.
    EXPECT_EQ(widget.paints, before);

    ui::EnableRedraw(widget.handle.handle());
    EXPECT_TRUE(widget.updatesEnabled());
    // After EnableRedraw the update requested earlier is painted, so it was not lost.
    ui::ProcessPaintMessages();
    EXPECT_GT(widget.paints, before);
}

TEST(WindowFunctions, ForegroundShowsAndActivates) {
    CountingWidget widget;
    widget.resize(100, 100);
    // The widget was never shown, so this call has to show it.
    EXPECT_TRUE(ui::ForceForegroundWindow(widget.handle.handle()));
    EXPECT_TRUE(widget.isVisible());
    widget.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::ForceForegroundWindow(widget.handle.handle()));
    EXPECT_FALSE(widget.isMinimized());
}

TEST(WindowFunctions, DeadHandlesAreIgnored) {
    platform::HWND gone = 0;
    {
        CountingWidget widget;
        // Taken while the widget lives; once the scope ends, gone names a destroyed window.
        gone = widget.handle.handle();
    }
    // Every call on the dead handle must return without harm, and the foreground call reports
    // false.
    EXPECT_FALSE(ui::ForceForegroundWindow(gone));
    ui::DisableRedraw(gone);
    ui::EnableRedraw(gone);
    EXPECT_FALSE(ui::ForceForegroundWindow(0));
}

}  // namespace
