/*
 * Tests the small pieces of window furniture in ui: size grips, the painted splitter bar, the
 * owner-drawn check box, the circular progress ring, image darkening, the dimming overlay and the
 * busy cursor. Painting is checked one pixel at a time. The pixels come either from an image drawn
 * through a TCanvas that wraps a QPainter, or from widget grabs, and they are compared with system
 * colours converted by Rgb. Input comes from QTest and from mouse-move events built by hand, and
 * the input tests wait until the window is exposed. The tests that change global state (main form,
 * override cursor, message handler) put it back before they end.
 */
#include "ui/blend_wait.h"
#include "ui/busy_cursor.h"
#include "ui/check_box.h"
#include "ui/circular_progress.h"
#include "ui/color.h"
#include "ui/size_grip.h"
#include "ui/splitter_x.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace ui;

QRgb Rgb(platform::TColor c) {
    // ColorToRGB resolves the value first, so system colours such as clBtnShadow can be compared
    // with QImage::pixel results.
    const platform::TColor v = ColorToRGB(c);
    return qRgb(platform::GetRValue(v), platform::GetGValue(v), platform::GetBValue(v));
}

// The image starts white, so any pixel left untouched reads qRgb(255, 255, 255). The canvas gets
// only its Painter. p.end() flushes all drawing into img before it is returned.
QImage Paint(const std::function<void(TCanvas &)> &draw, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TCanvas canvas;
    canvas.Painter = &p;
    draw(canvas);
    p.end();
    return img;
}

TEST(TSizeGrip, DotsAndLinesAtTheirCoordinates) {
    QWidget target;
    target.resize(100, 40);
    TSizeGripXP xp(&target);
    // The grip is the bottom-right 15 x 15 square of the 100 x 40 target: 100 - 15 = 85 and 40 -
    // 15 = 25.
    EXPECT_EQ(xp.GripRect(), (TRect{85, 25, 100, 40}));
    const QImage dots = Paint([&](TCanvas &c) { xp.PaintGrip(c, {0, 0, 15, 15}); }, {15, 15});
    // Six dots in three diagonal rows, each a shadow pixel with a highlight pixel 2 to the right
    // and 2 down.
    for (const QPoint d : {QPoint(11, 3), QPoint(7, 7), QPoint(11, 7), QPoint(3, 11), QPoint(7, 11), QPoint(11, 11)}) {
        EXPECT_EQ(dots.pixel(d), Rgb(platform::clBtnShadow));
        EXPECT_EQ(dots.pixel(d + QPoint(2, 2)), Rgb(platform::clBtnHighlight));
    }
    EXPECT_EQ(dots.pixel(0, 0), qRgb(255, 255, 255));

    TSizeGrip classic(&target);
    const QImage lines = Paint([&](TCanvas &c) { classic.PaintGrip(c, {0, 0, 15, 15}); }, {15, 15});
    // Dark lines for k = 2, 6, 10 from (15 - k, 14) up to (15, 14 - k), the end left out.
    for (int k : {2, 6, 10}) {
        EXPECT_EQ(lines.pixel(15 - k, 14), Rgb(platform::clBtnShadow)) << k;
        // The mirrored point of each line: for k = 2 these are (13, 14) and (14, 13).
        EXPECT_EQ(lines.pixel(14, 15 - k), Rgb(platform::clBtnShadow)) << k;
    }
    // The line for k = 4 is drawn in highlight, starting at 15 - 4 = 11.
    EXPECT_EQ(lines.pixel(11, 14), Rgb(platform::clBtnHighlight));  // k = 4
}

TEST(TSizeGrip, DragResizesTheWindowButNotWhenMaximized) {
    QWidget window;
    window.resize(300, 200);
    auto *bar = new QWidget(&window);
    bar->setGeometry(0, 180, 300, 20);
    TSizeGripXP grip(bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The bar is 300 wide, so x 292 and y 12 fall inside the grip square (285 to 300, 5 to 20).
    // The test expects a child widget there.
    QWidget *corner = bar->childAt(292, 12);
    ASSERT_NE(corner, nullptr);
    QTest::mousePress(corner, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
    // From the press at (7, 7) to (37, 27) the drag is 30 right and 20 down, so the window goes
    // from 300 x 200 to 330 x 220.
    QMouseEvent move(QEvent::MouseMove, QPointF(37, 27), corner->mapToGlobal(QPointF(37, 27)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Sent directly with the left button held, so the grip sees the move as a drag.
    QApplication::sendEvent(corner, &move);
    QTest::mouseRelease(corner, Qt::LeftButton, Qt::NoModifier, QPoint(37, 27));
    EXPECT_EQ(window.size(), QSize(330, 220));
    EXPECT_TRUE(grip.HitsGrip(QPoint(292, 12)));
    window.showMaximized();
    // Maximized, even a point inside the grip square no longer counts as a hit.
    EXPECT_FALSE(grip.HitsGrip(QPoint(bar->width() - 8, 12)));
    grip.SetEnabled(false);
    // A disabled grip reports an empty rectangle.
    EXPECT_TRUE(grip.GripRect().IsEmpty());
}

TEST(TSizeGrip, ALabelOwnerAttachesToItsParent) {
    QWidget panel;
    auto *label = new QLabel(QStringLiteral("x"), &panel);
    TSizeGrip grip(label);
    // A label owner is passed over and the grip attaches to the label's parent.
    EXPECT_EQ(grip.TargetControl(), &panel);
}

TEST(TSplitterX, GripLengthAndMinSize) {
    // The grip is centred along the bar: (445 - 100) / 2 = 172, (100 - 40) / 2 = 30, and across a
    // 300 wide vertical bar (300 - 100) / 2 = 100.
    EXPECT_EQ(TSplitterX::GripRect(Qt::Horizontal, QSize(5, 445)), QRect(0, 172, 5, 100));
    EXPECT_EQ(TSplitterX::GripRect(Qt::Horizontal, QSize(5, 100)), QRect(0, 30, 5, 40));
    EXPECT_EQ(TSplitterX::GripRect(Qt::Vertical, QSize(300, 5)), QRect(100, 0, 100, 5));

    TSplitterX splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.SetMinSize(80);
    splitter.resize(400, 445);
    // 200 + 195 plus the 5-pixel handle fill the 400 width.
    splitter.setSizes({200, 195});
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    QSplitterHandle *handle = splitter.handle(1);
    EXPECT_EQ(handle->width(), 5);
    const QImage shot = handle->grab().toImage();
    // At y 10, outside the grip, the bar's columns show three different colours across its width.
    EXPECT_EQ(shot.pixel(0, 10), qRgb(248, 248, 248));
    EXPECT_EQ(shot.pixel(1, 10), qRgb(240, 240, 240));
    EXPECT_EQ(shot.pixel(3, 10), qRgb(254, 245, 188));
    // y 222 is the grip's centre. Row 172 is the grip's top outline, and row 171 just above it
    // shows the bar colour again.
    EXPECT_EQ(shot.pixel(2, 222), qRgb(128, 128, 128));
    EXPECT_EQ(shot.pixel(2, 172), qRgb(240, 240, 240));  // the grip's outline
    EXPECT_EQ(shot.pixel(2, 171), qRgb(254, 245, 188));
    // Dragged far left, the first pane stops at its minimum.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(2, 100));
    // Moving 302 pixels left would make the first pane negative, so SetMinSize(80) must stop it at
    // 80.
    QMouseEvent move(QEvent::MouseMove, QPointF(-300, 100), handle->mapToGlobal(QPointF(-300, 100)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(-300, 100));
    EXPECT_EQ(splitter.sizes().first(), 80);
}

TEST(TsCheckBox, ClicksStatesAndTheMark) {
    QWidget parent;
    auto *box = new TsCheckBox(&parent);
    box->SetCaption(QStringLiteral("Vorschläge &automatisch erlernen"));
    int clicks = 0;
    box->OnClick = [&] { ++clicks; };
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Shown without a resize, the box takes a size of 98 x 20 by itself.
    EXPECT_EQ(box->size(), QSize(98, 20));
    // The 12 x 12 box sits 4 pixels down, centred in the 20 pixel height.
    EXPECT_EQ(box->BoxRect(), (TRect{1, 4, 13, 16}));
    // (5, 5) lies inside BoxRect, so the click toggles the box and fires OnClick once.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(box->Checked());
    // Released outside: no toggle.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(box->Pressed());
    // x 200 is outside the 98 pixel width, so the release neither toggles nor clicks.
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    box->SetChecked(false);  // in code: no OnClick
    EXPECT_EQ(clicks, 1);
    box->SetAllowGrayed(true);
    // With grayed allowed, space steps from unchecked to grayed, then checked, then unchecked.
    // Each step fires OnClick, which raises 1 click to 4.
    for (auto expected : {TsCheckBox::cbGrayed, TsCheckBox::cbChecked, TsCheckBox::cbUnchecked}) {
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(box->State(), expected);
    }
    EXPECT_EQ(clicks, 4);

    box->SetChecked(true);
    box->SetCheckColor(platform::clRed);
    const QImage shot = box->grab().toImage();
    const TRect r = box->BoxRect();
    // The mark's first stroke: (Left + 2, Top + 7 - 1) down to (Left + 2, Bottom - 2).
    EXPECT_EQ(shot.pixel(r.Left + 2, r.Top + 6), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(r.Left + 2, r.Bottom - 3), qRgb(255, 0, 0));
    // The bevel shows highlight on the left edge and shadow one pixel inside the right edge.
    EXPECT_EQ(shot.pixel(r.Left, r.Top + 5), Rgb(platform::clBtnHighlight));
    EXPECT_EQ(shot.pixel(r.Right - 1, r.Top + 5), Rgb(platform::clBtnShadow));
}

TEST(TCircularProgress, ColoursSweepAndAnimation) {
    TCircularProgress ring;
    EXPECT_EQ(ring.size(), QSize(60, 60));
    EXPECT_EQ(ring.Sweep(), 24);
    ring.resize(59, 59);
    EXPECT_EQ(ring.Sweep(), 23);
    ring.resize(200, 100);
    EXPECT_EQ(ring.Sweep(), 26);
    ring.resize(130, 130);
    // A reference into the ring, so the colours below are the ring's own appearance.
    const TProgressAppearance &a = ring.Appearance();
    // At Min nothing shows progress; at Max every segment that is not moving does.
    ring.SetPosition(0);
    for (int i = 1; i <= 12; ++i)
        EXPECT_NE(ring.SegmentColor(i), a.ProgressSegmentColor);
    ring.SetPosition(100);
    // Position maps to twelfths of the range: 100 gives segment 12, and 50 later gives 12 * 50 /
    // 100 = 6.
    EXPECT_EQ(ring.PositionSegment(), 12);
    ring.SetPosition(200);  // outside: ignored
    EXPECT_EQ(ring.Position(), 100);
    // Before any Advance, segment 12 is the moving one and segments 1 to 11 are active.
    EXPECT_EQ(ring.SegmentColor(12), a.TransitionSegmentColor);
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(ring.SegmentColor(i), a.ActiveSegmentColor);
    ring.Advance();  // a new turn: segments ahead show progress, the moving one is in transition
    // The turn wraps: the phase flips to false and the moving segment restarts at 1.
    EXPECT_FALSE(ring.Phase());
    EXPECT_EQ(ring.CurrentSegment(), 1);
    EXPECT_EQ(ring.SegmentColor(1), a.TransitionSegmentColor);
    EXPECT_EQ(ring.SegmentColor(5), a.ActiveSegmentColor);
    ring.SetPosition(50);
    EXPECT_EQ(ring.PositionSegment(), 6);
    for (int k = 0; k < 8; ++k)
        ring.Advance();
    // Second turn: behind the moving segment the progress shows again, ahead stays active.
    EXPECT_EQ(ring.CurrentSegment(), 8);
    // With the position at segment 6, segment 6 shows progress. Segment 7, between it and the
    // moving segment 8, is inactive, and segment 9 ahead stays active.
    EXPECT_EQ(ring.SegmentColor(6), a.ProgressSegmentColor);
    EXPECT_EQ(ring.SegmentColor(7), a.InActiveSegmentColor);
    EXPECT_EQ(ring.SegmentColor(8), a.TransitionSegmentColor);
    EXPECT_EQ(ring.SegmentColor(9), a.ActiveSegmentColor);

    // Painted: the moving segment near 12 o'clock, the others around.
    ring.SetPosition(1);
    const QImage shot = ring.grab().toImage();
    // Samples the ring at radius 130 * 0.38 = 49.4 around the centre (65, 65). Angles count
    // clockwise from twelve o'clock, hence the 90 degree shift for screen coordinates with y
    // pointing down.
    const auto at = [&](double degrees) {
        const double r = 130 * 0.38;
        const double a2 = (degrees - 90) * M_PI / 180;
        return shot.pixel(static_cast<int>(65 + r * std::cos(a2)), static_cast<int>(65 + r * std::sin(a2)));
    };
    EXPECT_EQ(at(12), Rgb(a.TransitionSegmentColor));
    // 90 degrees further is three 30 degree segments away, in an inactive segment.
    EXPECT_EQ(at(12 + 30 * 3), Rgb(a.InActiveSegmentColor));
    EXPECT_NE(shot.pixel(65, 65), Rgb(a.InActiveSegmentColor));  // the inner circle stays empty

    ring.setEnabled(false);
    // Disabling the ring stops its animation, and enabling it starts it again.
    EXPECT_FALSE(ring.Animating());
    ring.setEnabled(true);
    EXPECT_TRUE(ring.Animating());
}

TEST(DarkenBitmap, KeepsLittleSaturationAndBrightness) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 255, 255));
    img.setPixel(1, 0, qRgb(255, 0, 0));
    DarkenBitmap(img, 90, 15, 50);
    const QRgb white = img.pixel(0, 0);
    const QRgb red = img.pixel(1, 0);
    // White must turn into an even grey darker than 120.
    EXPECT_EQ(qRed(white), qGreen(white));
    EXPECT_LT(qRed(white), 120);
    EXPECT_GT(qRed(red), qGreen(red));
    // Red keeps a red tint, but its red and green differ by less than 40.
    EXPECT_LT(qRed(red) - qGreen(red), 40);
}

TEST(TBlendWait, CoversAndUncoversItsOwner) {
    QWidget form;
    form.resize(300, 200);
    auto *label = new QLabel(QStringLiteral("Inhalt"), &form);
    label->setGeometry(0, 0, 300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    {
        // The overlay lives only inside this block.
        TBlendWait overlay(&form, true, 0, 15, true, &form);
        ASSERT_NE(overlay.Panel(), nullptr);
        // The panel covers the whole form and is the topmost child at its centre, and the picture
        // has the form's size.
        EXPECT_EQ(overlay.Panel()->geometry(), form.rect());
        EXPECT_TRUE(overlay.Panel()->isVisible());
        EXPECT_EQ(form.childAt(150, 100), overlay.Panel());
        EXPECT_EQ(overlay.Picture().size(), form.size());
    }
    // Destroying the overlay removes its panel, so the label is found again.
    EXPECT_EQ(form.childAt(150, 100), label);
}

TEST(ShowModalDimmed, WithoutAMainFormAPlainModalShow) {
    SetMainForm(nullptr);
    QDialog dialog;
    // The zero-delay timer fires inside the dialog's modal loop and ends it with 42, which
    // ShowModalDimmed returns.
    QTimer::singleShot(0, &dialog, [&] { dialog.done(42); });
    EXPECT_EQ(ShowModalDimmed(&dialog, true), 42);

    QWidget main;
    main.resize(200, 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    SetMainForm(&main);
    bool covered = false;
    // Runs during the modal loop, while the main form should be covered by a child.
    QTimer::singleShot(0, &dialog, [&] {
        covered = main.childAt(100, 50) != nullptr;
        dialog.done(7);
    });
    EXPECT_EQ(ShowModalDimmed(&dialog, false), 7);
    EXPECT_TRUE(covered);
    // After the dialog closes, the cover is gone from the main form.
    EXPECT_EQ(main.childAt(100, 50), nullptr);
    // Resets the global main form so later tests start without one.
    SetMainForm(nullptr);
}

TEST(BusyCursor, NotStacked) {
    // Called twice, yet one ShowNormalCursor below clears the override cursor, so the calls do not
    // stack.
    ShowBusyCursor();
    ShowBusyCursor();
    EXPECT_TRUE(BusyCursorShown());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(AnimatedCursorFrames(crCursorAjax03).size(), 8);
    EXPECT_EQ(AnimatedCursorFrames(crCursorAjax01).size(), 12);
    ShowNormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(BusyCursorShown());
}

// The cursor steps through its frames while shown, and starting it says nothing on the console.
TEST(BusyCursor, TurnsThroughItsFramesWithoutAWarning) {
    // Static because a QtMessageHandler is a plain function pointer: the lambda cannot capture, so
    // it reaches the list this way.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    ShowBusyCursor();
    ShowNormalCursor();
    ShowBusyCursor();
    // The old handler is restored before any assertion can end the test.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    const QList<QCursor> frames = AnimatedCursorFrames(crCursorAjax03);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The cache key identifies the pixmap, so the first frame shown must be frames[0].
    const qint64 first = QGuiApplication::overrideCursor()->pixmap().cacheKey();
    EXPECT_EQ(first, frames[0].pixmap().cacheKey());
    // Waits up to 20 seconds for the animation to change the frame, and the next frame must be
    // frames[1].
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::overrideCursor()->pixmap().cacheKey() != first; }, 20000));
    EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().cacheKey(), frames[1].pixmap().cacheKey())
        << "the next frame follows the first";
    ShowNormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
