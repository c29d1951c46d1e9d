/*
 * Builds a shown tree bound through a data link to an in-memory file list for the tree tests.
 * openFileList gives a dataset the fields ID, FILENAME and DATE, appends one record per name and
 * goes back to the first record. names makes numbered PDF names for it. BoundTree fills its
 * dataset, binds the data source, sets up and sizes the tree, then creates the link over both and
 * gives it a two-line template. It also counts each AfterScroll the dataset fires.
 */
#pragma once

#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/date_time.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace treetest {

// A file list as the explorer's windows build one: ID, FILENAME, DATE.
inline void openFileList(foundation::TVirtualDataSet &ds, const std::vector<std::string> &names) {
    ds.FieldDefs().Add("ID", foundation::ftInteger);
    ds.FieldDefs().Add("FILENAME", foundation::ftString, 255);
    ds.FieldDefs().Add("DATE", foundation::ftDateTime);
    ds.Open();
    int id = 0;
    for (const std::string &name : names) {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(++id);
        ds.FieldByName("FILENAME").SetAsString(name);
        // The day is id % 28 + 1, so it stays within 1..28 and is valid in March; id 28 gives day
        // 1.
        ds.FieldByName("DATE").SetAsDateTime(platform::EncodeDateTime(2024, 3, id % 28 + 1, 14, 5));
        ds.Post();
    }
    // Leaves record 1 current, so the tree starts with row 0 focused.
    ds.First();
}

// "Dokument 1.pdf" .. "Dokument n.pdf".
inline std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.push_back("Dokument " + std::to_string(i) + ".pdf");
    return out;
}

// A bound tree over a file list, shown (offscreen or on the test's X server).
struct BoundTree {
    explicit BoundTree(const std::vector<std::string> &names) {
        openFileList(ds, names);
        source.SetDataSet(&ds);
        tree = std::make_unique<ui::TVirtualStringTree>();
        ui::TVTSDataLink::SetupTree(tree.get());
        tree->resize(400, 300);
        link = std::make_unique<ui::TVTSDataLink>(&source, tree.get());
        link->SetTemplate("<b>[FILENAME]</b><br>[ID]");
        // This is hooked last, so the moves made while filling the dataset are not counted.
        ds.AfterScroll = [this](foundation::TDataSet &) { ++afterScroll; };
        tree->show();
        // Lets the tree lay out and paint once before any test asserts.
        QApplication::processEvents();
    }
    ~BoundTree() { link.reset(); }  // the link goes before its tree

    QPoint rowCenter(int row) const { return tree->visualRect(tree->model()->index(row, 0)).center(); }

    foundation::TVirtualDataSet ds;
    foundation::TDataSource source;
    std::unique_ptr<ui::TVirtualStringTree> tree;
    std::unique_ptr<ui::TVTSDataLink> link;
    int afterScroll = 0;
};

}  // namespace treetest
