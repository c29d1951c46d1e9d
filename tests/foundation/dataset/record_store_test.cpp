/*
 * Exercises the record containers beneath the dataset: TFastList growth, bounds errors and
 * sorting; TDeleteList's adjusted indexes; and the store returned by Provider(), with its cursor
 * ends, record ids and status, appends, and packed storage. The store tests open a dataset through
 * the fixture helpers and call the store directly with a buffer sized from InfoOffset() and
 * BlobCount(). The last test pushes thousands of writes, rewrites and batch deletes through the
 * dataset, then checks every stored value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "dataset_fixture.h"
#include "foundation/dataset/record_store.h"

using namespace foundation;
using namespace datasettest;

namespace {

// Returns the message of an EListError raised by the action, or "no error".
std::string listError(const std::function<void()> &action) {
    try {
        action();
    } catch (const platform::EListError &e) {
        return e.Message();
    }
    return "no error";
}

}  // namespace

TEST(FastList, GrowsInTheLibrarySteps) {
    TFastList<int> list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(i);
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // The expected capacities grow by 4 up to 12, then by 16 while the capacity is at most 64,
    // then by a quarter of the capacity: 76 + 19 = 95 and 95 + 23 = 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(FastList, ErrorsNameTheNumber) {
    TFastList<int> list;
    list.Add(1);
    // With one item, index 1 is already past the end for Items and Delete. Insert accepts an index
    // up to Count, so only 3 fails there. Each message carries the offending number.
    EXPECT_EQ(listError([&] { list.Items(1); }), "Der Index der Liste überschreitet das Maximum (1)");
    EXPECT_EQ(listError([&] { list.Delete(-1); }), "Der Index der Liste überschreitet das Maximum (-1)");
    EXPECT_EQ(listError([&] { list.Insert(3, 0); }), "Der Index der Liste überschreitet das Maximum (3)");
    // A capacity below the count fails, and so does one above MaxListSize, which the message shows
    // to be 134217727.
    EXPECT_EQ(listError([&] { list.SetCapacity(0); }), "Die Kapazität der Liste ist erschöpft (0)");
    EXPECT_EQ(listError([&] { list.SetCapacity(MaxListSize + 1); }), "Die Kapazität der Liste ist erschöpft (134217728)");
    EXPECT_EQ(listError([&] { list.SetCount(MaxListSize + 1); }), "Zu viele Einträge in der Liste (134217728)");
    // SetCount grows the list with zeroed items, and Insert at index 3, equal to Count, then
    // appends.
    list.SetCount(3);
    EXPECT_EQ(list.Items(2), 0);
    list.Insert(3, 7);
    EXPECT_EQ(list.Items(3), 7);
}

TEST(FastList, SortOrdersAnyInput) {
    std::mt19937 random(3);
    const std::vector<std::vector<int>> inputs = {
        {}, {1}, {2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, std::vector<int>(50, 4)};
    std::vector<std::vector<int>> all(inputs);
    std::vector<int> big(20000);
    for (int &v : big)
        v = static_cast<int>(random() % 1000);
    all.push_back(big);
    for (const auto &input : all) {
        TFastList<int> list;
        for (int v : input)
            list.Add(v);
        // The comparison works as a three-way compare. The inputs include empty, single, sorted,
        // reversed and all-equal lists, plus 20000 random values in 0..999 with many repeats.
        list.Sort([](int a, int b) { return a < b ? -1 : a > b ? 1 : 0; });
        std::vector<int> expected(input);
        std::sort(expected.begin(), expected.end());
        std::vector<int> got;
        for (int i = 0; i < list.Count(); ++i)
            got.push_back(list.Items(i));
        EXPECT_EQ(got, expected);
    }
}

TEST(DeleteList, PopFirstKeepsNamingTheSameRecords) {
    TDeleteList list;
    for (int i : {4, 1, 7})
        list.AddRecord(i);
    std::vector<int> popped;
    std::int32_t index = 0;
    // PopFirst returns false once the list is empty.
    while (list.PopFirst(index))
        popped.push_back(index);
    // 1, then the former 4 (now 3), then the former 7 (now 5).
    EXPECT_EQ(popped, (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(list.PopFirst(index));
}

TEST(RecordStore, GetRecordAtTheEnds) {
    TVirtualDataSet ds;
    openWith(ds, {"a", "b", "c"});
    TCustomDataProvider &store = ds.Provider();
    TRecordBuffer buffer;
    // The buffer is sized like the dataset's own record buffers, with BlobCount() slots.
    buffer.Bytes.resize(static_cast<std::size_t>(ds.InfoOffset() + 9));
    buffer.Slots.resize(static_cast<std::size_t>(ds.BlobCount()));
    // Index 2 is the last of three records. Stepping forward reports EOF and leaves the index
    // there, while stepping back from index 0 reports BOF and moves the index to -1, where even
    // gmCurrent reports BOF.
    store.SetCurrentIndex(2);
    EXPECT_EQ(store.GetRecord(buffer, gmNext), grEOF);
    EXPECT_EQ(store.GetCurrentIndex(), 2);
    store.SetCurrentIndex(0);
    EXPECT_EQ(store.GetRecord(buffer, gmPrior), grBOF);
    EXPECT_EQ(store.GetCurrentIndex(), -1);
    EXPECT_EQ(store.GetRecord(buffer, gmCurrent), grBOF);
    EXPECT_TRUE(store.IsFirst());
    // Last() places the index at the record count, one past the final record, and IsLast() reports
    // that position.
    store.Last();
    EXPECT_EQ(store.GetCurrentIndex(), 3);
    EXPECT_TRUE(store.IsLast());
}

TEST(RecordStore, RecordsGetDistinctIdsAndStatus) {
    TVirtualDataSet ds;
    openWith(ds, {"a", "b"});
    TCustomDataProvider &store = ds.Provider();
    EXPECT_NE(store.Records(0).ID, store.Records(1).ID);
    // Freshly opened records show Status 2 and Kind 1, and posting an edit turns the status to 1.
    // Insert then puts a record in front of the current first one, so Records(0) names the new
    // record, which shows Kind 2.
    EXPECT_EQ(store.Records(0).Status, 2);
    EXPECT_EQ(store.Records(0).Kind, 1);
    ds.Edit();
    ds.FieldByName("FILENAME").SetAsString("x");
    ds.Post();
    EXPECT_EQ(store.Records(0).Status, 1);
    ds.Insert();
    ds.Post();
    EXPECT_EQ(store.Records(0).Kind, 2);
}

TEST(RecordStore, AddRecordAppendsOrInserts) {
    TVirtualDataSet ds;
    openWith(ds, {"a", "b"});
    TCustomDataProvider &store = ds.Provider();
    TRecordBuffer buffer;
    buffer.Bytes.assign(static_cast<std::size_t>(ds.InfoOffset() + 9), 0);
    buffer.Slots.resize(static_cast<std::size_t>(ds.BlobCount()));
    ds.Edit();  // a write state for the store
    store.SetCurrentIndex(1);
    // With false, the record goes in at the current index and the index stays 1. With true, it is
    // appended and the index moves to the new last record, 3 of 4.
    store.AddRecord(buffer, false);
    EXPECT_EQ(store.GetCurrentIndex(), 1);
    store.AddRecord(buffer, true);
    EXPECT_EQ(store.GetCurrentIndex(), 3);
    EXPECT_EQ(store.GetRecordCount(), 4);
    ds.Cancel();
}

// Stored records keep only what their values hold; every value must come back as written,
// through rewrites at other sizes, deletes and the re-layouts they cause.
TEST(RecordStore, PackedRecordsKeepEveryValue) {
    TVirtualDataSet ds;
    defineFileList(ds);
    ds.Open();
    struct Row {
        std::string name;  // empty: null
        int size;          // 0: null
        std::string note;
    };
    std::vector<Row> rows;
    std::mt19937 random(5);
    // The random text uses only 'a' to 'z', so no value contains the comma or quote that Locate's
    // value list treats specially.
    auto text = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + random() % 26);
        return s;
    };
    auto write = [&](const Row &row) {
        TField &name = ds.FieldByName("FILENAME");
        // An empty name or a zero size is written as null, so the later checks expect IsNull for
        // those rows.
        row.name.empty() ? name.Clear() : name.SetAsString(row.name);
        TField &size = ds.FieldByName("SIZE");
        row.size == 0 ? size.Clear() : size.SetAsInteger(row.size);
        ds.FieldByName("NOTE").SetAsString(row.note);
    };
    // Row 0 gets both a null name and a null size. text(0) also gives an empty, and so null, name
    // every 256 rows.
    for (int i = 0; i < 3000; ++i) {
        // Names of every length up to the full field size, some null; notes up to 300 bytes.
        rows.push_back({i % 7 == 0 ? "" : text(i % 256), i % 5 == 0 ? 0 : i, text(static_cast<std::size_t>(i % 300))});
        ds.Append();
        write(rows.back());
        ds.Post();
    }
    // Rewrites at other sizes and deletes leave bytes behind until the store lays its records
    // out again.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < static_cast<int>(rows.size()); i += 2) {
            // SetRecNo counts from 1 while rows counts from 0, hence i + 1.
            ds.SetRecNo(i + 1);
            ds.Edit();
            rows[static_cast<std::size_t>(i)].note = text(random() % 400);
            // Rewritten names stay under 200 bytes and notes under 400, so records both grow and
            // shrink.
            rows[static_cast<std::size_t>(i)].name = text(random() % 200);
            write(rows[static_cast<std::size_t>(i)]);
            ds.Post();
        }
        // The delete list takes every ninth index before anything is removed. The rows are erased
        // from the back so that earlier erasures do not shift the indexes still to come.
        TDeleteList doomed;
        for (int i = 0; i < static_cast<int>(rows.size()); i += 9)
            doomed.AddRecord(i);
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i)
            if (i % 9 == 0)
                rows.erase(rows.begin() + i);
        ds.DeleteRecords(doomed);
    }
    ASSERT_EQ(ds.RecordCount(), static_cast<int>(rows.size()));
    int index = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++index) {
        const Row &row = rows[static_cast<std::size_t>(index)];
        EXPECT_EQ(ds.FieldByName("FILENAME").AsString(), row.name) << index;
        EXPECT_EQ(ds.FieldByName("FILENAME").IsNull(), row.name.empty()) << index;
        EXPECT_EQ(ds.FieldByName("SIZE").IsNull(), row.size == 0) << index;
        // A null size reads as 0 through AsInteger, which matches the 0 kept in rows.
        EXPECT_EQ(ds.FieldByName("SIZE").AsInteger(), row.size) << index;
        EXPECT_EQ(ds.FieldByName("NOTE").AsString(), row.note) << index;
        // DATE is never written, so it must stay null in every record after all the re-layouts.
        EXPECT_TRUE(ds.FieldByName("DATE").IsNull());
    }
    // A search reads the packed values in place.
    const Row &probe = rows[rows.size() / 2];
    // Locate takes the field names split at ';' and the values split at ','.
    ASSERT_TRUE(ds.Locate("FILENAME;NOTE", probe.name + "," + probe.note, 0));
    EXPECT_EQ(ds.FieldByName("NOTE").AsString(), probe.note);
}
