// The small controls on a real X server: grip, splitter bar, check box mark and progress ring at
// the painter's coordinates, read back from the screen. One screenshot per control stays in the
// build folder.

#include "ui/check_box.h"
#include "ui/circular_progress.h"
#include "ui/color.h"
#include "ui/size_grip.h"
#include "ui/splitter_x.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ui;

QRgb Rgb(platform::TColor c) {
    const platform::TColor v = ColorToRGB(c);
    return qRgb(platform::GetRValue(v), platform::GetGValue(v), platform::GetBValue(v));
}

// What the X server shows of a widget, saved under name.
QImage Shot(QWidget *w, const QString &name) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    const QImage img =
        w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QStringLiteral(ORVIK_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    img.save(dir + u'/' + name + QStringLiteral(".png"));
    return img;
}

TEST(FurnitureOnX, GripSplitterCheckBoxAndRing) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    QWidget window;
    window.resize(640, 480);
    auto *splitter = new TSplitterX(Qt::Horizontal, &window);
    splitter->setGeometry(0, 0, 640, 445);
    auto *left = new QWidget;
    auto *right = new QWidget;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({200, 435});
    auto *box = new TsCheckBox(right);
    box->move(20, 20);
    box->SetCaption(QStringLiteral("Vorschläge automatisch erlernen"));
    box->resize(220, 20);
    box->SetChecked(true);
    auto *ring = new TCircularProgress(right);
    ring->setGeometry(40, 80, 130, 130);
    ring->setEnabled(false);
    ring->SetPosition(1);
    auto *status = new QWidget(&window);
    status->setGeometry(0, 445, 640, 35);
    auto *gripPanel = new QWidget(status);
    gripPanel->setGeometry(600, 0, 40, 35);
    TSizeGripXP grip(gripPanel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    // Grip: six dots in the panel's bottom-right 15 x 15 square.
    const QImage g = Shot(gripPanel, QStringLiteral("size_grip"));
    EXPECT_EQ(grip.GripRect(), (TRect{25, 20, 40, 35}));
    for (const QPoint d : {QPoint(36, 23), QPoint(32, 27), QPoint(36, 27), QPoint(28, 31), QPoint(32, 31), QPoint(36, 31)}) {
        EXPECT_EQ(g.pixel(d), Rgb(platform::clBtnShadow)) << d.x() << "," << d.y();
        EXPECT_EQ(g.pixel(d + QPoint(2, 2)), Rgb(platform::clBtnHighlight)) << d.x() << "," << d.y();
    }

    // Splitter bar: 5 pixels at x = 200, grip 2 x 50 long centred at y = 222.
    QSplitterHandle *handle = splitter->handle(1);
    EXPECT_EQ(handle->geometry(), QRect(200, 0, 5, 445));
    const QImage s = Shot(handle, QStringLiteral("splitter"));
    EXPECT_EQ(s.pixel(0, 5), qRgb(248, 248, 248));
    EXPECT_EQ(s.pixel(1, 5), qRgb(240, 240, 240));
    EXPECT_EQ(s.pixel(3, 5), qRgb(254, 245, 188));
    EXPECT_EQ(s.pixel(2, 171), qRgb(254, 245, 188));
    EXPECT_EQ(s.pixel(2, 172), qRgb(240, 240, 240));
    EXPECT_EQ(s.pixel(2, 222), qRgb(128, 128, 128));
    EXPECT_EQ(s.pixel(2, 271), qRgb(240, 240, 240));
    EXPECT_EQ(s.pixel(2, 272), qRgb(254, 245, 188));

    // Check box: the bevel and the mark's strokes.
    const QImage c = Shot(box, QStringLiteral("check_box"));
    const TRect r = box->BoxRect();
    EXPECT_EQ(r, (TRect{1, 4, 13, 16}));
    EXPECT_EQ(c.pixel(r.Left, r.Top + 3), Rgb(platform::clBtnHighlight));
    EXPECT_EQ(c.pixel(r.Right - 1, r.Top + 3), Rgb(platform::clBtnShadow));
    EXPECT_EQ(c.pixel(r.Left + 2, r.Top + 6), qRgb(0, 0, 0));
    EXPECT_EQ(c.pixel(r.Left + 3, r.Top + 5), qRgb(0, 0, 0));
    EXPECT_EQ(c.pixel(r.Right - 3, r.Top + 3), qRgb(0, 0, 0));

    // Ring: the moving segment at twelve o'clock, an inactive one at three, the hole empty.
    const QImage p = Shot(ring, QStringLiteral("circular_progress"));
    const auto at = [&](double degrees) {
        const double a = (degrees - 90) * M_PI / 180;
        return p.pixel(static_cast<int>(65 + 49 * std::cos(a)), static_cast<int>(65 + 49 * std::sin(a)));
    };
    EXPECT_EQ(at(12.5), Rgb(ring->Appearance().TransitionSegmentColor));
    EXPECT_EQ(at(102.5), Rgb(ring->Appearance().InActiveSegmentColor));
    EXPECT_NE(p.pixel(65, 65), Rgb(ring->Appearance().InActiveSegmentColor));
    EXPECT_NE(at(27.5), Rgb(ring->Appearance().InActiveSegmentColor));  // the gap between segments
}

}  // namespace
