// A real drag on an X server: rows of a bound tree dragged with the pointer (moved by xdotool, as a
// person's hand would) onto another window arrive there as a file list. Every step waits for what
// the previous one caused; no step relies on time passing.

#include "support/test_support.h"
#include "ui/tree/tree_fixture.h"
#include "ui/tree/drag_block.h"
#include "ui/tree/tree_drag_drop.h"

#include "platform/qt/qstr.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace ui;

// Runs xdotool with the arguments; false when it failed.
bool xdo(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }
bool movePointer(QPoint to) {
    return xdo({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}

// The explorer's handlers name each row's file.
class FileDragDrop : public TVTSCustomTextDragDrop {
public:
    using TVTSCustomTextDragDrop::TVTSCustomTextDragDrop;

protected:
    void GetDragData(TDragDropDataObject &data) override {
        data.FileName = platform::toQString(DataLink()->DataSet()->FieldByName("FILENAME").AsString());
    }
};

// Another program's window that takes file lists.
class DropTarget : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }
    bool entered = false;
    bool dropped = false;
    QStringList formats;
    QList<QUrl> urls;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override {
        entered = true;
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override {
        formats = event->mimeData()->formats();
        urls = event->mimeData()->urls();
        dropped = true;
        event->acceptProposedAction();
    }
};

TEST(TreeDragOnX, RowsDraggedToAnotherWindowArriveAsAFileList) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    if (!testsupport::haveTool("xdotool"))
        GTEST_SKIP() << "needs xdotool (scripts/install-deps.sh installs it)";
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("Rechnung.pdf"));
    const QString second = dir.filePath(QStringLiteral("Brief & Co.pdf"));
    for (const QString &name : {first, second}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    treetest::BoundTree t({platform::toStdString(first), platform::toStdString(second), "/nirgends/da.pdf"});
    FileDragDrop handler;
    handler.SetDataLink(t.link.get());
    t.tree->move(0, 0);
    DropTarget target;
    target.setGeometry(600, 0, 300, 300);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.tree.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    auto *selection = t.tree->selectionModel();
    selection->select(QItemSelection(t.tree->model()->index(0, 0), t.tree->model()->index(1, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The walks over the dragged rows go to bookmarks, which reports scrolls; the owner knows them
    // by the handler's busy flag. No other scroll may happen.
    int scrollsOutsideTheDrag = 0;
    t.ds.AfterScroll = [&](foundation::TDataSet &) { scrollsOutsideTheDrag += handler.Busy() ? 0 : 1; };

    // Press on the first row.
    const QPoint start = t.tree->viewport()->mapToGlobal(t.rowCenter(0));
    ASSERT_TRUE(movePointer(start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == start; }, 20000));
    ASSERT_TRUE(xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));

    // The steps run from a timer, which keeps firing inside the drag's own event loop.
    enum Step { Leave, Started, OverTarget, Released };
    Step step = Leave;
    int nudge = 0;
    bool sawBusy = false;
    const QPoint onTarget = target.mapToGlobal(target.rect().center());
    QTimer stepper;
    stepper.setInterval(50);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        switch (step) {
        case Leave:  // move away from the press until the drag has started
            if (handler.Busy()) {
                sawBusy = true;
                step = Started;
            } else {
                nudge = std::min(nudge + 8, 120);
                movePointer(start + QPoint(nudge, 0));
            }
            break;
        case Started:
            movePointer(onTarget);
            step = OverTarget;
            break;
        case OverTarget:  // the target must have seen the drag before the button goes up
            if (target.entered) {
                xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
                step = Released;
            } else {
                movePointer(onTarget + QPoint(++nudge % 2, 0));
            }
            break;
        case Released: break;
        }
    });
    stepper.start();
    const bool dropped = QTest::qWaitFor([&] { return target.dropped && !handler.Busy(); }, 60000);
    stepper.stop();
    if (!dropped)
        xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(target.formats.contains(QStringLiteral("text/uri-list")));
    EXPECT_TRUE(target.formats.contains(QString::fromLatin1(kDragBlockMimeType)));
    ASSERT_EQ(target.urls.size(), 2);
    EXPECT_EQ(target.urls[0].toLocalFile(), first);
    EXPECT_EQ(target.urls[1].toLocalFile(), second);
    // The dataset stands where it stood.
    EXPECT_EQ(t.ds.RecNo(), 1);
    EXPECT_EQ(scrollsOutsideTheDrag, 0);
}

}  // namespace
