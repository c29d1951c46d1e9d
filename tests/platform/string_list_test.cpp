/*
 * Tests TStringList: text split at CR, LF or CRLF and written back with CRLF, and quoted comma
 * text. It covers sorted mode with its duplicate policies and language-aware ordering, index
 * errors, and name=value access. It also covers the freeing of attached objects, change events
 * bracketed by BeginUpdate/EndUpdate, CustomSort with any comparison, and files saved as UTF-8 and
 * loaded from UTF-8 or cp1252 bytes.
 */
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/string_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
std::vector<std::string> lines(const TStringList &l) { return l.ToVector(); }

// Raises the shared counter when built and lowers it when destroyed, so `alive` tells how many
// instances exist.
struct Counted : TObject {
    explicit Counted(int &alive) : alive_(alive) { ++alive_; }
    ~Counted() override { --alive_; }
    int &alive_;
};
}  // namespace

TEST(StringList, TextSplitsAtAnyLineBreakAndWritesCrLf) {
    TStringList l;
    // The "\r\n\r\n" yields one empty line between d and e. Text ends every line, the last one
    // included, with CRLF.
    l.SetText("a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    // The NUL ends the text, so the "z" after it never becomes a line.
    l.SetText(std::string("x\ny\0z", 5));
    EXPECT_EQ(lines(l), (std::vector<std::string>{"x", "y"}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, CommaTextRoundTrips) {
    struct Case {
        std::vector<std::string> items;
        std::string text;
    };
    // Items holding blanks, quotes or commas are quoted, with inner quotes doubled. An empty item
    // between others stays unquoted ("x,,y"), but a lone empty item is written as a pair of quotes
    // so it survives the round trip.
    const Case cases[] = {
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{""}, "\"\""},
        {{"x", "", "y"}, "x,,y"},
        {{"1,2"}, "\"1,2\""},
    };
    for (const Case &c : cases) {
        TStringList l;
        for (const auto &s : c.items)
            l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(lines(back), c.items) << c.text;
    }
}

TEST(StringList, SetCommaTextSplitsAtBlanksAndTrailingComma) {
    TStringList l;
    // Unquoted blanks split like commas, leading blanks are skipped, "c " loses its blank, and the
    // trailing comma adds an empty last item.
    l.SetCommaText("  a b,  c ,");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "b", "c", ""}));
    // A quote that never closes takes the rest of the text as one item.
    l.SetCommaText("\"open");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"open"}));
}

TEST(StringList, SortedModeAndDuplicates) {
    TStringList l;
    l.SetSorted(true);
    // "apple" matches "Apple" without regard to case and is dropped. "äpfel" comes first because
    // its base letters a-p-f sort before a-p-p.
    for (const char *s : {"pear", "Apple", "äpfel", "zebra", "apple"})
        l.Add(s);
    // Ignored duplicate (case-insensitive by default); ä sorts with a.
    EXPECT_EQ(lines(l), (std::vector<std::string>{"äpfel", "Apple", "pear", "zebra"}));
    EXPECT_EQ(l.IndexOf("PEAR"), 2);
    EXPECT_EQ(l.IndexOf("apple"), 1);
    EXPECT_EQ(l.IndexOf("plum"), -1);
    // A sorted list refuses placement by index, both inserting and overwriting.
    EXPECT_THROW(l.Insert(0, "x"), EListError);
    EXPECT_THROW(l.SetString(0, "x"), EListError);
    l.SetDuplicates(dupError);
    // Under dupError, adding a string already present raises instead of being ignored.
    EXPECT_THROW(l.Add("zebra"), EListError);
    l.SetDuplicates(dupAccept);
    // Under dupAccept, the case-insensitive duplicate is kept, making five items.
    l.Add("ZEBRA");
    EXPECT_EQ(l.Count(), 5);
}

TEST(StringList, CaseSensitiveOrdersLowerCaseFirst) {
    TStringList l;
    l.SetCaseSensitive(true);
    l.SetSorted(true);
    l.SetDuplicates(dupAccept);
    for (const char *s : {"B", "a", "A", "b", "10", "9", "_x"})
        l.Add(s);
    // In case-sensitive order, punctuation comes before digits and digits before letters. Digits
    // compare as characters, so "10" precedes "9", and each lower-case letter precedes its
    // upper-case form.
    EXPECT_EQ(lines(l), (std::vector<std::string>{"_x", "10", "9", "a", "A", "b", "B"}));
    // The search is case-sensitive too, so "A" is found at 4, not "a" at 3.
    EXPECT_EQ(l.IndexOf("A"), 4);
}

TEST(StringList, IndexErrorsCarryTheIndex) {
    TStringList l;
    l.Add("a");
    try {
        (void)l.Strings(3);
        FAIL();
    } catch (const EListError &e) {
        // The message carries the requested index, 3.
        EXPECT_EQ(e.Message(), "Der Index der Liste überschreitet das Maximum (3)");
    }
    EXPECT_THROW(l.Delete(-1), EListError);
}

TEST(StringList, NameValueAccess) {
    TStringList l;
    // The four lines are "Key=1", "noseparator", "other=a=b" and "=empty". Names match without
    // regard to case, and a value is everything after the first '='.
    l.SetText("Key=1\nnoseparator\nother=a=b\n=empty");
    EXPECT_EQ(l.Values("key"), "1");
    EXPECT_EQ(l.Values("other"), "a=b");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.Names(1), "");
    EXPECT_EQ(l.ValueFromIndex(1), "oseparator");  // empty name: the first character is dropped
    EXPECT_EQ(l.ValueFromIndex(2), "a=b");
    // Setting a value rewrites the whole line, so the name takes the spelling given ("KEY").
    l.SetValues("KEY", "2");
    EXPECT_EQ(l.Strings(0), "KEY=2");
    l.SetValues("new", "v");
    EXPECT_EQ(l.Strings(l.Count() - 1), "new=v");
    // An empty value removes the line instead of leaving "key=".
    l.SetValues("key", "");
    EXPECT_EQ(l.IndexOfName("key"), -1);
}

TEST(StringList, ObjectsAreFreedOnlyWhenOwned) {
    int alive = 0;
    auto kept = std::make_unique<Counted>(alive);
    {
        TStringList l;
        // The list does not own the object, so neither Delete nor the list's destruction frees it;
        // alive stays 1.
        l.AddObject("a", kept.get());
        l.Delete(0);
    }
    EXPECT_EQ(alive, 1);
    {
        TStringList l;
        l.SetOwnsObjects(true);
        // Owned objects: Delete frees "a", leaving kept plus "b" (2), and the list's destruction
        // frees "b" (back to 1).
        l.AddObject("a", new Counted(alive));
        l.AddObject("b", new Counted(alive));
        l.Delete(0);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
}

TEST(StringList, ChangeNotificationsOncePerUpdate) {
    TStringList l;
    int changing = 0, changed = 0;
    l.OnChanging = [&](TStringList &) { ++changing; };
    l.OnChange = [&](TStringList &) { ++changed; };
    l.Add("a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Inside the update bracket, the two Adds raise OnChanging and OnChange once each, not twice.
    l.BeginUpdate();
    l.Add("b");
    l.Add("c");
    l.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
}

TEST(StringList, CustomSortSurvivesAnInconsistentComparison) {
    TStringList l;
    for (int i = 0; i < 50; ++i)
        l.Add(std::to_string(i));
    // A comparison that always answers -1 is inconsistent; the sort must still end and keep all 50
    // items.
    l.CustomSort([](TStringList &, int, int) { return -1; });
    EXPECT_EQ(l.Count(), 50);
    // Returning b minus a numerically sorts descending, so "49" comes first and "0" last.
    l.CustomSort([](TStringList &list, int a, int b) {
        return std::stoi(list[b]) - std::stoi(list[a]);
    });
    EXPECT_EQ(l[0], "49");
    EXPECT_EQ(l[49], "0");
}

TEST(StringList, FilesAreUtf8WithCrLfAndReadWindows1252Bytes) {
    testsupport::TempDir dir;
    TStringList l;
    l.Add("Größe");
    l.Add("second");
    l.SaveToFile(dir / "out.txt");
    EXPECT_EQ(testsupport::readFile(dir / "out.txt"), "Größe\r\nsecond\r\n");

    // Bytes that are not valid UTF-8 are read as cp1252 and become the expected "Größe" and "€ 5".
    // A BOM that is not at the start of the file stays as text.
    testsupport::writeFile(dir / "old.txt", "Gr\xF6\xDF" "e\r\n\x80 5\n\xEF\xBB\xBF");
    TStringList in;
    in.LoadFromFile(dir / "old.txt");
    EXPECT_EQ(lines(in), (std::vector<std::string>{"Größe", "€ 5", "\xEF\xBB\xBF"}));

    // A BOM at the very start is dropped.
    testsupport::writeFile(dir / "bom.txt", "\xEF\xBB\xBFok\n");
    in.LoadFromFile(dir / "bom.txt");
    EXPECT_EQ(lines(in), (std::vector<std::string>{"ok"}));
    EXPECT_THROW(in.LoadFromFile(dir / "missing.txt"), EFOpenError);
}
