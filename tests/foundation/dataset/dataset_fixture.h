#pragma once

#include <string>
#include <vector>

#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"

namespace datasettest {

// A file list as the explorer builds one.
inline void defineFileList(foundation::TVirtualDataSet &ds) {
    ds.FieldDefs().Add("ID", foundation::ftAutoInc);
    ds.FieldDefs().Add("FILENAME", foundation::ftString, 255);
    ds.FieldDefs().Add("SIZE", foundation::ftInteger);
    ds.FieldDefs().Add("DATE", foundation::ftDate);
    ds.FieldDefs().Add("NOTE", foundation::ftMemo);
}

inline void appendFile(foundation::TVirtualDataSet &ds, int id, const std::string &name, int size = 0) {
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(id);
    ds.FieldByName("FILENAME").SetAsString(name);
    ds.FieldByName("SIZE").SetAsInteger(size);
    ds.Post();
}

// Opens a file list holding the names (IDs 1, 2, ...), standing on its first record.
inline void openWith(foundation::TVirtualDataSet &ds, const std::vector<std::string> &names) {
    defineFileList(ds);
    ds.Open();
    int id = 0;
    for (const std::string &name : names) {
        ++id;
        appendFile(ds, id, name, id * 10);
    }
    ds.First();
}

inline std::vector<std::string> names(foundation::TVirtualDataSet &ds) {
    std::vector<std::string> out;
    const foundation::TBookmark here = ds.GetBookmark();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(ds.FieldByName("FILENAME").AsString());
    if (ds.BookmarkValid(here))
        ds.GotoBookmark(here);
    ds.EnableControls();
    return out;
}

// A bound control that counts what it is told.
class CountingLink : public foundation::TDataLink {
public:
    int changed = 0, scrolled = 0, active = 0, records = 0, editing = 0;

protected:
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled(int) override { ++scrolled; }
    void RecordChanged(foundation::TField *) override { ++records; }
    void EditingChanged() override { ++editing; }
};

}  // namespace datasettest
