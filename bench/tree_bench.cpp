// The explorer's file list at the size of a real document tree: 100 000 rows of a dataset in a
// bound tree (offscreen). Prints the time to show the list, to scroll a page, to select all rows
// and to collect the selection, and for the moves that reach far rows (the end of the list, a
// click after dragging the scroll bar, a range up to the end), each on a freshly shown list whose
// rows far away are not measured yet.
#include "command_line.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <cstdio>
#include <functional>
#include <memory>

#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

namespace {

double elapsedMs(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// A bound tree over the dataset, as the explorer's lists set theirs up.
struct List {
    explicit List(foundation::TDataSource &source) {
        ui::TVTSDataLink::SetupTree(&tree);
        tree.resize(500, 800);
        link = std::make_unique<ui::TVTSDataLink>(&source, &tree);
        link->SetTemplate("<b>[FILENAME]</b><br><font color=\"clGray\">Nr. [ID]</font>");
        tree.show();
        tree.viewport()->repaint();
    }
    ~List() { link.reset(); }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&tree, &press);
        tree.viewport()->repaint();
    }
    void click(QPoint at) {
        const QPointF global = tree.viewport()->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &release);
        tree.viewport()->repaint();
    }

    ui::TVirtualStringTree tree;
    std::unique_ptr<ui::TVTSDataLink> link;
};

// The time of one action on a freshly shown list.
double onFreshList(foundation::TDataSource &source, const std::function<void(List &)> &prepare,
                   const std::function<void(List &)> &action) {
    List list(source);
    prepare(list);
    QElapsedTimer timer;
    timer.start();
    action(list);
    return elapsedMs(timer);
}

}  // namespace

constexpr const char *kUsage =
    "usage: tree_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kRows = 100000;
    foundation::TVirtualDataSet ds;
    ds.FieldDefs().Add("ID", foundation::ftInteger);
    ds.FieldDefs().Add("FILENAME", foundation::ftString, 255);
    ds.Open();
    {
        const foundation::TControlsDisabler controls(ds);
        for (int i = 1; i <= kRows; ++i) {
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(i);
            ds.FieldByName("FILENAME").SetAsString("Dokument " + std::to_string(i) + ".pdf");
            ds.Post();
        }
    }
    foundation::TDataSource source;
    source.SetDataSet(&ds);

    QElapsedTimer timer;
    timer.start();
    auto list = std::make_unique<List>(source);
    const double showMs = elapsedMs(timer);

    timer.restart();
    list->key(Qt::Key_PageDown);
    const double pageMs = elapsedMs(timer);
    const int pageRecNo = ds.RecNo();

    timer.restart();
    list->tree.selectAll();
    list->tree.viewport()->repaint();
    const double selectMs = elapsedMs(timer);

    timer.restart();
    ui::TSelectionList selection;
    list->link->GetSelection(selection, "FILENAME");
    const double collectMs = elapsedMs(timer);
    list.reset();

    const auto nothing = [](List &) {};
    const double endMs = onFreshList(source, nothing, [](List &l) { l.key(Qt::Key_End); });
    const int endRecNo = ds.RecNo();
    const double rangeMs = onFreshList(source, nothing, [](List &l) { l.key(Qt::Key_End, Qt::ShiftModifier); });
    const double clickMs = onFreshList(
        source,
        [](List &l) {
            l.tree.verticalScrollBar()->setValue(kRows / 2);
            l.tree.viewport()->repaint();
        },
        [](List &l) { l.click(QPoint(20, 30)); });
    const int clickRecNo = ds.RecNo();

    std::printf("tree_bench: %d rows in a bound tree (offscreen)\n", kRows);
    std::printf("  show the list                     %8.1f ms\n", showMs);
    std::printf("  scroll a page                     %8.1f ms  (RecNo %d)\n", pageMs, pageRecNo);
    std::printf("  select all                        %8.1f ms\n", selectMs);
    std::printf("  collect the selection             %8.1f ms  (%d rows)\n", collectMs, selection.Count());
    std::printf("  jump to the end                   %8.1f ms  (RecNo %d)\n", endMs, endRecNo);
    std::printf("  select up to the end              %8.1f ms\n", rangeMs);
    std::printf("  click after a scroll-bar jump     %8.1f ms  (RecNo %d)\n", clickMs, clickRecNo);
    return selection.Count() == kRows && endRecNo == kRows ? 0 : 1;
}
