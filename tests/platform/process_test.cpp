#include "platform/clock.h"
#include "platform/process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <future>

#include <cstdlib>
#include <thread>

using namespace platform;

TEST(SplitCommandLine, QuotingWithoutAShell) {
    struct Case {
        const char *line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"with blank\" x", {"with blank", "x"}},
        {"'$(rm -rf /)' ;ls", {"$(rm -rf /)", ";ls"}},
        {"\"say \\\"hi\\\" \\n\"", {"say \"hi\" \\n"}},
        {"a\\ b", {"a b"}},
        {"''", {""}},
        {"pre\"mid dle\"post", {"premid dlepost"}},
        {"\"open end", {"open end"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(FindProgram, ProgramFolderThenPathNeverCurrentFolder) {
    EXPECT_FALSE(FindProgram("true").empty());
    EXPECT_EQ(FindProgram("/bin/true"), "/bin/true");
    EXPECT_TRUE(FindProgram("no-such-program-here").empty());
    // The test program itself is found in the program folder though it is not on PATH.
    EXPECT_EQ(FindProgram("platform_tests").filename(), "platform_tests");

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "localtool", "#!/bin/sh\n");
    std::filesystem::permissions(dir / "localtool", std::filesystem::perms::owner_all);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (":.:" + oldPath).c_str(), 1);
    EXPECT_TRUE(FindProgram("localtool").empty());
    ::setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::current_path(cwd);
}

TEST(StartProgram, PassesArgumentsVerbatimAndWaits) {
    testsupport::TempDir dir;
    const auto out = dir / "args.txt";
    int exitCode = -2;
    const std::string tricky = "a b; echo $(id) `x` \"q\"";
    const auto pid = StartProgram("sh", {"-c", "printf '%s' \"$1\" > \"$2\"; exit 3", "sh", tricky, out.string()},
                                  true, &exitCode);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(testsupport::readFile(out), tricky);
}

TEST(StartProgram, WaitPollsThroughTheClockAndPaints) {
    ManualClock manual;
    ScopedClock scope(manual);
    int paints = 0;
    SetPaintPumpHook([&] { ++paints; });
    int exitCode = -2;
    EXPECT_GT(StartProgram("sleep", {"0.2"}, true, &exitCode), 0);
    SetPaintPumpHook(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GT(paints, 0);
    EXPECT_EQ(manual.sleepCount(), paints);
    EXPECT_EQ(manual.elapsed(), std::chrono::milliseconds(100) * paints);
}

// Without waiting, the caller still learns how the program ended, from the reaping thread.
TEST(StartProgram, AProgramNotWaitedForReportsItsExitStatus) {
    for (const int code : {0, 3}) {
        std::promise<int> ended;
        EXPECT_GT(StartProgram("sh", {"-c", "exit " + std::to_string(code)}, false, nullptr,
                               [&](int exitCode) { ended.set_value(exitCode); }),
                  0);
        auto status = ended.get_future();
        ASSERT_EQ(status.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(status.get(), code);
    }
}

TEST(StartProgram, MissingProgramGivesZero) {
    EXPECT_EQ(StartProgram("no-such-program-here", {}, false), 0);
    EXPECT_GT(StartProgram("true", {}, false), 0);
}

// A server outlives whoever started it: it gets the null device for its standard streams instead
// of the starter's terminal or pipe, which it would otherwise hold open.
TEST(StartServerProgram, StandardStreamsAreTheNullDevice) {
    testsupport::TempDir dir;
    const auto out = dir / "streams.txt";
    // The shell's own descriptors are read before any redirection of its own changes them.
    const std::string script = "s=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
                               "printf '%s\\n' \"$s\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"";
    EXPECT_GT(StartServerProgram("sh", {"-c", script, "sh", out.string()}), 0);
    for (int i = 0; i < 600 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(testsupport::readFile(out), "/dev/null\n/dev/null\n/dev/null\n");
    EXPECT_EQ(StartServerProgram("no-such-program-here", {}), 0);
}
