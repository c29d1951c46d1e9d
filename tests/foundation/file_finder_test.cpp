/*
 * Tests the recursive folder walker TDIFileFinder against a small tree that holds hidden entries,
 * names with bytes outside ASCII, a dangling link, two link loops and a linked folder. Each test
 * sets Recurse, FolderFilter and FileFilter, calls SetSearchFolder and then calls Next until it
 * returns false, reading FileName after each true result. The expectations show that folders are
 * reported with a trailing separator and that links into folders are followed. They also show that
 * a loop is reported once but never entered, and that each folder's contents follow it directly.
 * Further tests cover restarting after the end, aborting from OnProgress, folders that vanish or
 * cannot be read, very deep trees and agreement with find -L.
 */
#include "foundation/file_finder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using foundation::TDIFileFinder;

namespace {

// root/
//   a.txt  "with blank.txt"  .hidden  "ünï cödé.txt"  "cp1252 <E4>.txt"  dangling -> missing
//   s/ c.txt  up -> ..              (a loop back to the root)
//   .dotdir/ d.txt
//   self -> .                        (a loop onto itself)
//   link/ -> s                       (a symlinked folder that is no loop)
//   empty/
class Fixture {
public:
    // Builds the tree inside a fresh temporary folder, which is removed with the fixture.
    Fixture() {
        const fs::path r = dir.path();
        // Two of these names carry bytes outside ASCII, so the walker must hand names through as
        // raw bytes.
        for (const char *name : {"a.txt", "with blank.txt", ".hidden", "\xc3\xbc" "n\xc3\xaf c\xc3\xb6" "d\xc3\xa9.txt",
                                 "cp1252 \xe4.txt"})
            testsupport::writeFile(r / name, "x");
        fs::create_directory(r / "s");
        testsupport::writeFile(r / "s" / "c.txt", "x");
        fs::create_directory(r / ".dotdir");
        testsupport::writeFile(r / ".dotdir" / "d.txt", "x");
        fs::create_directory(r / "empty");
        // Link targets are relative to the link's own folder, so "up" resolves to the root and
        // "self" to its own folder.
        fs::create_symlink("..", r / "s" / "up");
        fs::create_symlink(".", r / "self");
        fs::create_symlink("s", r / "link");
        // The target never exists, and kTopFiles expects this link to be reported as a file.
        fs::create_symlink("missing", r / "dangling");
        // The trailing slash matches the form SearchFolder returns, so relative() can cut the
        // prefix off by length.
        root = r.string() + "/";
    }
    testsupport::TempDir dir;
    std::string root;
};

// Calls Next until it returns false and collects every reported name in order.
std::vector<std::string> walk(TDIFileFinder &finder) {
    std::vector<std::string> out;
    while (finder.Next()) {
        // rfind with position 0 is a prefix test, so each reported name must begin with the search
        // folder.
        EXPECT_EQ(finder.FileName().rfind(finder.SearchFolder(), 0), 0u) << finder.FileName();
        out.push_back(finder.FileName());
    }
    return out;
}

// Cuts the root off each path by length. The set drops order and duplicates, so callers compare
// sizes separately to catch an entry that is reported twice.
std::set<std::string> relative(const std::vector<std::string> &paths, const std::string &root) {
    std::set<std::string> out;
    for (const std::string &p : paths)
        out.insert(p.substr(root.size()));
    return out;
}

// Every folder's entries follow it directly (depth first).
void expectDepthFirst(const std::vector<std::string> &paths) {
    std::vector<std::string> open;  // folders whose contents are being listed
    for (const std::string &p : paths) {
        // Closes every folder that p no longer lies inside. For example, after "s/c.txt" the entry
        // "a.txt" pops "s/".
        while (!open.empty() && p.rfind(open.back(), 0) != 0)
            open.pop_back();
        // Each earlier folder that is a prefix of p must still be open. Otherwise some unrelated
        // entry came between that folder and p.
        for (const std::string &earlier : paths) {
            if (&earlier == &p)
                break;
            if (!earlier.empty() && earlier.back() == '/' && p.rfind(earlier, 0) == 0) {
                EXPECT_TRUE(std::find(open.begin(), open.end(), earlier) != open.end())
                    << p << " is not contiguous with " << earlier;
            }
        }
        // Only folder entries end in '/', so only they open a new level.
        if (p.back() == '/')
            open.push_back(p);
    }
}

// The top level's entries that are not folders. The dangling link counts here because its target
// is missing.
const std::set<std::string> kTopFiles = {"a.txt", "with blank.txt", ".hidden",
                                         "\xc3\xbc" "n\xc3\xaf c\xc3\xb6" "d\xc3\xa9.txt", "cp1252 \xe4.txt",
                                         "dangling"};

}  // namespace

// Runs every combination of the three switches over the same tree and compares the reported set
// against a table.
TEST(TDIFileFinder, FiltersAndRecursionAsATable) {
    Fixture f;
    struct Case {
        bool recurse, folders, files;
        std::set<std::string> expected;
    };
    // Top-level folders, including the linked ones "self/" and "link/".
    std::set<std::string> topFolders = {"s/", ".dotdir/", "self/", "link/", "empty/"};
    std::set<std::string> deepFiles = kTopFiles;
    // "link/c.txt" shows that the linked folder is entered. Nothing lies below "self/" or "s/up/",
    // so the loops are not walked into.
    deepFiles.insert({"s/c.txt", ".dotdir/d.txt", "link/c.txt"});
    std::set<std::string> deepFolders = topFolders;
    // The loop links inside "s" and "link" are still reported as folders, one level down.
    deepFolders.insert({"s/up/", "link/up/"});
    std::set<std::string> everything = deepFiles;
    everything.insert(deepFolders.begin(), deepFolders.end());
    std::set<std::string> topAll = kTopFiles;
    topAll.insert(topFolders.begin(), topFolders.end());

    // With both filters off nothing is reported, even when Recurse is on.
    const Case cases[] = {
        {false, false, true, kTopFiles}, {false, true, true, topAll},  {false, true, false, topFolders},
        {true, false, true, deepFiles},  {true, true, true, everything}, {true, true, false, deepFolders},
        {false, false, false, {}},       {true, false, false, {}},
    };
    for (const Case &c : cases) {
        TDIFileFinder finder;
        finder.Recurse = c.recurse;
        finder.FolderFilter = c.folders;
        finder.FileFilter = c.files;
        finder.SetSearchFolder(f.root);
        const auto found = walk(finder);
        // Checks for duplicates: relative() collapses repeats, so a reported count above the
        // table's count means an entry came twice.
        EXPECT_EQ(found.size(), c.expected.size()) << "no entry twice";
        EXPECT_EQ(relative(found, f.root), c.expected) << c.recurse << c.folders << c.files;
        // The order check needs folder entries in the list, so it runs only when folders are
        // reported and the walk goes deep.
        if (c.recurse && c.folders)
            expectDepthFirst(found);
    }
}

TEST(TDIFileFinder, SearchFolderGetsItsSeparatorAndEmptyOrMissingFoldersYieldNothing) {
    Fixture f;
    TDIFileFinder finder;
    // The separator is added when the given path lacks one.
    finder.SetSearchFolder(f.root + "s");
    EXPECT_EQ(finder.SearchFolder(), f.root + "s/");
    EXPECT_EQ(relative(walk(finder), f.root), (std::set<std::string>{"s/c.txt"}));
    // An empty string, a missing path, a regular file and an empty folder all end on the first
    // Next.
    for (const std::string &folder : {std::string(), f.root + "missing", f.root + "a.txt", f.root + "empty"}) {
        // The same finder is reused: each SetSearchFolder starts a new walk.
        finder.SetSearchFolder(folder);
        EXPECT_FALSE(finder.Next()) << folder;
    }
}

// After Next has returned false, the next walk starts again from the search folder and finds the
// same set.
TEST(TDIFileFinder, AWalkThatEndedStartsAgain) {
    Fixture f;
    TDIFileFinder finder;
    finder.Recurse = true;
    finder.SetSearchFolder(f.root);
    const auto first = walk(finder);
    // Reaching the end leaves the search folder as it was set.
    EXPECT_EQ(finder.SearchFolder(), f.root);
    EXPECT_EQ(relative(walk(finder), f.root), relative(first, f.root));
}

TEST(TDIFileFinder, AbortInProgressEndsTheWalkAndALaterCallGoesOn) {
    Fixture f;
    TDIFileFinder finder;
    finder.Recurse = true;
    finder.FileFilter = false;  // nothing is reported, so every entry passes OnProgress
    int calls = 0;
    // The handler receives the finder as its base type. Setting Aborted on the third call makes
    // Next return false at once.
    finder.OnProgress = [&](foundation::TDICustomFileFinder &self) {
        ++calls;
        self.Aborted = calls == 3;
    };
    finder.SetSearchFolder(f.root);
    EXPECT_FALSE(finder.Next());
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(finder.Aborted);
    // The next call clears Aborted and carries on. Since the handler aborts only at exactly three
    // calls, the walk then runs to its end.
    EXPECT_FALSE(finder.Next());  // runs to the end
    EXPECT_GT(calls, 3);
    EXPECT_FALSE(finder.Aborted);
}

TEST(TDIFileFinder, AFolderThatCannotBeReadIsSkippedWithoutEndingTheWalk) {
    Fixture f;
    TDIFileFinder finder;
    finder.Recurse = true;
    finder.FolderFilter = true;
    finder.SetSearchFolder(f.root);
    std::vector<std::string> found;
    while (finder.Next()) {
        found.push_back(finder.FileName());
        // The folder was reported on entering and is read on the next call: make it vanish.
        if (finder.FileName() == f.root + ".dotdir/")
            fs::remove_all(f.root + ".dotdir");
    }
    const auto seen = relative(found, f.root);
    // The folder's contents are gone, yet the walk goes on through the other branches.
    EXPECT_EQ(seen.count(".dotdir/d.txt"), 0u);
    EXPECT_EQ(seen.count("s/c.txt"), 1u);
    EXPECT_EQ(seen.count("a.txt"), 1u);
}

TEST(TDIFileFinder, UnreadableFolderByPermissionIsSkipped) {
    // Permission bits do not bind the superuser, so the test would prove nothing there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    Fixture f;
    // With no rights at all, "s" can be neither listed nor entered.
    fs::permissions(f.root + "s", fs::perms::none);
    TDIFileFinder finder;
    finder.Recurse = true;
    finder.SetSearchFolder(f.root);
    const auto seen = relative(walk(finder), f.root);
    // The rights are restored before the checks, so the temporary folder can be removed
    // afterwards.
    fs::permissions(f.root + "s", fs::perms::owner_all);
    EXPECT_EQ(seen.count("s/c.txt"), 0u);
    // "link" points at "s", so it is unreadable as well.
    EXPECT_EQ(seen.count("link/c.txt"), 0u);
    EXPECT_EQ(seen.count("a.txt"), 1u);
}

TEST(TDIFileFinder, DeepTreesNeedNoOpenDescriptors) {
    testsupport::TempDir dir;
    fs::path p = dir.path();
    // Deeper than a small descriptor limit would allow with one open folder per level.
    for (int i = 0; i < 300; ++i)
        p /= "d";
    fs::create_directories(p);
    testsupport::writeFile(p / "leaf.txt", "x");
    TDIFileFinder finder;
    finder.Recurse = true;
    finder.SetSearchFolder(dir.path().string());
    std::vector<std::string> found = walk(finder);
    // With the default switches folders are not reported, so the leaf file is the only entry.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (p / "leaf.txt").string());
}

// Compares a full walk with folders reported against the list that find -L produces for a system
// header tree. The test is skipped when the tree or the tool is absent.
TEST(TDIFileFinder, SameEntriesAsFindFollowingLinks) {
    const std::string tree = "/usr/include/linux";
    if (!fs::is_directory(tree) || !testsupport::haveTool("find"))
        GTEST_SKIP() << "no " << tree;
    testsupport::TempDir out;
    const std::string listing = (out / "find.txt").string();
    // -mindepth 1 leaves out the tree itself. Folders are printed with a trailing '/' to match the
    // finder's form, and errors are thrown away.
    ASSERT_EQ(testsupport::runCommand("find -L " + tree + " -mindepth 1 -type d -printf '%p/\\n' -o -printf '%p\\n' > " +
                                      listing + " 2>/dev/null"),
              0);
    std::set<std::string> expected;
    const std::string text = testsupport::readFile(listing);
    // Splits the listing at newlines, one entry per line.
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        expected.insert(text.substr(start, end - start));
    }
    TDIFileFinder finder;
    finder.Recurse = true;
    finder.FolderFilter = true;
    // The tree is given without a trailing slash. SetSearchFolder adds one, so reported paths take
    // the same "tree/..." form that find prints.
    finder.SetSearchFolder(tree);
    const auto found = walk(finder);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size());
    // Beyond matching the set, the walk must also list each folder's contents directly after the
    // folder.
    expectDepthFirst(found);
}
