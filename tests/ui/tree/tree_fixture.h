#pragma once

#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/date_time.h"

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
        ds.FieldByName("DATE").SetAsDateTime(platform::EncodeDateTime(2024, 3, id % 28 + 1, 14, 5));
        ds.Post();
    }
    ds.First();
}

}  // namespace treetest
