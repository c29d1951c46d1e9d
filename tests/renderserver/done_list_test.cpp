#include "renderserver/done_list.h"

#include <gtest/gtest.h>

namespace {

using renderserver::TDoneList;

TEST(DoneList, NamesMatchWithoutRegardToCaseAndEachEntryIsTakenOnce) {
    TDoneList list;
    list.Add("/tmp/FilePreview/Äbc.jpg");
    list.Add("/tmp/FilePreview/äbc.jpg");  // the same page requested twice
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(list.Take("/TMP/filepreview/ÄBC.JPG"));
    EXPECT_TRUE(list.Take("/tmp/FilePreview/äbc.jpg"));
    EXPECT_FALSE(list.Take("/tmp/FilePreview/äbc.jpg"));
    EXPECT_FALSE(list.Take("/tmp/FilePreview/other.jpg"));
    EXPECT_EQ(list.Count(), 0u);
}

TEST(DoneList, AFailedPageIsTakenWithItsReasonInTheOrderOfEntries) {
    TDoneList list;
    list.Add("/p/a.jpg", "Datei fehlt");
    list.Add("/p/A.jpg");
    std::string error = "stale";
    EXPECT_TRUE(list.Take("/p/a.jpg", &error));
    EXPECT_EQ(error, "Datei fehlt");
    EXPECT_TRUE(list.Take("/p/a.jpg", &error));
    EXPECT_EQ(error, "") << "a written page has no reason";
    EXPECT_FALSE(list.Take("/p/a.jpg", &error));
}

TEST(DoneList, KeepsOnlyTheNewestEntries) {
    TDoneList list;
    list.Add("/p/dup.jpg");
    for (std::size_t i = 1; i < TDoneList::MaxEntries; ++i)
        list.Add("/p/" + std::to_string(i) + ".jpg");
    list.Add("/p/dup.jpg");  // one more than the bound: the oldest entry, the first dup, goes
    EXPECT_EQ(list.Count(), TDoneList::MaxEntries);
    EXPECT_TRUE(list.Take("/p/dup.jpg"));
    EXPECT_FALSE(list.Take("/p/dup.jpg"));
    EXPECT_TRUE(list.Take("/p/1.jpg"));
    EXPECT_EQ(list.Count(), TDoneList::MaxEntries - 2);
}

}  // namespace
