// The explorer's file list at the size of a real document tree: 100 000 rows of a dataset in a
// bound tree (offscreen). Prints the time to show the list, to scroll a page, to select all rows
// and to collect the selection.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <cstdio>
#include <memory>

#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

int main(int argc, char **argv) {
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
    ui::TVirtualStringTree tree;
    ui::TVTSDataLink::SetupTree(&tree);
    tree.resize(500, 800);

    QElapsedTimer timer;
    timer.start();
    auto link = std::make_unique<ui::TVTSDataLink>(&source, &tree);
    link->SetTemplate("<b>[FILENAME]</b><br><font color=\"clGray\">Nr. [ID]</font>");
    tree.show();
    tree.viewport()->repaint();
    const double showMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&tree, &page);
    tree.viewport()->repaint();
    const double pageMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    tree.selectAll();
    tree.viewport()->repaint();
    const double selectMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    ui::TSelectionList list;
    link->GetSelection(list, "FILENAME");
    const double collectMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    std::printf("tree_bench: %d rows in a bound tree (offscreen)\n", kRows);
    std::printf("  show the list          %8.1f ms\n", showMs);
    std::printf("  scroll a page          %8.1f ms  (RecNo %d)\n", pageMs, ds.RecNo());
    std::printf("  select all             %8.1f ms\n", selectMs);
    std::printf("  collect the selection  %8.1f ms  (%d rows)\n", collectMs, list.Count());
    link.reset();
    return list.Count() == kRows ? 0 : 1;
}
