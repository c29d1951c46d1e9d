/*
 * Drives TVirtualDataSet through its public interface: navigation, editing, field conversions and
 * nulls, error texts, Locate, disabled controls and data links, batch deletes, bookmarks, sorting,
 * copying, calculated fields and blob streams. Most tests open a dataset with the fixture's
 * openWith, run a table of step lambdas, then compare the current record, RecNo, Bof and Eof, or
 * the list of names. current() gives "-" for an empty dataset, so an empty case compares without
 * reading a field.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dataset_fixture.h"
#include "foundation/dataset/record_store.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

using namespace foundation;
using namespace datasettest;

namespace {

const std::vector<std::string> kFive = {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"};

std::string current(TVirtualDataSet &ds) { return ds.IsEmpty() ? "-" : ds.FieldByName("FILENAME").AsString(); }

// Returns the message of an exception of type E, which defaults to EDatabaseError, or "no error".
// Exceptions of other types escape to the test.
template <typename E = EDatabaseError>
std::string errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &e) {
        return e.Message();
    }
    return "no error";
}

}  // namespace

TEST(VirtualDataSet, Navigation) {
    struct Case {
        const char *name;
        std::vector<std::string> rows;
        std::function<void(TVirtualDataSet &)> steps;
        std::string record;
        int recNo;
        bool bof, eof;
    };
    // After opening, the first record is current and Bof is set. Bof stays set after Prior on the
    // first record, and Eof after Next or MoveBy past the last, while the cursor never moves
    // beyond either end. SetRecNo ignores numbers outside 1..count, and an empty dataset reports
    // RecNo -1 with both flags set.
    const Case cases[] = {
        {"open stands on the first", kFive, [](TVirtualDataSet &) {}, "a.pdf", 1, true, false},
        {"next", kFive, [](TVirtualDataSet &ds) { ds.Next(); }, "b.pdf", 2, false, false},
        {"last", kFive, [](TVirtualDataSet &ds) { ds.Last(); }, "e.pdf", 5, false, true},
        {"next on the last", kFive, [](TVirtualDataSet &ds) { ds.Last(); ds.Next(); }, "e.pdf", 5, false, true},
        {"prior on the first", kFive, [](TVirtualDataSet &ds) { ds.Prior(); }, "a.pdf", 1, true, false},
        {"prior after bof then next", kFive, [](TVirtualDataSet &ds) { ds.Prior(); ds.Next(); }, "b.pdf", 2, false, false},
        {"move by 3", kFive, [](TVirtualDataSet &ds) { ds.MoveBy(3); }, "d.pdf", 4, false, false},
        {"move by -2 from last", kFive, [](TVirtualDataSet &ds) { ds.Last(); ds.MoveBy(-2); }, "c.pdf", 3, false, false},
        {"move past the end", kFive, [](TVirtualDataSet &ds) { ds.MoveBy(10); }, "e.pdf", 5, false, true},
        {"set recno", kFive, [](TVirtualDataSet &ds) { ds.SetRecNo(4); }, "d.pdf", 4, false, false},
        {"set recno 0 ignored", kFive, [](TVirtualDataSet &ds) { ds.SetRecNo(2); ds.SetRecNo(0); }, "b.pdf", 2, false, false},
        {"set recno count+1 ignored", kFive, [](TVirtualDataSet &ds) { ds.SetRecNo(2); ds.SetRecNo(6); }, "b.pdf", 2, false, false},
        {"empty", {}, [](TVirtualDataSet &) {}, "-", -1, true, true},
        {"empty after next", {}, [](TVirtualDataSet &ds) { ds.Next(); ds.Last(); }, "-", -1, true, true},
    };
    for (const Case &c : cases) {
        TVirtualDataSet ds;
        openWith(ds, c.rows);
        c.steps(ds);
        EXPECT_EQ(current(ds), c.record) << c.name;
        EXPECT_EQ(ds.RecNo(), c.recNo) << c.name;
        EXPECT_EQ(ds.Bof(), c.bof) << c.name;
        EXPECT_EQ(ds.Eof(), c.eof) << c.name;
    }
}

TEST(VirtualDataSet, Editing) {
    struct Case {
        const char *name;
        std::function<void(TVirtualDataSet &)> steps;
        std::vector<std::string> rows;
        std::string record;
    };
    // Insert puts the new record in front of the current one, so inserting on the third makes it
    // the new third. A delete moves to the following record, or to the new last record when the
    // last one goes. Next posts a pending edit before moving.
    const Case cases[] = {
        {"append", [](TVirtualDataSet &ds) { appendFile(ds, 9, "z.pdf"); },
         {"a.pdf", "b.pdf", "c.pdf", "z.pdf"}, "z.pdf"},
        {"insert on the third", [](TVirtualDataSet &ds) {
             ds.SetRecNo(3);
             ds.Insert();
             ds.FieldByName("FILENAME").SetAsString("new");
             ds.Post();
         }, {"a.pdf", "b.pdf", "new", "c.pdf"}, "new"},
        {"edit", [](TVirtualDataSet &ds) {
             ds.Next();
             ds.Edit();
             ds.FieldByName("FILENAME").SetAsString("B.PDF");
             ds.Post();
         }, {"a.pdf", "B.PDF", "c.pdf"}, "B.PDF"},
        {"cancel an edit", [](TVirtualDataSet &ds) {
             ds.Next();
             ds.Edit();
             ds.FieldByName("FILENAME").SetAsString("lost");
             ds.Cancel();
         }, {"a.pdf", "b.pdf", "c.pdf"}, "b.pdf"},
        {"cancel an append", [](TVirtualDataSet &ds) {
             ds.Append();
             ds.FieldByName("FILENAME").SetAsString("lost");
             ds.Cancel();
         }, {"a.pdf", "b.pdf", "c.pdf"}, "c.pdf"},
        {"a move posts a pending edit", [](TVirtualDataSet &ds) {
             ds.Edit();
             ds.FieldByName("FILENAME").SetAsString("kept");
             ds.Next();
         }, {"kept", "b.pdf", "c.pdf"}, "b.pdf"},
        {"delete the middle", [](TVirtualDataSet &ds) { ds.Next(); ds.Delete(); }, {"a.pdf", "c.pdf"}, "c.pdf"},
        {"delete the last", [](TVirtualDataSet &ds) { ds.Last(); ds.Delete(); }, {"a.pdf", "b.pdf"}, "b.pdf"},
        {"empty the dataset", [](TVirtualDataSet &ds) { ds.EmptyDataSet(); }, {}, "-"},
    };
    for (const Case &c : cases) {
        TVirtualDataSet ds;
        openWith(ds, {"a.pdf", "b.pdf", "c.pdf"});
        c.steps(ds);
        // Every case must end in browse state, including the one that left an edit pending until
        // Next posted it.
        EXPECT_EQ(ds.State(), dsBrowse) << c.name;
        EXPECT_EQ(current(ds), c.record) << c.name;
        EXPECT_EQ(names(ds), c.rows) << c.name;
    }
}

TEST(VirtualDataSet, InsertIntoEmptyAndDeleteTheOnlyRecord) {
    TVirtualDataSet ds;
    openWith(ds, {});
    ds.Insert();
    ds.FieldByName("FILENAME").SetAsString("only");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    // After the only record is deleted, both RecNo and the store's index are -1.
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_EQ(ds.Provider().GetCurrentIndex(), -1);
}

TEST(VirtualDataSet, FieldValuesAndNulls) {
    TVirtualDataSet ds;
    // S holds at most five bytes.
    ds.FieldDefs().Add("S", ftString, 5);
    ds.FieldDefs().Add("I", ftSmallint);
    ds.FieldDefs().Add("B", ftBoolean);
    ds.FieldDefs().Add("F", ftFloat);
    ds.FieldDefs().Add("C", ftCurrency);
    ds.FieldDefs().Add("D", ftDateTime);
    ds.FieldDefs().Add("L", ftLargeint);
    ds.FieldDefs().Add("M", ftMemo);
    ds.Open();
    ds.Append();
    ds.FieldByName("S").SetAsString("");
    // SetAsString on a numeric field parses the text.
    ds.FieldByName("I").SetAsString("-12");
    ds.FieldByName("B").SetAsBoolean(true);
    ds.FieldByName("F").SetAsFloat(2.5);
    ds.FieldByName("C").SetAsCurrency(12.34);
    // Date-times are read and written as day.month.year with a 24-hour time.
    ds.FieldByName("D").SetAsString("24.12.2026 18:30:00");
    ds.FieldByName("L").SetAsLargeInt(1LL << 40);
    ds.FieldByName("M").SetAsString(std::string("a\0b", 3));
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("S").IsNull());  // an empty string reads back as null
    EXPECT_EQ(ds.FieldByName("I").AsInteger(), -12);
    EXPECT_EQ(ds.FieldByName("B").AsString(), "True");
    EXPECT_EQ(ds.FieldByName("F").AsString(), "2.5");
    // Currency is kept scaled by 10000, so 12.34 becomes 123400.
    EXPECT_EQ(ds.FieldByName("C").AsCurrencyScaled(), 123400);
    EXPECT_EQ(ds.FieldByName("D").AsString(), "24.12.2026 18:30:00");
    EXPECT_EQ(ds.FieldByName("L").AsLargeInt(), 1LL << 40);
    // Memo values keep embedded zero bytes; the length of 3 includes the middle zero.
    EXPECT_EQ(ds.FieldByName("M").AsString(), std::string("a\0b", 3));
    ds.Edit();
    ds.FieldByName("S").SetAsString("Größere");  // 5 bytes: cut before the second umlaut's bytes
    ds.Post();
    // Five bytes would end inside the two bytes of ß, so the stored text stops after ö at four
    // bytes.
    EXPECT_EQ(ds.FieldByName("S").AsString(), "Grö");
    // Non-numeric text for an integer field raises EConvertError rather than a database error.
    EXPECT_EQ(errorOf<platform::EConvertError>([&] {
                  ds.Edit();
                  ds.FieldByName("I").SetAsString("x1");
              }),
              "'x1' ist kein gültiger Integerwert");
}

TEST(VirtualDataSet, ErrorsWithTheirTexts) {
    TVirtualDataSet ds;
    openWith(ds, {"a.pdf"});
    // FieldByName throws for an unknown name, and a SetAs call in browse state throws before
    // anything changes.
    EXPECT_EQ(errorOf([&] { ds.FieldByName("nope"); }), "Das Feld 'nope' wurde nicht gefunden");
    EXPECT_EQ(errorOf([&] { ds.FieldByName("FILENAME").SetAsString("x"); }),
              "Datenmenge weder im Editier- noch im Einfügemodus");
    // ReadOnly blocks the change even in edit mode, and Cancel then shows the stored value
    // untouched.
    ds.FieldByName("FILENAME").ReadOnly = true;
    ds.Edit();
    EXPECT_EQ(errorOf([&] { ds.FieldByName("FILENAME").SetAsString("x"); }),
              "Feld 'FILENAME' kann nicht verändert werden");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("FILENAME").AsString(), "a.pdf");
    // The store behind the dataset refuses SetRecordCount with a plain platform::Exception.
    EXPECT_EQ(errorOf<platform::Exception>([&] { ds.SetRecordCount(5); }),
              "TCustomPacketProvider can'not SetRecordCount");

    TVirtualDataSet refused;
    refused.FieldDefs().Add("X", ftInteger);
    refused.FieldDefs().Add("CUR", ftCursor);
    // Open fails on the ftCursor field, and the dataset stays inactive.
    EXPECT_EQ(errorOf([&] { refused.Open(); }), "Typ für Feld 'CUR' ist unbekannt");
    EXPECT_FALSE(refused.Active());
}

TEST(VirtualDataSet, ReopenIsEmptyAndFieldNamesResolveAnyCase) {
    TVirtualDataSet ds;
    openWith(ds, {"a.pdf", "b.pdf"});
    // Field lookup ignores case, so both spellings give the same TField.
    TField *before = ds.FindField("filename");
    EXPECT_EQ(before, &ds.FieldByName("FileName"));
    ds.Close();
    // Reopening starts with no records but keeps the same field names.
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_NE(ds.FindField("FILENAME"), nullptr);
    EXPECT_EQ(ds.FindField("FILENAME"), ds.FindField("filename"));
    // FindField returns null for an unknown name, where FieldByName would throw.
    EXPECT_EQ(ds.FindField("missing"), nullptr);
}

TEST(VirtualDataSet, Locate) {
    struct Case {
        const char *name;
        const char *fields;
        const char *values;
        TLocateOptions options;
        std::string found;  // "" = not found
    };
    // openWith gives these rows sizes in steps of 10 in order, as the SIZE cases show: 30 for the
    // third record and 40 for the fourth.
    const std::vector<std::string> rows = {"Report.PDF", "xpdfy", "Rechnung, März.pdf", "Annual Report.pdf",
                                           "notes.txt"};
    // The cursor stands on record 2, xpdfy, before each search, and a miss leaves it there. A hit
    // anywhere, even on record 1, moves the cursor. A partial key matches anywhere in the text and
    // ignores case, so "pdf" finds Report.PDF ahead of xpdfy. With one field the whole value text
    // counts, commas included. With several fields the values split at commas, and a quoted value
    // keeps its comma.
    const Case cases[] = {
        {"exact", "FILENAME", "xpdfy", 0, "xpdfy"},
        {"exact is case-sensitive", "filename", "XPDFY", 0, ""},
        {"case-insensitive", "FILENAME", "XPDFY", loCaseInsensitive, "xpdfy"},
        {"partial key any case", "FILENAME", "pdf", loPartialKey, "Report.PDF"},
        {"name with a comma", "FILENAME", "Rechnung, März.pdf", 0, "Rechnung, März.pdf"},
        {"name with a blank", "FILENAME", "Annual Report.pdf", 0, "Annual Report.pdf"},
        {"integer partial", "SIZE", "3", loPartialKey, "Rechnung, März.pdf"},
        {"integer exact", "SIZE", "40", 0, "Annual Report.pdf"},
        {"two fields two values", "FILENAME;SIZE", "notes.txt,50", 0, "notes.txt"},
        {"two fields quoted value", "FILENAME;SIZE", "\"Rechnung, März.pdf\",30", 0, "Rechnung, März.pdf"},
        {"two fields one fails", "FILENAME;SIZE", "notes.txt,40", 0, ""},
        {"every field", "*", "xpdfy", 0, "xpdfy"},
        {"date with no date text", "DATE", "kein Datum", 0, ""},
        {"missing", "FILENAME", "none.pdf", 0, ""},
    };
    for (const Case &c : cases) {
        TVirtualDataSet ds;
        openWith(ds, rows);
        ds.SetRecNo(2);
        EXPECT_EQ(ds.Locate(c.fields, c.values, c.options), !c.found.empty()) << c.name;
        EXPECT_EQ(current(ds), c.found.empty() ? "xpdfy" : c.found) << c.name;
    }
}

TEST(VirtualDataSet, LocateOnEmptyChangesNothing) {
    TVirtualDataSet ds;
    openWith(ds, {});
    int scrolls = 0;
    ds.AfterScroll = [&](TDataSet &) { ++scrolls; };
    // On an empty dataset Locate returns false without leaving browse state or firing AfterScroll.
    EXPECT_FALSE(ds.Locate("FILENAME", "a", 0));
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(scrolls, 0);
}

TEST(VirtualDataSet, LocateKeepsACallersDisabledControls) {
    TVirtualDataSet ds;
    openWith(ds, kFive);
    TDataSource source;
    source.SetDataSet(&ds);
    CountingLink link;
    link.SetDataSource(&source);
    // The caller's DisableControls must survive Locate. Neither Locate nor Next notifies the link
    // while controls are disabled, and the final EnableControls delivers exactly one data change.
    ds.DisableControls();
    EXPECT_TRUE(ds.Locate("FILENAME", "d.pdf", 0));
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.Next();
    EXPECT_EQ(link.changed + link.scrolled, 0);
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(link.changed, 1);
    EXPECT_EQ(current(ds), "e.pdf");
}

TEST(VirtualDataSet, EnableControlsBalances) {
    TVirtualDataSet ds;
    openWith(ds, kFive);
    ds.DisableControls();
    ds.DisableControls();
    ds.EnableControls();
    // Disable calls nest, so two disables need two enables.
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
    ds.EnableControls();  // one too many does not go below zero
    EXPECT_FALSE(ds.ControlsDisabled());
    ds.DisableControls();
    // The extra enable left the count at zero, so a single disable takes effect again.
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
}

TEST(VirtualDataSet, DataLinksFollowTheDataset) {
    TVirtualDataSet ds;
    defineFileList(ds);
    TDataSource source;
    source.SetDataSet(&ds);
    CountingLink link;
    link.SetDataSource(&source);
    // Opening after the link is attached activates the link once.
    ds.Open();
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.active, 1);
    appendFile(ds, 1, "a.pdf");
    appendFile(ds, 2, "b.pdf");
    EXPECT_EQ(link.editing, 4);  // on and off per append
    ds.First();
    const int changed = link.changed;
    // Moving to the next record counts as a scroll, not as a data change.
    ds.Next();
    EXPECT_EQ(link.scrolled, 1);
    EXPECT_EQ(link.changed, changed);
    ds.Edit();
    ds.FieldByName("FILENAME").SetAsString("x");
    // Setting a field while editing sends the link at least one record change.
    EXPECT_GE(link.records, 1);
    ds.Post();
    ds.Close();
    EXPECT_FALSE(link.Active());
}

TEST(VirtualDataSet, DeleteRecordsAsOneBatch) {
    struct Case {
        const char *name;
        std::vector<int> indexes;
        std::vector<std::string> rows;
    };
    // Indexes count from 0, so {1, 4} removes b and e. Duplicates and indexes outside 0..4 are
    // dropped. Even an empty list fires AfterDelete and AfterScroll exactly once, as the checks
    // below expect.
    const Case cases[] = {
        {"records 2 and 5", {1, 4}, {"a.pdf", "c.pdf", "d.pdf"}},
        {"order does not matter", {4, 1}, {"a.pdf", "c.pdf", "d.pdf"}},
        {"a twice-given index deletes once", {1, 1}, {"a.pdf", "c.pdf", "d.pdf", "e.pdf"}},
        {"indexes outside are dropped", {-1, 2, 9}, {"a.pdf", "b.pdf", "d.pdf", "e.pdf"}},
        {"all", {0, 1, 2, 3, 4}, {}},
        {"none", {}, {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}},
    };
    for (const Case &c : cases) {
        TVirtualDataSet ds;
        openWith(ds, kFive);
        int afterDelete = 0, afterScroll = 0;
        ds.AfterDelete = [&](TDataSet &) { ++afterDelete; };
        ds.AfterScroll = [&](TDataSet &) { ++afterScroll; };
        TDeleteList list;
        for (int i : c.indexes)
            list.AddRecord(i);
        ds.DeleteRecords(list);
        EXPECT_EQ(afterDelete, 1) << c.name;
        EXPECT_EQ(afterScroll, 1) << c.name;
        EXPECT_EQ(names(ds), c.rows) << c.name;
    }
}

TEST(VirtualDataSet, DeleteRecordsPostsAPendingEditFirst) {
    TVirtualDataSet ds;
    openWith(ds, kFive);
    ds.Edit();
    ds.FieldByName("FILENAME").SetAsString("edited");
    TDeleteList list;
    list.AddRecord(4);
    ds.DeleteRecords(list);
    // The pending edit of the first record is posted before index 4 is removed.
    EXPECT_EQ(names(ds), (std::vector<std::string>{"edited", "b.pdf", "c.pdf", "d.pdf"}));
}

// A bookmark names its record, not a position: after deletes in front of it, it still names the
// same record; once its record is gone it is invalid.
TEST(VirtualDataSet, BookmarksSurviveDeletes) {
    TVirtualDataSet ds;
    openWith(ds, kFive);
    ds.SetRecNo(3);
    const TBookmark third = ds.GetBookmark();
    ds.SetRecNo(4);
    const TBookmark fourth = ds.GetBookmark();
    ds.First();
    ds.Delete();
    ASSERT_TRUE(ds.BookmarkValid(third));
    ds.GotoBookmark(third);
    EXPECT_EQ(current(ds), "c.pdf");
    // After one delete in front of it, c.pdf moves from RecNo 3 to 2, and its bookmark still finds
    // it.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.CompareBookmarks(third, fourth), -1);
    EXPECT_EQ(ds.CompareBookmarks(fourth, third), 1);
    // An empty bookmark sorts before any valid one, and two empty ones compare equal.
    EXPECT_EQ(ds.CompareBookmarks(TBookmark(), third), -1);
    EXPECT_EQ(ds.CompareBookmarks(third, TBookmark()), 1);
    EXPECT_EQ(ds.CompareBookmarks(TBookmark(), TBookmark()), 0);
    ds.Delete();  // deletes c.pdf
    EXPECT_FALSE(ds.BookmarkValid(third));
    // The dataset answers false for a bookmark whose record is gone, while the store's
    // GotoBookmark throws EBookMarkOutOfList.
    EXPECT_EQ(errorOf<EBookMarkOutOfList>([&] { ds.Provider().GotoBookmark(third); }), "Bookmark out of List");
    EXPECT_TRUE(ds.BookmarkValid(fourth));
}

TEST(VirtualDataSet, SortRecords) {
    struct Case {
        const char *field;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"FILENAME", {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}},
        {"SIZE", {"d.pdf", "b.pdf", "e.pdf", "a.pdf", "c.pdf"}},
    };
    for (const Case &c : cases) {
        TVirtualDataSet ds;
        defineFileList(ds);
        ds.Open();
        // The sizes follow the append order, so sorting by SIZE keeps d, b, e, a, c, while sorting
        // by FILENAME puts the names in alphabetical order.
        const std::pair<const char *, int> rows[] = {{"d.pdf", 1}, {"b.pdf", 2}, {"e.pdf", 3}, {"a.pdf", 4}, {"c.pdf", 5}};
        for (auto [name, size] : rows)
            appendFile(ds, size, name, size);
        ds.SetRecNo(2);
        const TField &field = ds.FieldByName(c.field);
        // The comparer receives the dataset and two stored records, and hands the single field to
        // CompareRecordField.
        ds.SortRecords([&](TVirtualDataSet &d, const TRecordData &a, const TRecordData &b) {
            return d.CompareRecordField(field, a, b);
        });
        // The cursor was on b.pdf before sorting and must still be on it afterwards.
        EXPECT_EQ(current(ds), "b.pdf") << c.field;
        EXPECT_EQ(names(ds), c.rows) << c.field;
    }
}

TEST(VirtualDataSet, CopyFromAndCopyStructure) {
    TVirtualDataSet source;
    openWith(source, {"a.pdf", "b.pdf"});
    source.Next();
    source.Edit();
    source.FieldByName("NOTE").SetAsString("memo text");
    source.Post();
    TVirtualDataSet copy;
    // CopyFrom copies only the source's current record, here b.pdf with its memo. DATE stays null,
    // and the copied definitions are not marked as required.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy.FieldByName("FILENAME").AsString(), "b.pdf");
    EXPECT_EQ(copy.FieldByName("SIZE").AsInteger(), 20);
    EXPECT_EQ(copy.FieldByName("NOTE").AsString(), "memo text");
    EXPECT_TRUE(copy.FieldByName("DATE").IsNull());
    EXPECT_FALSE(copy.FieldDefs()[0].Required);

    TVirtualDataSet withCursor;
    withCursor.FieldDefs().Add("A", ftInteger);
    withCursor.FieldDefs().Add("CUR", ftCursor);
    withCursor.FieldDefs().Add("B", ftString, 10);
    TVirtualDataSet structure;
    // CopyStructure leaves out the ftCursor field, so B moves up to index 1.
    structure.CopyStructure(&withCursor);
    ASSERT_EQ(structure.FieldDefs().Count(), 2);
    EXPECT_EQ(structure.FieldDefs()[1].Name, "B");
}

TEST(VirtualDataSet, CalculatedFields) {
    TVirtualDataSet ds;
    defineFileList(ds);
    ds.AddField(std::make_unique<TField>("ID", ftAutoInc));
    ds.AddField(std::make_unique<TField>("FILENAME", ftString, 255));
    ds.AddField(std::make_unique<TField>("SIZE", ftInteger));
    // TWICE is a calculated field that OnCalcFields fills from SIZE for each record.
    TField &twice = ds.AddField(std::make_unique<TField>("TWICE", ftInteger, 0, fkCalculated));
    ds.OnCalcFields = [&](TDataSet &d) { twice.SetAsInteger(d.FieldByName("SIZE").AsInteger() * 2); };
    ds.Open();
    appendFile(ds, 1, "a.pdf", 21);
    appendFile(ds, 2, "b.pdf", 5);
    ds.First();
    EXPECT_EQ(twice.AsInteger(), 42);
    // Locate can match a calculated field: 10 is twice the size 5 of b.pdf.
    EXPECT_TRUE(ds.Locate("TWICE", "10", 0));
    EXPECT_EQ(current(ds), "b.pdf");
}

TEST(VirtualDataSet, BlobStream) {
    TVirtualDataSet ds;
    openWith(ds, {"a.pdf"});
    TField &note = ds.FieldByName("NOTE");
    ds.Edit();
    {
        // A blob stream for writing needs edit or insert mode, and the inner scope ends it before
        // Post.
        auto blob = ds.CreateBlobStream(note, bmWrite);
        blob->WriteString("hello");
        // Seeking before the start throws, whether counted from the beginning or back from the
        // current position 5.
        EXPECT_THROW(blob->Seek(-1, platform::soBeginning), platform::EStreamError);
        EXPECT_THROW(blob->Seek(-10, platform::soCurrent), platform::EStreamError);
        // Seeking from the end moves two bytes past the five written, and the write there leaves
        // two zero bytes in the gap: hello, two zeros and '!' make 8 bytes.
        blob->Seek(2, platform::soEnd);
        blob->WriteString("!");
    }
    ds.Post();
    EXPECT_EQ(note.AsString(), std::string("hello\0\0!", 8));
    auto reader = ds.CreateBlobStream(note, bmRead);
    reader->Seek(6, platform::soBeginning);
    char buf[8] = {};
    // From offset 6 only two of the eight bytes remain, and a read at the end returns 0.
    EXPECT_EQ(reader->Read(buf, 8), 2);
    EXPECT_EQ(reader->Read(buf, 8), 0);
    // In browse state a blob stream for writing is refused with the same error as a field change.
    EXPECT_EQ(errorOf([&] { ds.CreateBlobStream(note, bmWrite); }), "Datenmenge weder im Editier- noch im Einfügemodus");
}
