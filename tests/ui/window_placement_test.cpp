#include "ui/window_placement.h"

#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"

#include <QApplication>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using ui::MonitorInfo;

// Monitors side by side; the first is the primary one. Work areas lose 40 pixels at the bottom.
QList<MonitorInfo> Layout(const QList<QRect> &bounds) {
    QList<MonitorInfo> out;
    for (qsizetype i = 0; i < bounds.size(); ++i)
        out << MonitorInfo{bounds[i], bounds[i].adjusted(0, 0, 0, -40), i == 0};
    return out;
}

class Placement : public testing::Test {
protected:
    void Use(const QList<QRect> &bounds) {
        const QList<MonitorInfo> monitors = Layout(bounds);
        ui::SetMonitorSource([monitors] { return monitors; });
    }
    void TearDown() override {
        ui::SetMonitorSource(nullptr);
        ui::SetForcedMonitor(-1);
    }
    QString Folder() { return platform::toQString(dir.path()); }
    testsupport::TempDir dir;
};

TEST_F(Placement, NothingStoredCentresOnTheWorkArea) {
    Use({QRect(0, 0, 1920, 1080)});
    QWidget form;
    form.resize(400, 300);
    EXPECT_EQ(ui::LoadFormPlacement(&form, Folder(), QStringLiteral("F"), 0, 7), 7);
    EXPECT_EQ(form.pos(), QPoint(1920 / 2 - 200, 1040 / 2 - 150));
    EXPECT_EQ(form.size(), QSize(400, 300));
}

TEST_F(Placement, PositionsOffEveryScreenComeBack) {
    struct Case {
        QList<QRect> monitors;
        QPoint stored;
        QPoint expected;
        int monitor = 0;
    };
    const Case cases[] = {
        // Right of a single 1920 monitor: right edge at the work area's right edge.
        {{QRect(0, 0, 1920, 1080)}, {3000, 100}, {1920 - 400, 100}},
        // Above and left of it: the left and top edges win.
        {{QRect(0, 0, 1920, 1080)}, {-900, -500}, {0, 0}},
        // Below the work area.
        {{QRect(0, 0, 1920, 1080)}, {10, 1000}, {10, 1040 - 300}},
        // A second monitor left of the primary one (negative coordinates): a window stored there
        // stays; without its monitor number it moves along onto the first monitor.
        {{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)}, {-1000, 50}, {-1000, 50}, 1},
        {{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)}, {-1000, 50}, {280, 50}, 0},
    };
    for (const Case &c : cases) {
        Use(c.monitors);
        foundation::WriteUserModeInteger("F.Left", c.stored.x(), platform::toStdString(Folder()));
        foundation::WriteUserModeInteger("F.Top", c.stored.y(), platform::toStdString(Folder()));
        foundation::WriteUserModeInteger("F.MontorNum", c.monitor, platform::toStdString(Folder()));
        QWidget form;
        form.resize(400, 300);
        ui::RestoreFormPlacement(&form, Folder(), QStringLiteral("F"), false);
        EXPECT_EQ(form.pos(), c.expected) << c.stored.x() << "," << c.stored.y();
    }
}

TEST_F(Placement, SavedOnASecondMonitorReturnsThereOrOntoOneThatExists) {
    Use({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(3200, -200, 1024, 768)});
    QWidget form;
    form.resize(500, 400);
    form.move(1920 + 100, 60);
    ui::SaveFormPlacement(&form, Folder(), QStringLiteral("Main"));
    const std::string folder = platform::toStdString(Folder());
    EXPECT_EQ(foundation::ReadUserModeInteger("Main.MontorNum", -1, folder), 1);
    EXPECT_EQ(foundation::ReadUserModeInteger("Main.Left", -1, folder), 100);  // relative to its monitor
    EXPECT_EQ(foundation::ReadUserModeInteger("Main.Width", -1, folder), 500);

    QWidget back;
    back.resize(10, 10);
    ui::RestoreFormPlacement(&back, Folder(), QStringLiteral("Main"), false);
    EXPECT_EQ(back.size(), QSize(500, 400));
    EXPECT_EQ(back.pos(), QPoint(1920 + 100, 60));
    EXPECT_EQ(ui::GetForcedMonitor(), -1);

    // The second monitor is gone: the stored index is ignored and the window lands on the first.
    Use({QRect(0, 0, 1920, 1080)});
    QWidget alone;
    ui::RestoreFormPlacement(&alone, Folder(), QStringLiteral("Main"), false);
    EXPECT_TRUE(QRect(0, 0, 1920, 1040).contains(alone.geometry()));
    EXPECT_EQ(alone.pos(), QPoint(100, 60));

    // The third monitor, partly above the others (negative top).
    Use({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(3200, -200, 1024, 768)});
    QWidget third;
    third.resize(300, 200);
    third.move(3300, -150);
    EXPECT_EQ(ui::MonitorIndexOfForm(&third), 2);
    EXPECT_EQ(ui::MonitorRelativeCoordinate(&third, 3300, true), 100);
    EXPECT_EQ(ui::MonitorRelativeCoordinate(&third, -150, false), 50);
}

TEST_F(Placement, MonitorHoldsMoreThanHalf) {
    const QRect m(0, 0, 100, 100);
    EXPECT_TRUE(ui::MonitorHolds(m, QRect(0, 0, 50, 50)));
    EXPECT_FALSE(ui::MonitorHolds(m, QRect(50, 0, 100, 100)));  // exactly half is not enough
    EXPECT_TRUE(ui::MonitorHolds(m, QRect(49, 0, 100, 100)));
    EXPECT_FALSE(ui::MonitorHolds(m, QRect(200, 200, 10, 10)));
}

TEST_F(Placement, ScreenCentreFormsAreCentredOnTheForcedMonitor) {
    Use({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    QWidget form;
    form.resize(200, 100);
    ui::SetFormScreenCentre(&form, true);
    ui::SetForcedMonitor(1);
    ui::PlaceFormOnMonitor(&form, false);
    EXPECT_EQ(form.pos(), QPoint(1920 + 640 - 100, 492 - 50));
    EXPECT_FALSE(ui::FormScreenCentre(&form));
}

// A form that starts centred is centred only while no place is stored: a stored place comes back.
TEST_F(Placement, AStoredPlaceWinsOverTheScreenCentre) {
    Use({QRect(0, 0, 1920, 1080)});
    for (const bool stored : {false, true}) {
        testsupport::TempDir folder;
        const std::string where = folder.path().string();
        if (stored) {
            foundation::WriteUserModeInteger("F.Left", 70, where);
            foundation::WriteUserModeInteger("F.Top", 90, where);
        }
        QWidget form;
        form.resize(400, 300);
        ui::SetFormScreenCentre(&form, true);
        ui::RestoreFormPlacement(&form, platform::toQString(where), QStringLiteral("F"), false);
        EXPECT_EQ(form.pos(), stored ? QPoint(70, 90) : QPoint(1920 / 2 - 200, 1040 / 2 - 150)) << stored;
    }
}

TEST_F(Placement, SplittersAreStoredByNameAndLimitedToHalfTheirParent) {
    Use({QRect(0, 0, 1920, 1080)});
    QWidget form;
    form.resize(800, 600);
    auto *splitter = new QSplitter(Qt::Horizontal, &form);
    splitter->setObjectName(QStringLiteral("Split1"));
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    splitter->setGeometry(0, 0, 800, 600);
    auto *unnamed = new QSplitter(Qt::Horizontal, &form);
    unnamed->addWidget(new QWidget);
    unnamed->addWidget(new QWidget);
    splitter->setSizes({250, 545});
    ui::PersistSplitters(&form, QStringLiteral("F"), true, Folder(), false);
    EXPECT_EQ(foundation::ReadUserModeString("F.Splitters", "", platform::toStdString(Folder())), "Split1=250");

    foundation::WriteUserModeString("F.Splitters", "Split1=5000", platform::toStdString(Folder()));
    ui::PersistSplitters(&form, QStringLiteral("F"), false, Folder(), true);
    EXPECT_EQ(splitter->sizes().first(), 400);
    EXPECT_TRUE(form.updatesEnabled());
}

// A form restored before it is shown: the splitter takes the size its layout gives it first, so
// the stored pane width is not cut to half of a splitter's default width.
TEST_F(Placement, SplittersOfAFormNotYetShownComeBackWhole) {
    Use({QRect(0, 0, 1920, 1080)});
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("SplitterX1"));
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    layout->addWidget(splitter);
    form.resize(691, 548);
    foundation::WriteUserModeString("F.Splitters", "SplitterX1=249", platform::toStdString(Folder()));
    ui::PersistSplitters(&form, QStringLiteral("F"), false, Folder(), false);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(splitter->widget(0)->width(), 249);
}

}  // namespace
