/*
 * Checks TFastIniFile, an INI store that loads its file at the first lookup, matches sections and
 * keys without regard to case, and on save rewrites only the lines it changed, writing every line
 * with CR LF. Most tests write a file into a TempDir and open the store in a block, because
 * leaving the block saves pending changes; they then compare the bytes on disk. Other tests cover
 * the key indexes for long sections, integer and boolean parsing, retries on a locked file under a
 * ManualClock, failed saves under injected errors, symlinks, and refusal of writes that would add
 * or alter other lines.
 */
#include "foundation/fast_ini_file.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/file_fault.h"
#include "platform/file_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using foundation::TFastIniFile;
namespace fs = std::filesystem;

namespace {

// Splits on CR LF only, so a lone LF left in a saved file stays inside a line and the comparison
// fails. A last line without CR LF trips the EXPECT.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Builds expected file text with each line ended by CR LF, as the store writes it.
std::string lines(std::initializer_list<const char *> ls) {
    std::string out;
    for (const char *l : ls)
        out.append(l).append("\r\n");
    return out;
}

// A save that replaces the file gives it a new inode, so an unchanged inode shows no save took
// place.
ino_t inodeOf(const fs::path &p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

}  // namespace

// A file from the Windows days: Windows-1252 bytes, comments, odd lines, mixed line ends.
TEST(TFastIniFile, RoundTripChangesOnlyTheWrittenLines) {
    testsupport::TempDir dir;
    const fs::path file = dir / "UserMode.INI";
    const std::vector<std::string> original = {
        "; Einstellungen f\xfcr Orvik",                // cp1252 ü in a comment
        "[MODE]",
        "Orvik.Left=10",
        "  Stra\xdf" "e  =  K\xf6ln  ; Ort",           // cp1252 ß and ö, blanks, comment
        "=nameless",
        "a line without equals sign",
        "Orvik.Top = 20",
        "",
        "; trailing comment of MODE",
        "",
        "[\xc4rger]",                                   // cp1252 Ä in a header
        "Key=\xe9t\xe9",
        "\tTabbed=1",
    };
    std::string text;
    for (std::size_t i = 0; i < original.size(); ++i)
        text += original[i] + (i % 3 == 0 ? "\n" : "\r\n");
    testsupport::writeFile(file, text);

    {
        TFastIniFile ini(file);
        // Lookups pass (and parse) every line of both sections.
        EXPECT_EQ(ini.ReadString("mode", "stra\xdf" "e", ""), "K\xc3\xb6ln");
        EXPECT_EQ(ini.ReadString("\xe4rger", "missing", "d"), "d");
        EXPECT_EQ(ini.ReadString("\xc3\xa4rger", "KEY", ""), "\xc3\xa9t\xc3\xa9");  // UTF-8 name finds the cp1252 one
        ini.WriteString("MODE", "Orvik.Top", "25");
        ini.WriteString("MODE", "Orvik.Width", "300");
        ini.WriteString("New", "A", "1");
        ini.UpdateFile();
    }
    std::vector<std::string> expected = original;
    // A rewritten line loses its blanks around the equals sign and becomes name=value.
    expected[6] = "Orvik.Top=25";
    // A new key goes right after the section's last key line, here Orvik.Top at index 6. It
    // therefore lands before the blank line and the trailing comment of MODE.
    expected.insert(expected.begin() + 7, "Orvik.Width=300");
    // A new section is appended after one blank line, because the file's last line was not blank.
    for (const char *added : {"", "[New]", "A=1"})
        expected.push_back(added);
    EXPECT_EQ(splitLines(testsupport::readFile(file)), expected);
}

TEST(TFastIniFile, WritingIntoAMissingFileCreatesItWithoutABlankLineFirst) {
    testsupport::TempDir dir;
    const fs::path file = dir / "sub" / "folder" / "UserMode.INI";
    {
        TFastIniFile ini(file);
        ini.WriteInteger("MODE", "A", 5);
    }
    // Missing parent folders are created, and the new file begins with the header.
    EXPECT_EQ(testsupport::readFile(file), "[MODE]\r\nA=5\r\n");
}

TEST(TFastIniFile, ANewSectionGetsABlankLineAfterANonBlankLastLine) {
    struct Case {
        std::string before, after;
    };
    // First case: the file has no final line end, so CR LF is supplied before the blank line.
    // Second: an existing blank last line is reused, not doubled. Third: an empty file gets no
    // blank line at all.
    const Case cases[] = {
        {"[A]\r\nx=1", lines({"[A]", "x=1", "", "[B]", "k=v"})},
        {"[A]\r\nx=1\r\n\r\n", lines({"[A]", "x=1", "", "[B]", "k=v"})},
        {"", lines({"[B]", "k=v"})},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "x.ini", c.before);
        {
            TFastIniFile ini(dir / "x.ini");
            ini.WriteString("B", "k", "v");
        }
        EXPECT_EQ(testsupport::readFile(dir / "x.ini"), c.after) << c.before;
    }
}

TEST(TFastIniFile, InlineCommentsAreStrippedOnReadAndKeepTheirColumnOnWrite) {
    struct Case {
        const char *line;
        const char *read;
        const char *write;
        const char *written;
    };
    // The comment keeps its distance from the value's start. In the first case ; sits 5 columns
    // after x, so after A=z it lands at column 2 + 5 = 7, four blanks after z. A value reaching
    // past that column gets a single blank. A semicolon inside quotes is part of the value.
    const Case cases[] = {
        {"  A  =  x y  ; note", "x y", "z", "A=z    ; note"},
        {"  A  =  x y  ; note", "x y", "long value", "A=long value ; note"},
        {"A=\"a;b\" ; c", "\"a;b\"", "\"q\"", "A=\"q\"   ; c"},
        {"A=plain", "plain", "other", "A=other"},
        {"A=", "", "v", "A=v"},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "x.ini", std::string("[MODE]\r\n") + c.line + "\r\n");
        {
            TFastIniFile ini(dir / "x.ini");
            EXPECT_EQ(ini.ReadString("MODE", "A", "?"), c.read) << c.line;
            ini.WriteString("MODE", "A", c.write);
            EXPECT_EQ(ini.ReadString("MODE", "A", "?"), c.write) << c.line;
        }
        EXPECT_EQ(testsupport::readFile(dir / "x.ini"), std::string("[MODE]\r\n") + c.written + "\r\n") << c.line;
    }
}

TEST(TFastIniFile, ALongCommentIsKeptWhole) {
    testsupport::TempDir dir;
    // A comment of 401 bytes must come back whole after the value beside it is rewritten.
    const std::string comment = ";" + std::string(400, 'c');
    testsupport::writeFile(dir / "x.ini", "[M]\r\nA=1 " + comment + "\r\n");
    {
        TFastIniFile ini(dir / "x.ini");
        ini.WriteString("M", "A", "2");
    }
    EXPECT_EQ(testsupport::readFile(dir / "x.ini"), "[M]\r\nA=2 " + comment + "\r\n");
}

TEST(TFastIniFile, WritingTheStoredValueAgainDoesNotRewriteTheFile) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "x.ini", "[MODE]\r\nA=5 ; five\r\nB=\xe4\r\n");
    const ino_t before = inodeOf(dir / "x.ini");
    {
        TFastIniFile ini(dir / "x.ini");
        // The stored 5 matches once its comment is cut, and the UTF-8 ä matches the cp1252 byte,
        // so neither write marks the store modified.
        ini.WriteInteger("MODE", "A", 5);
        ini.WriteString("mode", "b", "\xc3\xa4");  // the cp1252 value, given as UTF-8
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(inodeOf(dir / "x.ini"), before);  // a save would have replaced the file
}

TEST(TFastIniFile, IntegersAndBooleansAsTheClassLibraryReadsThem) {
    struct Case {
        const char *stored;
        int integer;
        bool boolean;
    };
    // Accepted: hex with 0x, 0X or $, and a leading sign. Empty text, trailing letters, a bare 0x
    // and values outside int return the default -1, so 0xFFFFFFFF does not wrap, while -2147483648
    // still fits. Only "0" reads as false here.
    const Case cases[] = {
        {"0x1F", 31, true}, {"0X1f", 31, true},   {"$1F", 31, true},     {"-7", -7, true},
        {"+3", 3, true},    {"0", 0, false},      {"abc", -1, true},     {"0x", -1, true},
        {"", -1, true},     {"12abc", -1, true},  {"99999999999", -1, true}, {"0xFFFFFFFF", -1, true},
        {"-2147483648", -2147483647 - 1, true},   {"2147483648", -1, true},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "x.ini", std::string("[M]\r\nK=") + c.stored + "\r\n");
        TFastIniFile ini(dir / "x.ini");
        EXPECT_EQ(ini.ReadInteger("M", "K", -1), c.integer) << c.stored;
        EXPECT_EQ(ini.ReadBool("M", "K", true), c.boolean) << c.stored;
    }
    testsupport::TempDir dir;
    TFastIniFile ini(dir / "x.ini");
    // Booleans are written as 1 and 0, integers in decimal.
    ini.WriteBool("M", "T", true);
    ini.WriteBool("M", "F", false);
    ini.WriteInteger("M", "N", -12);
    EXPECT_EQ(ini.ReadString("M", "T", ""), "1");
    EXPECT_EQ(ini.ReadString("M", "F", ""), "0");
    EXPECT_EQ(ini.ReadString("M", "N", ""), "-12");
}

TEST(TFastIniFile, ListsSectionsKeysAndValuesInFileOrder) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "x.ini", lines({"[A]", "k1=1", "; c", "plain", "k2 = two ; c", "[B]", "[A]", "k3=3"}));
    TFastIniFile ini(dir / "x.ini");
    platform::TStringList list;
    ini.ReadSections(list);
    // Duplicate section headers are listed each time, in file order.
    EXPECT_EQ(list.Text(), lines({"A", "B", "A"}));
    // ReadSection empties the list before filling it, so a section with no keys leaves it empty.
    ini.ReadSection("B", list);
    EXPECT_EQ(list.Count(), 0);
    ini.ReadSection("a", list);  // duplicate sections: the later one answers
    // Only the later A's keys appear; k1 and k2 of the earlier A are not merged in.
    EXPECT_EQ(list.Text(), lines({"k3"}));
    ini.ReadSectionValues("missing", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TFastIniFile, EraseSectionLeavesTheCommentBlockOfTheNextSection) {
    struct Case {
        std::string before, erase, after;
    };
    // The removed range takes the erased section's keys and, as the first and third cases show, a
    // comment is kept only where at most one blank line separates it from the next header. Erasing
    // the last section keeps one blank line after A.
    const Case cases[] = {
        {lines({"[A]", "x=1", "", "; about B", "", "[B]", "y=2"}), "A", lines({"; about B", "", "[B]", "y=2"})},
        {lines({"[A]", "x=1", "; about B", "[B]"}), "A", lines({"; about B", "[B]"})},
        {lines({"[A]", "x=1", "; c", "", "", "[B]"}), "A", lines({"[B]"})},
        {lines({"[A]", "x=1", "", "[B]", "y=2", ""}), "B", lines({"[A]", "x=1", ""})},
        {lines({"[A]", "x=1"}), "missing", lines({"[A]", "x=1"})},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "x.ini", c.before);
        {
            TFastIniFile ini(dir / "x.ini");
            ini.EraseSection(c.erase);
            // Even erasing a missing section sets Modified, though the file's bytes stay the same.
            EXPECT_TRUE(ini.Modified());
        }
        EXPECT_EQ(testsupport::readFile(dir / "x.ini"), c.after) << c.before;
    }
}

TEST(TFastIniFile, DeleteKeyAndEmptyIdentWrites) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "x.ini", lines({"[A]", "x=1", "y=2", "[B]", "z=3"}));
    {
        TFastIniFile ini(dir / "x.ini");
        // Deleting a key that does not exist leaves the store unmodified.
        ini.DeleteKey("A", "missing");
        EXPECT_FALSE(ini.Modified());
        // Key names match without regard to case, so X deletes x.
        ini.DeleteKey("A", "X");
        EXPECT_EQ(ini.ReadString("B", "z", ""), "3");
        // An empty name with a value writes nothing. An empty name with an empty value erases the
        // whole section, y=2 included.
        ini.WriteString("B", "", "ignored");
        ini.WriteString("A", "", "");  // erases the section
    }
    EXPECT_EQ(testsupport::readFile(dir / "x.ini"), lines({"[B]", "z=3"}));
}

TEST(TFastIniFile, ACharacterZeroEndsTheText) {
    testsupport::TempDir dir;
    // The explicit length of 22 keeps the NUL in the text. Everything after it, z=3 included, is
    // ignored.
    testsupport::writeFile(dir / "x.ini", std::string("[A]\r\nx=1\r\ny=2\0\r\nz=3\r\n", 22));
    TFastIniFile ini(dir / "x.ini");
    EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
    EXPECT_EQ(ini.ReadString("A", "z", "none"), "none");
}

// Above 249 other lines per section the store looks keys up through per-section indexes; the
// answers must be the same as the linear search, also after lines moved.
TEST(TFastIniFile, KeyIndexesGiveTheSameAnswersAsTheLinearSearch) {
    // With 5 keys per section the linear search serves; with 400 keys a section exceeds 249 other
    // lines and the indexes are used.
    for (const int keysPerSection : {5, 400}) {
        testsupport::TempDir dir;
        std::string text;
        for (const char *section : {"S0", "S1", "S2"}) {
            text += std::string("[") + section + "]\r\n";
            for (int k = 0; k < keysPerSection; ++k)
                text += "k" + std::to_string(k) + "=" + section + "." + std::to_string(k) + "\r\n";
            text += "dup=first\r\ndup=second\r\n; end\r\n\r\n";
        }
        testsupport::writeFile(dir / "x.ini", text);
        TFastIniFile ini(dir / "x.ini");
        // Of two equal keys the first answers, with or without the index.
        EXPECT_EQ(ini.ReadString("S1", "dup", ""), "first") << keysPerSection;
        EXPECT_EQ(ini.ReadString("S2", "K3", ""), "S2.3");
        EXPECT_EQ(ini.Lines().IndexKeys(), keysPerSection > 249);
        ini.WriteString("S0", "new", "n");  // moves every line of S1 and S2
        ini.DeleteKey("S1", "k1");          // moves S1's later lines and S2
        EXPECT_EQ(ini.ReadString("S1", "k1", "gone"), "gone");
        EXPECT_EQ(ini.ReadString("S1", "k2", ""), "S1.2");
        EXPECT_EQ(ini.ReadString("S2", "k4", ""), "S2.4");
        EXPECT_EQ(ini.ReadString("S0", "new", ""), "n");
        ini.WriteString("S1", "k2", "changed");
        ini.EraseSection("S0");
        EXPECT_EQ(ini.ReadString("S1", "k2", ""), "changed");
        EXPECT_EQ(ini.ReadString("S2", "dup", ""), "first");
        EXPECT_EQ(ini.ReadString("S0", "k0", "gone"), "gone");
        ini.UpdateFile();
        TFastIniFile again(dir / "x.ini");
        EXPECT_EQ(again.ReadString("S1", "k2", ""), "changed");
        EXPECT_EQ(again.ReadString("S2", "k4", ""), "S2.4");
    }
}

// Another handle holds the file with exclusive sharing, so every attempt to open it fails.
TEST(TFastIniFile, AFileLockedTooLongFailsTheLoadWithItsMessage) {
    platform::ManualClock manual;
    platform::ScopedClock scope(manual);
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "x.ini", "[A]\r\nx=1\r\n");
    platform::TFileStream holder(dir / "x.ini", platform::fmOpenReadWrite | platform::fmShareExclusive);
    // The constructor does not open the file; the load and its exception come at the first lookup.
    TFastIniFile ini(dir / "x.ini");
    try {
        ini.ReadString("A", "x", "");
        FAIL() << "no exception";
    } catch (const platform::EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Datei " + (dir / "x.ini").string() + " kann nicht ge\xc3\xb6" "ffnet werden");
    }
    // The load retries for about ten seconds on the manual clock, so the test does not wait in
    // real time.
    EXPECT_GT(manual.elapsed(), std::chrono::milliseconds(10000));
    EXPECT_LT(manual.elapsed(), std::chrono::milliseconds(10100));
}

TEST(TFastIniFile, AFailedSaveLeavesTheOldFileWholeAndNoScratchFiles) {
    platform::ManualClock manual;
    platform::ScopedClock scope(manual);
    // Each pass makes one step of the save fail with ENOSPC: creating, writing or renaming the new
    // file.
    for (const platform::FileOp op : {platform::FileOp::Create, platform::FileOp::Write, platform::FileOp::Rename}) {
        testsupport::TempDir dir;
        const std::string before = "[A]\r\nx=1\r\n";
        testsupport::writeFile(dir / "x.ini", before);
        platform::ScopedFileFault fault(platform::FailTimes(dir / "x.ini", -1, {op}, ENOSPC));
        TFastIniFile ini(dir / "x.ini");
        ini.WriteString("A", "x", "2");
        EXPECT_THROW(ini.UpdateFile(), platform::EFCreateError);
        // Clear runs before the check and before the end of scope, which in the other tests writes
        // pending changes.
        ini.Clear();
        EXPECT_EQ(testsupport::readFile(dir / "x.ini"), before);
        // Only x.ini remains, so the partly written new file was removed.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(TFastIniFile, ASymlinkedFileStaysALink) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "real.ini", "[A]\r\n");
    // The link target is relative to the link's folder.
    fs::create_symlink("real.ini", dir / "x.ini");
    {
        TFastIniFile ini(dir / "x.ini");
        ini.WriteString("A", "k", "v");
    }
    // The save writes through the link into real.ini and leaves x.ini a link.
    EXPECT_TRUE(fs::is_symlink(dir / "x.ini"));
    EXPECT_EQ(testsupport::readFile(dir / "real.ini"), "[A]\r\nk=v\r\n");
}

TEST(TFastIniFile, WritesThatWouldChangeOtherLinesAreRefused) {
    struct Case {
        std::string section, ident, value;
    };
    // Refused: a line break or NUL in any part, an equals sign in a key, a key that would read as
    // a comment once trimmed, and a key that looks like a header.
    const Case cases[] = {
        {"MODE", "A", "x\r\nB=injected"}, {"MODE", "A", std::string("x\0y", 3)}, {"MODE", "A", "x\ny"},
        {"MO\nDE", "A", "x"},             {"MODE", "A\r\nB", "x"},                 {"MODE", "A=B", "x"},
        {"MODE", " ;A", "x"},             {"MODE", "[A]", "x"},
    };
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "x.ini", "[MODE]\r\nA=1\r\n");
        TFastIniFile ini(dir / "x.ini");
        EXPECT_THROW(ini.WriteString(c.section, c.ident, c.value), platform::EArgumentError) << c.ident << c.value;
        // A refused write changes nothing, so Modified stays false.
        EXPECT_FALSE(ini.Modified());
    }
}

// Real files of this system's kind shipped by Debian packages: reading every key of every
// section parses every line, and a save after adding a section must still give back each of
// their lines byte for byte.
TEST(TFastIniFile, RealFilesSurviveReadingEveryKeyAndAnAddedSection) {
    int checked = 0;
    for (const char *candidate : {"/usr/share/applications/vim.desktop", "/usr/share/applications/python3.11.desktop",
                                  "/etc/mke2fs.conf", "/etc/appstream.conf", "/etc/pip.conf"}) {
        // Files that are not installed are skipped; when none are found, the test is skipped.
        if (!fs::is_regular_file(candidate))
            continue;
        ++checked;
        testsupport::TempDir dir;
        const std::string original = testsupport::readFile(candidate);
        testsupport::writeFile(dir / "x.ini", original);
        {
            TFastIniFile ini(dir / "x.ini");
            platform::TStringList sections, keys;
            ini.ReadSections(sections);
            for (int s = 0; s < sections.Count(); ++s) {
                ini.ReadSection(sections[s], keys);
                for (int k = 0; k < keys.Count(); ++k)
                    ini.ReadString(sections[s], keys[k], "");
            }
            ini.WriteString("OrvikTest", "k", "v");
        }
        std::string expected;
        std::size_t pos = 0;
        // Each LF-ended line becomes CR LF, and a last line without LF gets CR LF too.
        while (pos < original.size()) {
            const std::size_t end = std::min(original.find('\n', pos), original.size());
            expected += original.substr(pos, end - pos) + "\r\n";
            pos = end + 1;
        }
        // A blank line goes before the new section unless the file was empty or already ended with
        // a blank line.
        expected += (original.empty() || original.ends_with("\n\n") ? "" : "\r\n");
        expected += "[OrvikTest]\r\nk=v\r\n";
        EXPECT_EQ(testsupport::readFile(dir / "x.ini"), expected) << candidate;
    }
    if (checked == 0)
        GTEST_SKIP() << "no INI-style files installed";
}
