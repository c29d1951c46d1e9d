/*
 * Tests the path-string helpers, DOS-style mask matching, existence and size checks, and folder
 * creation and deletion against a real temporary directory, plus the getters for the temp,
 * client-root and app folders. ScopedFileFault injects errno values into chosen file operations,
 * so error paths run without real permission problems. ManualClock with ScopedClock makes sleeps
 * virtual, so waits can be counted and timed exactly. Tests that change process-wide state, such
 * as the current directory or environment variables, restore it before they end or do it only in a
 * death-test child.
 */
#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/file_fault.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace foundation;
using platform::FileOp;
using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {
// The tested helpers take std::string, so every path built with operator/ goes through this.
std::string str(const std::filesystem::path &p) { return p.string(); }
}  // namespace

// Each row names a helper, an input and the expected output. IncludeBackslash leaves "" empty,
// while AddBackslash turns it into "/". ExcludeBackslash drops one trailing slash only, so "/a//"
// gives "/a/", and it leaves a lone "/" alone. StripFileExt removes only the last extension, so
// "x.tar.gz" gives "x.tar". It ignores dots in folder names and leading dots such as ".bashrc".
TEST(PathForms, Cases) {
    struct Case {
        std::string (*fn)(const std::string &);
        const char *in, *out;
    };
    const Case cases[] = {
        {IncludeBackslash, "", ""},         {IncludeBackslash, "/a", "/a/"},   {IncludeBackslash, "/a/", "/a/"},
        {IncludeBackslash, "C", "C/"},      {IncludeBackslash, "x:", "x:/"},   {AddBackslash, "", "/"},
        {AddBackslash, "a", "a/"},          {AddBackslash, "a/", "a/"},        {ExcludeBackslash, "/a/", "/a"},
        {ExcludeBackslash, "/a//", "/a/"},  {ExcludeBackslash, "/", "/"},      {ExcludeBackslash, "a", "a"},
        {StripFileExt, "/d/x.tar.gz", "/d/x.tar"}, {StripFileExt, "/d.e/x", "/d.e/x"},
        {StripFileExt, "/d/.bashrc", "/d/.bashrc"}, {StripFileExt, "x.", "x"}, {StripFileExt, "x.pdf", "x"},
    };
    // Streaming the input after the check makes a failing row name itself in the output.
    for (const Case &c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

// "*.*" also matches names with no dot, case is ignored even for non-ASCII letters such as Ä, "?"
// stands for exactly one character, and "readme.*" accepts a bare "readme".
TEST(MatchesMask, WindowsWildcards) {
    struct Case {
        const char *name, *mask;
        bool match;
    };
    const Case cases[] = {
        {"noext", "*.*", true},  {"a.txt", "*.*", true},   {"A.TXT", "*.txt", true}, {"a.txt.bak", "*.txt", false},
        {"Ä.pdf", "ä.PDF", true}, {"ab", "a?", true},      {"abc", "a?", false},     {"readme", "readme.*", true},
        {"x.jpg", "*", true},    {"page12.jpg", "page*.jpg", true}, {"page.jpeg", "page*.jpg", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// Makes one entry of each kind and checks that links count as their targets. Broken links, FIFOs,
// missing paths and paths that pass through a file are neither a file nor a folder.
TEST(SafeFileExists, LinuxMeaning) {
    TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "file", dir / "link");
    std::filesystem::create_symlink(dir / "gone", dir / "broken");
    std::filesystem::create_directory_symlink(dir / "folder", dir / "dirlink");
    // The later rows depend on the FIFO, so a failed mkfifo stops the test here instead of giving
    // misleading failures.
    ASSERT_EQ(::mkfifo(str(dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char *name;
        bool file, folder;
    };
    const Case cases[] = {
        {"file", true, false},    {"folder", false, true}, {"link", true, false},  {"broken", false, false},
        {"dirlink", false, true}, {"fifo", false, false},  {"missing", false, false},
        {"missing/child", false, false}, {"file/child", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SafeFileExists(str(dir / c.name)), c.file) << c.name;
        EXPECT_EQ(SafeDirectoryExists(str(dir / c.name)), c.folder) << c.name;
    }
    EXPECT_FALSE(SafeFileExists(""));
    // A 5000-character name must give false rather than throw.
    EXPECT_FALSE(SafeFileExists(str(dir / std::string(5000, 'x'))));
}

// Every Stat fails with EACCES, yet the file is still found and a missing name is still reported
// absent, so the answer has to come from another lookup.
TEST(SafeFileExists, UnexpectedErrorsFallBackToASearch) {
    TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    const platform::ScopedFileFault denied([](FileOp op, const std::filesystem::path &) {
        // The hook returns the errno to inject; 0 lets the operation run normally.
        return op == FileOp::Stat ? EACCES : 0;
    });
    EXPECT_TRUE(SafeFileExists(str(dir / "file")));
    EXPECT_FALSE(SafeFileExists(str(dir / "other")));
    // A folder that cannot be examined is taken to exist.
    EXPECT_TRUE(SafeDirectoryExists(str(dir / "whatever")));
}

// A regular file gives its byte count; a folder or a missing path gives -1.
TEST(FileSizeByName, FilesOnly) {
    TempDir dir;
    testsupport::writeFile(dir / "f", "12345");
    EXPECT_EQ(FileSizeByName(str(dir / "f")), 5);
    EXPECT_EQ(FileSizeByName(str(dir.path())), -1);
    EXPECT_EQ(FileSizeByName(str(dir / "missing")), -1);
}

// Under ManualClock sleeps only advance virtual time. Two tries on a missing file sleep twice at
// 10 ms each, 20 ms in all. A file that exists returns true without sleeping, so the count stays
// at 2.
TEST(WaitForFile, PausesTenMillisecondsAfterEveryNo) {
    platform::ManualClock manual;
    platform::ScopedClock scope(manual);
    TempDir dir;
    EXPECT_FALSE(WaitForFile(str(dir / "missing"), 2));
    EXPECT_EQ(manual.sleepCount(), 2);
    EXPECT_EQ(manual.elapsed(), std::chrono::milliseconds(20));
    testsupport::writeFile(dir / "there", "");
    EXPECT_TRUE(WaitForFile(str(dir / "there"), 2));
    EXPECT_EQ(manual.sleepCount(), 2);
}

// An empty path raises EInOutError with code 3 and the fixed message. "/" already exists, so it
// gives true, and a trailing slash on a deep path is accepted.
TEST(ForceFolders, CreatesShortAndDeepPaths) {
    TempDir dir;
    try {
        ForceFolders("");
        FAIL();
    } catch (const platform::EInOutError &e) {
        EXPECT_EQ(e.ErrorCode, 3);
        EXPECT_EQ(e.Message(), "Verzeichnis kann nicht erstellt werden");
    }
    EXPECT_TRUE(ForceFolders("/"));
    EXPECT_TRUE(ForceFolders(str(dir / "a/b/c/")));
    EXPECT_TRUE(IsDirectory(str(dir / "a/b/c")));
    // One-letter names are created too (the old "shorter than 3" rule would skip "/a").
    const auto cwd = std::filesystem::current_path();
    // The relative names resolve against the current directory, which is switched here and
    // restored before the checks.
    std::filesystem::current_path(dir.path());
    EXPECT_TRUE(ForceFolders("x"));
    EXPECT_TRUE(ForceFolders("y/z"));
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(IsDirectory(str(dir / "x")));
    EXPECT_TRUE(IsDirectory(str(dir / "y/z")));
    // A file in the way, or a refused mkdir, gives false without raising.
    testsupport::writeFile(dir / "file", "");
    EXPECT_FALSE(ForceFolders(str(dir / "file/sub")));
    // Injects EACCES into MakeDir for dir/"no", so creating "no/deeper" must fail at its first
    // level without leaving "no" behind.
    const platform::ScopedFileFault refuse(platform::FailTimes(dir / "no", -1, {FileOp::MakeDir}, EACCES));
    EXPECT_FALSE(ForceFolders(str(dir / "no/deeper")));
    EXPECT_FALSE(IsDirectory(str(dir / "no")));
}

TEST(ForceFileFolder, BareNamesNeedNoFolder) {
    TempDir dir;
    // A name with no folder part needs nothing created and must not throw.
    EXPECT_NO_THROW(ForceFileFolder("plain.txt"));
    ForceFileFolder(str(dir / "p/q/file.txt"));
    EXPECT_TRUE(IsDirectory(str(dir / "p/q")));
}

// Builds a tree with hidden entries, a folder link and a file link that both point outside it,
// then deletes in three steps that must never remove anything in "outside".
TEST(Delete, ByMaskAndFolderTreesNeverFollowLinks) {
    TempDir dir;
    const auto root = dir / "root";
    const auto outside = dir / "outside";
    std::filesystem::create_directories(root / "sub/deeper");
    std::filesystem::create_directories(root / ".hiddendir");
    std::filesystem::create_directories(outside);
    for (const char *name : {"noext", "a.txt", "B.TXT", ".hidden", "sub/x.pdf", "sub/deeper/y", "../outside/keep.txt"})
        testsupport::writeFile(root / name, "data");
    std::filesystem::create_directory_symlink(outside, root / "sub/linkdir");
    std::filesystem::create_symlink(outside / "keep.txt", root / "filelink");

    // Matching ignores case, so "B.TXT" is removed along with "a.txt".
    DeleteFilesByMask(str(root), "*.txt");
    EXPECT_FALSE(SafeFileExists(str(root / "a.txt")));
    EXPECT_FALSE(SafeFileExists(str(root / "B.TXT")));
    EXPECT_TRUE(SafeFileExists(str(root / "noext")));

    // With false the root and its own files stay; the subfolders go, except the hidden one.
    DeleteFolderTree(str(root), false);
    EXPECT_FALSE(std::filesystem::exists(root / "sub"));
    EXPECT_TRUE(SafeFileExists(str(root / "noext")));       // the root keeps its own files
    EXPECT_TRUE(std::filesystem::exists(root / ".hiddendir"));
    EXPECT_TRUE(SafeFileExists(str(outside / "keep.txt"))); // never reached through the link

    // "*.*" catches the file link itself, but not its target and not hidden files.
    DeleteFolder(str(root));
    EXPECT_FALSE(SafeFileExists(str(root / "noext")));      // "*.*" matches names without a dot
    EXPECT_FALSE(std::filesystem::exists(root / "filelink"));
    EXPECT_TRUE(SafeFileExists(str(root / ".hidden")));     // hidden files stay, so does the folder
    EXPECT_TRUE(SafeFileExists(str(outside / "keep.txt")));
}

// A missing file counts as deleted for both calls. ForceDeleteFile also removes a read-only (0444)
// file. When the Delete operation is made to fail, DeleteFileIfExists reports false and the file
// stays.
TEST(Delete, SingleFiles) {
    TempDir dir;
    EXPECT_TRUE(DeleteFileIfExists(str(dir / "missing")));
    EXPECT_TRUE(ForceDeleteFile(str(dir / "missing")));
    testsupport::writeFile(dir / "f", "x");
    ::chmod(str(dir / "f").c_str(), 0444);
    EXPECT_TRUE(ForceDeleteFile(str(dir / "f")));
    EXPECT_FALSE(SafeFileExists(str(dir / "f")));
    testsupport::writeFile(dir / "g", "x");
    const platform::ScopedFileFault locked(platform::FailTimes(dir / "g", -1, {FileOp::Delete}));
    EXPECT_FALSE(DeleteFileIfExists(str(dir / "g")));
    EXPECT_TRUE(SafeFileExists(str(dir / "g")));
}

// TMPDIR and LARKSPAN_COMMON_DOCUMENTS point the base folders into the temporary directory. The
// system temp folder is TMPDIR/larkspan-<effective uid>/, the temp-dir folder adds LKTempDir/ and
// an optional subfolder, and the client root is docs/LK-ClientRoot/default/. The getters create
// these folders, and each returned path ends in '/'.
TEST(Folders, TempAndClientRootUnderTheirBases) {
    TempDir dir;
    ScopedEnv tmp("TMPDIR", str(dir.path()).c_str());
    ScopedEnv docs("LARKSPAN_COMMON_DOCUMENTS", str(dir / "docs").c_str());
    const std::string temp = GetTempDirFolder("FilePreview");
    EXPECT_EQ(temp, GetSystemTempFolder() + "LKTempDir/FilePreview/");
    EXPECT_EQ(GetSystemTempFolder(), str(dir / ("larkspan-" + std::to_string(::geteuid()))) + "/");
    EXPECT_TRUE(IsDirectory(temp));
    EXPECT_EQ(GetTempDirFolder(), GetSystemTempFolder() + "LKTempDir/");
    const std::string client = GetClientRootFolder();
    EXPECT_EQ(client, str(dir / "docs/LK-ClientRoot/default/"));
    EXPECT_TRUE(IsDirectory(client));
    EXPECT_EQ(GetAppFolder().back(), '/');
    // The app folder is the one holding the running test binary, which is named foundation_tests.
    EXPECT_TRUE(SafeFileExists(GetAppFolder() + "foundation_tests"));
}

TEST(GetSpecialFolderDeathTest, NoFolderEndsTheProgramWithTheSystemMessage) {
    // In the threadsafe style the child re-runs the test binary instead of forking the current
    // process, and the unsetenv calls below only affect that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With all three variables unset, GetSpecialFolder finds no folder, hands its message to the
    // fatal-error hook and exits with code 1. The hook's "hook:" prefix on stderr is what gets
    // matched.
    EXPECT_EXIT(
        {
            ::unsetenv("LARKSPAN_COMMON_DOCUMENTS");
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("HOME");
            SetFatalErrorHook([](const std::string &m) { fprintf(stderr, "hook:%s", m.c_str()); });
            GetSpecialFolder(12345);
        },
        ::testing::ExitedWithCode(1), "hook:Systemfehler:\r\n");
}
