/*
 * Tests the grid finder dialog and its helpers. It covers creation by class name through the form
 * registry and the result code after Escape, accept, or a click on another window. It also checks
 * how KeepOnArea keeps a rectangle inside a screen area. RegisterGridFinder must run before
 * CreateFormByName can find the class; an unknown name yields null.
 */
#include "explorer/app/grid_finder.h"

#include "platform/qt/class_registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

using explorer::TFCustomGridFinder;

TEST(GridFinder, CreatedByNameAndClosedWithoutOkGivesEscape)
{
    explorer::RegisterGridFinder();
    std::unique_ptr<QWidget> form(platform::CreateFormByName("TFCustomGridFinder", nullptr));
    auto *finder = qobject_cast<TFCustomGridFinder *>(form.get());
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->windowTitle(), "Suchen, Selektieren:");
    // Before any close the result code is 0, the same value an accepted dialog reports.
    EXPECT_EQ(finder->ResultCode(), 0);
    EXPECT_EQ(platform::CreateFormByName("NoSuchForm", nullptr), nullptr);

    finder->SetEntryText("alpha\nbeta\n");
    finder->show();
    EXPECT_EQ(finder->Entries(), (QStringList{"alpha", "beta"}));
    QTest::keyClick(finder, Qt::Key_Escape);
    EXPECT_EQ(finder->ResultCode(), TFCustomGridFinder::kEscapeResult);

    TFCustomGridFinder accepted;
    accepted.show();
    accepted.accept();
    EXPECT_EQ(accepted.ResultCode(), 0);
}

TEST(GridFinder, ClickOnAnotherWindowClosesItAndIsSwallowed)
{
    QWidget other;
    other.resize(300, 200);
    auto *button = new QPushButton("other", &other);
    auto *scroll = new QScrollBar(Qt::Vertical, &other);
    scroll->setGeometry(280, 0, 20, 200);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();

    TFCustomGridFinder finder;
    finder.show();
    // While shown, the finder is the one open popup; once it closes this is cleared to null.
    EXPECT_EQ(TFCustomGridFinder::OpenPopup(), &finder);

    QTest::mouseClick(scroll, Qt::LeftButton);  // scroll bars pass
    QApplication::processEvents();
    EXPECT_TRUE(finder.isVisible());

    // A click on any other widget closes the finder with the Escape result and is not delivered,
    // so the button's counter stays 0.
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(finder.isVisible());
    EXPECT_EQ(finder.ResultCode(), TFCustomGridFinder::kEscapeResult);
    EXPECT_EQ(TFCustomGridFinder::OpenPopup(), nullptr);
}

TEST(GridFinder, StaysOnItsScreen)
{
    // A rectangle past an edge moves back until its far side meets that edge: x 950 plus width 200
    // exceeds 1000, so x becomes 800; y 780 plus 100 exceeds 800, so y becomes 700. Negative
    // positions become 0, and a width larger than the area is cut to 1000 at x 0.
    QRect area(0, 0, 1000, 800);
    struct Case {
        QRect in, out;
    } cases[] = {
        {{100, 100, 200, 100}, {100, 100, 200, 100}},
        {{950, 780, 200, 100}, {800, 700, 200, 100}},
        {{-50, -20, 200, 100}, {0, 0, 200, 100}},
        {{10, 10, 2000, 100}, {0, 10, 1000, 100}},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::KeepOnArea(c.in, area), c.out) << c.in.x() << "," << c.in.y();
}

}  // namespace
