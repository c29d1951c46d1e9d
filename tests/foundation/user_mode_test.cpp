/*
 * Tests the user-mode settings: single values kept in the MODE section of UserMode.INI in a given
 * folder. Writes take a lock; plain reads need none. The tests check the file text,
 * case-insensitive keys, string quoting, and the optional write-back of values on read. They cover
 * behaviour while the file or the lock is held, with a manual clock measuring the ten-second wait.
 * They also cover concurrent writers in threads and processes, and how the folder is chosen and
 * seeded from the program folder.
 */
#include "foundation/user_mode.h"
#include "platform/clock.h"
#include "platform/file_stream.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

// The folder is passed the way the settings functions take it, ending in '/'.
std::string folderOf(const testsupport::TempDir &dir) { return dir.path().string() + "/"; }

std::string settingsText(const testsupport::TempDir &dir) { return testsupport::readFile(dir / "UserMode.INI"); }

}  // namespace

TEST(UserMode, ValuesRoundTripThroughSectionMode) {
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    WriteUserModeInteger("Orvik.Left", -12, f);
    WriteUserModeBool("Orvik.Max", true, f);
    WriteUserModeString("Find", "a;b \"c\"", f);
    // Strings are written in double quotes with inner quotes doubled, and lines end in CRLF;
    // integers and booleans are written bare, with true as 1.
    EXPECT_EQ(settingsText(dir), "[MODE]\r\nOrvik.Left=-12\r\nOrvik.Max=1\r\nFind=\"a;b \"\"c\"\"\"\r\n");
    // Key lookup ignores case, so 'orvik.left' finds 'Orvik.Left'.
    EXPECT_EQ(ReadUserModeInteger("orvik.left", 0, f), -12);
    EXPECT_TRUE(ReadUserModeBool("Orvik.Max", false, f));
    EXPECT_EQ(ReadUserModeString("Find", "", f), "a;b \"c\"");
    EXPECT_EQ(ReadUserModeString("Missing", "dflt", f), "dflt");
}

TEST(UserMode, EmptyKeysDoNothing) {
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    WriteUserModeInteger("", 1, f);
    WriteUserModeString("", "x", f);
    EXPECT_FALSE(fs::is_regular_file(dir / "UserMode.INI"));
    // With an empty key, the integer and bool reads give their defaults, the string read gives an
    // empty string, and even with write-back no file is created.
    EXPECT_EQ(ReadUserModeString("", "default", f, true), "");
    EXPECT_EQ(ReadUserModeInteger("", 7, f, true), 7);
    EXPECT_TRUE(ReadUserModeBool("", true, f, true));
    EXPECT_FALSE(fs::is_regular_file(dir / "UserMode.INI"));
}

TEST(UserMode, WriteBackStoresTheDefaultOfAMissingKeyAndTheValueOfAPresentOne) {
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    // The fourth argument asks the read to store what it returns; for a missing key that is the
    // default, written in the same form a write would use (0x10 becomes 16).
    EXPECT_TRUE(ReadUserModeBool("B", true, f, true));
    EXPECT_EQ(ReadUserModeInteger("I", 0x10, f, true), 16);
    EXPECT_EQ(ReadUserModeString("S", "x y", f, true), "x y");
    EXPECT_EQ(settingsText(dir), "[MODE]\r\nB=1\r\nI=16\r\nS=\"x y\"\r\n");
    EXPECT_TRUE(ReadUserModeBool("B", false, f, true));  // stored value wins over the default
    // The read that found B changed nothing, so the text is the same.
    EXPECT_EQ(settingsText(dir), "[MODE]\r\nB=1\r\nI=16\r\nS=\"x y\"\r\n");
}

// A read that fails (the file held by someone else for more than 10 s) gives the default, and
// the default must not replace the stored value.
TEST(UserMode, AFailedReadNeverWritesTheDefaultOverTheStoredValue) {
    platform::ManualClock manual;
    platform::ScopedClock scope(manual);
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    WriteUserModeInteger("Orvik.Width", 640, f);
    WriteUserModeString("Name", "stored", f);
    const std::string before = settingsText(dir);
    {
        // The exclusive open makes every read fail, so each one returns its default, and
        // write-back must leave the stored values alone.
        platform::TFileStream holder(dir / "UserMode.INI", platform::fmOpenReadWrite | platform::fmShareExclusive);
        EXPECT_EQ(ReadUserModeInteger("Orvik.Width", 100, f, true), 100);
        EXPECT_EQ(ReadUserModeString("Name", "default", f, true), "default");
        EXPECT_FALSE(ReadUserModeBool("Orvik.Width", false, f, true));
    }
    EXPECT_EQ(settingsText(dir), before);
    EXPECT_EQ(ReadUserModeInteger("Orvik.Width", 100, f), 640);
}

TEST(UserMode, AWriterWaitsForTheLockAndGivesUpAfterTenSeconds) {
    platform::ManualClock manual;
    platform::ScopedClock scope(manual);
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    WriteUserModeInteger("A", 1, f);
    {
        // Holding the named mutex blocks WriteUserModeInteger; the manual clock shows it waited
        // more than ten seconds before dropping the write.
        platform::NamedMutex held =
            platform::NamedMutex::Create(dir.path(), "UserMode.INI", platform::NamedMutex::Ownership::Owned);
        ASSERT_TRUE(held.Held());
        const auto start = manual.elapsed();
        WriteUserModeInteger("A", 2, f);  // lost, silently
        EXPECT_GT(manual.elapsed() - start, std::chrono::milliseconds(10000));
        EXPECT_EQ(ReadUserModeInteger("A", 0, f), 1);  // plain reads need no lock
    }
    // Once the mutex is released, writes go through again.
    WriteUserModeInteger("A", 3, f);
    EXPECT_EQ(ReadUserModeInteger("A", 0, f), 3);
}

TEST(UserMode, ConcurrentWritersInTwoProcessesLoseNoUpdate) {
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    WriteUserModeString("Start", "x", f);
    constexpr int kKeys = 60;
    // The child and the parent each write 60 distinct keys to one file; if a writer overwrote the
    // file from a stale copy, some keys would be missing in the checks after waitpid.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kKeys; ++i)
            WriteUserModeInteger("Child." + std::to_string(i), i, f);
        // _exit skips atexit handlers, so only the parent runs the test framework's exit handling.
        _exit(0);
    }
    for (int i = 0; i < kKeys; ++i)
        WriteUserModeInteger("Parent." + std::to_string(i), i, f);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(ReadUserModeInteger("Child." + std::to_string(i), -1, f), i);
        EXPECT_EQ(ReadUserModeInteger("Parent." + std::to_string(i), -1, f), i);
    }
    // The key written before the fork survives both writers.
    EXPECT_EQ(ReadUserModeString("Start", "", f), "x");
}

TEST(UserMode, ConcurrentWritersInTwoThreadsLoseNoUpdate) {
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    constexpr int kKeys = 40;
    auto writer = [&](const std::string &prefix) {
        for (int i = 0; i < kKeys; ++i)
            WriteUserModeBool(prefix + std::to_string(i), i % 2 == 1, f);
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    for (int i = 0; i < kKeys; ++i) {
        // Each default is the opposite of the expected value, so a lost key shows up as a failure.
        EXPECT_EQ(ReadUserModeBool("A" + std::to_string(i), i % 2 == 0, f), i % 2 == 1);
        EXPECT_EQ(ReadUserModeBool("B" + std::to_string(i), i % 2 == 0, f), i % 2 == 1);
    }
}

TEST(UserMode, FolderFallsBackToTheSettingsFolderThenTheProgramFolder) {
    testsupport::TempDir dir;
    // The folder may be given with or without a trailing slash.
    EXPECT_EQ(OpenUserModeIni(dir.path().string())->FileName(), dir / "UserMode.INI");
    EXPECT_EQ(OpenUserModeIni(folderOf(dir))->FileName(), dir / "UserMode.INI");
    const std::string previous = GetUserModeFolder();
    SetUserModeFolder(folderOf(dir));
    EXPECT_EQ(OpenUserModeIni()->FileName(), dir / "UserMode.INI");
    // An empty settings folder falls back to the program folder.
    SetUserModeFolder("");
    EXPECT_EQ(OpenUserModeIni()->FileName(), platform::ProgramFolder() / "UserMode.INI");
    SetUserModeFolder(previous);
}

TEST(UserMode, ANewSettingsFolderStartsFromTheProgramFoldersFile) {
    // The test writes a file beside the test program, so it skips rather than overwrite a file
    // that is already there.
    const fs::path shipped = platform::ProgramFolder() / "UserMode.INI";
    if (fs::exists(shipped))
        GTEST_SKIP() << "a settings file already sits beside the test program";
    testsupport::writeFile(shipped, "[MODE]\r\nShipped=1\r\n");
    testsupport::TempDir fresh, existing;
    testsupport::writeFile(existing / "UserMode.INI", "[MODE]\r\nOwn=1\r\n");
    const std::string previous = GetUserModeFolder();
    // Setting a folder that has no UserMode.INI copies the program folder's file into it; a folder
    // that already has its own file keeps it.
    SetUserModeFolder(folderOf(fresh));
    SetUserModeFolder(folderOf(existing));
    SetUserModeFolder(previous);
    // The shipped file is removed before the checks, which shows the copy was made at the time the
    // folder was set.
    fs::remove(shipped);
    EXPECT_EQ(testsupport::readFile(fresh / "UserMode.INI"), "[MODE]\r\nShipped=1\r\n");
    EXPECT_EQ(testsupport::readFile(existing / "UserMode.INI"), "[MODE]\r\nOwn=1\r\n");
}

TEST(UserMode, AValueWithALineBreakIsNotStored) {
    testsupport::TempDir dir;
    const std::string f = folderOf(dir);
    WriteUserModeString("A", "ok", f);
    // A value that contains CR LF is refused, so the old value stays and no line 'Evil=1' appears
    // as a key.
    WriteUserModeString("A", "x\r\nEvil=1", f);
    EXPECT_EQ(ReadUserModeString("A", "", f), "ok");
    EXPECT_EQ(ReadUserModeString("Evil", "none", f), "none");
}
